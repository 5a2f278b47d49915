/*
 * Chooses the database behind a store: a connection string selects PostgreSQL, otherwise an SQLite
 * file is used. The choice is packed into a factory lambda that SqlPromoStore calls whenever it
 * needs a connection, so the lambdas hold copies and do not depend on the StoreLocation outliving
 * the call.
 */
#include "promo/PromoStore.h"

#include <atomic>
#include <ctime>

#include "system/DataDir.h"
#include "promo/PostgresConnection.h"
#include "promo/SqlPromoStore.h"
#include "promo/SqliteConnection.h"

namespace promo {

std::unique_ptr<PromoStore> OpenPromoStore(const StoreLocation& location) {
  const SqlPromoStore::Options options{.mustExist = location.mustExist};
  if (!location.postgresConninfo.empty()) {
    const std::string conninfo = location.postgresConninfo;
    return std::make_unique<SqlPromoStore>([conninfo] { return std::make_unique<PostgresConnection>(conninfo); },
                                           options);
  }
  const std::string file = location.sqliteFile.empty() ? DefaultPromoDatabase() : location.sqliteFile;
  // The first connection is the store's writer and the only one that may create the file;
  // a reader opened later finds it there.
  auto first = std::make_shared<std::atomic<bool>>(true);
  const bool create = !location.mustExist;
  return std::make_unique<SqlPromoStore>(
      [file, first, create] {
        // exchange gives true to exactly one caller, even when threads open readers at the same
        // moment.
        const bool writer = first->exchange(false);
        return std::make_unique<SqliteConnection>(file, create && writer,
                                                  writer ? std::optional(SqliteConnection::Writer{}) : std::nullopt);
      },
      options);
}

std::string DefaultPromoDatabase() {
  return (engine::DataDir::XdgDataHome() / "bendshot-promo" / "promo.sqlite3").string();
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  // Fixed-width fields from year down to second make text order equal time order, which the
  // statements sorting by time rely on.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace promo
