#pragma once
// Runs a test against each home of the promo store: an SQLite file in a temporary folder and
// a schema of its own in the private PostgreSQL cluster (skipped, with the reason, where
// PostgreSQL cannot run). OpenStore() may be called again for the same data, as a restarted
// service or a second process would.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PostgresCluster.h"
#include "support/TempDir.h"
#include "promo/PromoStore.h"

namespace promo_test {

class PromoBackendTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgres") {
      std::string why;
      PostgresCluster* cluster = PostgresCluster::Shared(why);
      if (!cluster) GTEST_SKIP() << "PostgreSQL store not tested: " << why;
      location_.postgresConninfo = cluster->FreshSchema();
    } else {
      location_.sqliteFile = (dir_ / "promo.sqlite3").string();
    }
  }

  std::unique_ptr<promo::PromoStore> OpenStore() const { return promo::OpenPromoStore(location_); }
  const promo::StoreLocation& Location() const { return location_; }
  const testing_support::TempDir& Dir() const { return dir_; }

 private:
  testing_support::TempDir dir_;
  promo::StoreLocation location_;
};

inline std::string BackendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace promo_test

#define PROMO_ON_EVERY_BACKEND(Suite) \
  INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values("sqlite", "postgres"), promo_test::BackendName)
