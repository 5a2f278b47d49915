#pragma once
// PromoStore over an SqlConnection: the one place the promo service's storage logic lives,
// whichever database is underneath. A mutex serialises the calls on the one connection.

#include <memory>
#include <mutex>

#include "promo/PromoStore.h"
#include "promo/SqlConnection.h"

namespace promo {

class SqlPromoStore : public PromoStore {
 public:
  // Creates the schema or brings it up to date; refuses a database from a newer service.
  explicit SqlPromoStore(std::unique_ptr<SqlConnection> connection);

  std::vector<int32_t> AddCodes(const std::string& game, const std::vector<std::string>& digests) override;
  std::vector<CodeDigest> Codes(const std::string& game) override;
  void SetCampaign(const std::string& game, const Campaign& campaign) override;
  std::optional<Campaign> CurrentCampaign(const std::string& game) override;
  std::vector<RecordOutcome> RecordRedemptions(const std::vector<RedemptionToRecord>& batch) override;
  std::vector<Redemption> Redemptions(const std::string& game, const std::optional<std::string>& player,
                                      std::optional<int32_t> limit) override;
  int64_t Revision(const std::string& game) override;
  std::string Describe() const override;

  // The schema version this service writes.
  static int CurrentSchemaVersion();

 private:
  void Migrate();
  // Runs `body` in one write transaction; rolls back and rethrows on any failure.
  template <class Body>
  auto InWriteTransaction(Body&& body);

  mutable std::mutex mutex_;
  std::unique_ptr<SqlConnection> db_;
};

}  // namespace promo
