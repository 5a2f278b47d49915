#include "promo/PromoStore.h"

#include <ctime>

#include "system/DataDir.h"
#include "promo/PostgresConnection.h"
#include "promo/SqlPromoStore.h"
#include "promo/SqliteConnection.h"

namespace promo {

std::unique_ptr<PromoStore> OpenPromoStore(const StoreLocation& location) {
  if (!location.postgresConninfo.empty())
    return std::make_unique<SqlPromoStore>(std::make_unique<PostgresConnection>(location.postgresConninfo));
  const std::string file = location.sqliteFile.empty() ? DefaultPromoDatabase() : location.sqliteFile;
  return std::make_unique<SqlPromoStore>(std::make_unique<SqliteConnection>(file));
}

std::string DefaultPromoDatabase() {
  return (engine::DataDir::XdgDataHome() / "bendshot-promo" / "promo.sqlite3").string();
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace promo
