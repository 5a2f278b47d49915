#pragma once
// Where the promo service keeps its codes, campaigns and redemptions. One small interface with
// two homes: an SQLite file (the default, nothing to set up) and PostgreSQL (several service
// instances sharing one database). Both create and migrate their schema when opened.
//
// Only code digests are stored, never plain codes. Every call is safe from any thread; each
// write is one transaction, committed and durable before the call returns (WriteRedemptions:
// once Flush() has returned). Failures of the
// database raise PromoStoreError with a message that names the operation.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/MetaData.h"

namespace promo {

class PromoStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One entry of a campaign's reward list, as the game reads it.
struct PromoReward {
  MetaData::Category category = MetaData::Category::None;
  MetaData::VirtualCurrency vc = MetaData::VirtualCurrency::None;
  MetaData::TypeItem vi = MetaData::TypeItem::none;
  int32_t value = 0;
  bool operator==(const PromoReward&) const = default;
};

struct Campaign {
  std::string keyDigest;  // the digest of the campaign key; the key itself is not kept
  std::string dateTime;   // when it was set, UTC, "2024-05-01T12:00:00Z"
  std::vector<PromoReward> rewards;
  bool operator==(const Campaign&) const = default;
};

struct CodeDigest {
  int32_t id = 0;
  std::string digest;  // the game's digest of the plain code
  bool operator==(const CodeDigest&) const = default;
};

struct Redemption {
  std::string player;
  int32_t codeId = 0;
  std::string time;  // UTC, "2024-05-01T12:00:00Z"
  bool operator==(const Redemption&) const = default;
};

struct RedemptionToRecord {
  std::string game;
  std::string player;
  int32_t codeId = 0;
  std::string time;
};

enum class RecordOutcome {
  Recorded,     // a first report of this code by this player
  Repeated,     // this player had already reported this code; nothing written
  UnknownCode,  // no such code for this game; nothing written
};

class PromoStore {
 public:
  virtual ~PromoStore() = default;

  // Stores the digests under the next free ids of `game` (0 for a game's first code) and
  // returns those ids, in order.
  virtual std::vector<int32_t> AddCodes(const std::string& game, const std::vector<std::string>& digests) = 0;
  // Every code of `game`, by id.
  virtual std::vector<CodeDigest> Codes(const std::string& game) = 0;

  // Makes `campaign` the current one of `game`; earlier ones are kept as history.
  virtual void SetCampaign(const std::string& game, const Campaign& campaign) = 0;
  virtual std::optional<Campaign> CurrentCampaign(const std::string& game) = 0;

  // All of them in one transaction (reports arriving together share one durable commit).
  virtual std::vector<RecordOutcome> RecordRedemptions(const std::vector<RedemptionToRecord>& batch) = 0;
  // The same in two steps, for the group commit: WriteRedemptions commits the batch, and its
  // reports are on disk once a Flush() called after that has returned. Flush() may run on
  // another thread beside the next WriteRedemptions, so one batch's disk flush overlaps the
  // next batch. A store whose commits are durable as they return needs neither.
  virtual std::vector<RecordOutcome> WriteRedemptions(const std::vector<RedemptionToRecord>& batch) {
    return RecordRedemptions(batch);
  }
  virtual void Flush() {}
  // The newest first when `limit` is given (at most that many), else all, oldest first.
  virtual std::vector<Redemption> Redemptions(const std::string& game, const std::optional<std::string>& player,
                                              std::optional<int32_t> limit) = 0;

  // Grows whenever the codes or the campaign of `game` change, by any process; 0 for a game
  // nothing was ever stored for. The code-table cache compares it.
  virtual int64_t Revision(const std::string& game) = 0;

  // "sqlite /path/promo.sqlite3" or "postgres" (no connection secrets).
  virtual std::string Describe() const = 0;
};

// An SQLite file (created with mode 0600, its folders 0700) or a PostgreSQL connection string.
struct StoreLocation {
  std::string sqliteFile;
  std::string postgresConninfo;
  // For commands that only read: a missing file or schema is an error, never created.
  bool mustExist = false;
};
std::unique_ptr<PromoStore> OpenPromoStore(const StoreLocation& location);

// The default SQLite file: $XDG_DATA_HOME/bendshot-promo/promo.sqlite3, else
// ~/.local/share/bendshot-promo/promo.sqlite3.
std::string DefaultPromoDatabase();

// Now, UTC, in the form stored above.
std::string UtcNow();

}  // namespace promo
