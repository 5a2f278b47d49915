/*
 * Implements the promo store over SqlConnection, with one connection for writing, db_, guarded by
 * mutex_, and a pool of up to maxReaders_ more for reading. Writes run in InWriteTransaction while
 * the calling method holds mutex_; reads go through Read, which leases a pooled connection or,
 * when there is no pool, uses db_ under that same mutex. Both constructors finish with Migrate, so
 * the other methods can count on the current schema. Values come back from the database as text
 * and are converted here.
 */
#include "promo/SqlPromoStore.h"

#include <charconv>
#include <type_traits>

#include "promo/PromoAnswers.h"
#include "promo/PromoSql.h"

namespace promo {
namespace {

// from_chars stops at the first character that does not fit, so the end check is what rejects
// "12x" instead of reading it as 12. Empty text and values beyond int64_t set ec and throw too.
int64_t ToInt(const std::optional<std::string>& text, std::string_view what) {
  int64_t value = 0;
  if (!text) throw PromoStoreError(std::string(what) + " is NULL");
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size())
    throw PromoStoreError(std::string(what) + " is not a number: " + *text);
  return value;
}

std::string Text(const std::optional<std::string>& text) { return text.value_or(""); }

std::vector<Redemption> ToRedemptions(const SqlConnection::Result& result) {
  std::vector<Redemption> out;
  out.reserve(result.rows.size());
  for (const auto& row : result.rows)
    out.push_back({Text(row[0]), static_cast<int32_t>(ToInt(row[1], "redemption code id")), Text(row[2])});
  return out;
}

}  // namespace

int SqlPromoStore::CurrentSchemaVersion() { return static_cast<int>(sql::kMigrationEnds.size()); }

SqlPromoStore::SqlPromoStore(std::unique_ptr<SqlConnection> connection) : db_(std::move(connection)) {
  std::lock_guard lock(mutex_);
  Migrate();
}

// This first call of connect yields the writing connection. The SQLite factory in OpenPromoStore
// counts on that, since it grants the writer role to its first caller only.
SqlPromoStore::SqlPromoStore(Connect connect, Options options)
    : db_(connect()), connect_(std::move(connect)), maxReaders_(options.readers) {
  std::lock_guard lock(mutex_);
  if (options.mustExist) {
    // A command that only reads must not turn a mistyped path into a new, empty database.
    bool schema = false;
    try {
      const auto rows = db_->Run(sql::kSchemaVersion).rows;
      schema = !rows.empty();
    } catch (const PromoStoreError&) {
      // no promo_meta table: not a promo database
    }
    if (!schema) throw PromoStoreError(db_->Describe() + " holds no promo database (nothing was created)");
  }
  Migrate();
}

// Reuses an idle reader if there is one, opens another while fewer than maxReaders_ exist, and
// otherwise waits for GiveBack.
std::unique_ptr<SqlConnection> SqlPromoStore::TakeReader() {
  std::unique_lock lock(readersMutex_);
  readerFree_.wait(lock, [&] { return !idleReaders_.empty() || openReaders_ < maxReaders_; });
  if (!idleReaders_.empty()) {
    auto reader = std::move(idleReaders_.back());
    idleReaders_.pop_back();
    return reader;
  }
  // The slot is claimed before unlocking, so a slow connect does not hold up other readers and
  // they cannot open past the limit meanwhile. If connect_ throws, the slot is released and one
  // waiter is woken to try.
  ++openReaders_;
  lock.unlock();
  try {
    return connect_();
  } catch (...) {
    lock.lock();
    --openReaders_;
    readerFree_.notify_one();
    throw;
  }
}

void SqlPromoStore::GiveBack(std::unique_ptr<SqlConnection> reader) {
  std::lock_guard lock(readersMutex_);
  idleReaders_.push_back(std::move(reader));
  readerFree_.notify_one();
}

template <class Body>
auto SqlPromoStore::Read(Body&& body) {
  if (maxReaders_ == 0) {
    std::lock_guard lock(mutex_);
    db_->EnsureOpen();
    return body(*db_);
  }
  // The destructor returns the reader on every way out, including a throw from EnsureOpen or body.
  // Without it the slot would stay taken, and later reads could wait forever.
  struct Lease {
    SqlPromoStore& store;
    std::unique_ptr<SqlConnection> reader;
    ~Lease() { store.GiveBack(std::move(reader)); }
  } lease{*this, TakeReader()};
  lease.reader->EnsureOpen();
  return body(*lease.reader);
}

// Runs body between BeginWrite and COMMIT on db_; if body throws, its writes are rolled back and
// the exception passes on. The caller must hold mutex_. With flushLater the disk flush is left to
// a later Flush().
template <class Body>
auto SqlPromoStore::InWriteTransaction(Body&& body, bool flushLater) {
  db_->EnsureOpen();
  db_->BeginWrite();
  const auto commit = [&] {
    db_->Commit();
    if (!flushLater) db_->Flush();
  };
  try {
    // The result has to be held while the commit runs, and a void body has none to hold, hence the
    // two branches.
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      commit();
    } else {
      auto result = body();
      commit();
      return result;
    }
  } catch (...) {
    try {
      db_->Rollback();
    } catch (...) {
      // The connection is gone; the database drops the transaction with it.
    }
    throw;
  }
}

void SqlPromoStore::Migrate() {
  InWriteTransaction([&] {
    // Locking before the version is read makes a second process starting at the same time wait,
    // then find the new version and change nothing.
    db_->LockForMigration();
    db_->Execute(sql::kCreateMeta);
    const auto rows = db_->Run(sql::kSchemaVersion).rows;
    const int version = rows.empty() ? 0 : static_cast<int>(ToInt(rows[0][0], "schema version"));
    if (version > CurrentSchemaVersion())
      throw PromoStoreError("the database has schema version " + std::to_string(version) +
                            ", newer than this service's " + std::to_string(CurrentSchemaVersion()) +
                            "; run a newer bendshot-promo-server");
    // This leaves only the lambda; the transaction still commits.
    if (version == CurrentSchemaVersion()) return;
    // The entry for a version counts the statements it has already run. Version 1 gives 6, so only
    // kMigrations[6], the DROP INDEX, is executed; a new database starts at 0 and runs all seven.
    const int from = version == 0 ? 0 : sql::kMigrationEnds[version - 1];
    for (int i = from; i < sql::kMigrationEnds.back(); ++i) db_->Execute(sql::kMigrations[i]);
    db_->Run(sql::kSetSchemaVersion, {std::to_string(CurrentSchemaVersion())});
  });
}

std::vector<int32_t> SqlPromoStore::AddCodes(const std::string& game, const std::vector<std::string>& digests) {
  std::lock_guard lock(mutex_);
  return InWriteTransaction([&] {
    // The bump comes first so that its row lock in PostgreSQL also covers the read of the next id;
    // otherwise two processes could pick the same ids. If the highest id is 4, three digests get
    // 5, 6 and 7.
    db_->Run(sql::kBumpRevision, {game});
    const int64_t first = ToInt(db_->Run(sql::kNextCodeId, {game}).rows.at(0)[0], "next code id");
    // Throwing here undoes the revision bump as well. The bound also keeps the cast to int32_t
    // below from overflowing.
    if (first + static_cast<int64_t>(digests.size()) > 999'999'999)
      throw PromoStoreError("code ids would pass 999999999, the largest the game can report");
    const std::string now = UtcNow();
    std::vector<int32_t> ids;
    ids.reserve(digests.size());
    for (std::size_t i = 0; i < digests.size(); ++i) {
      const auto id = static_cast<int32_t>(first + static_cast<int64_t>(i));
      db_->Run(sql::kInsertCode, {game, std::to_string(id), digests[i], now});
      ids.push_back(id);
    }
    return ids;
  });
}

std::vector<CodeDigest> SqlPromoStore::Codes(const std::string& game) {
  return Read([&](SqlConnection& db) {
    std::vector<CodeDigest> codes;
    for (const auto& row : db.Run(sql::kCodes, {game}).rows)
      codes.push_back({static_cast<int32_t>(ToInt(row[0], "code id")), Text(row[1])});
    return codes;
  });
}

void SqlPromoStore::SetCampaign(const std::string& game, const Campaign& campaign) {
  std::lock_guard lock(mutex_);
  InWriteTransaction([&] {
    db_->Run(sql::kBumpRevision, {game});
    // Each campaign becomes a new row with a higher seq, and CurrentCampaign reads the highest, so
    // nothing is overwritten.
    const int64_t seq = ToInt(db_->Run(sql::kNextCampaignSeq, {game}).rows.at(0)[0], "campaign number");
    db_->Run(sql::kInsertCampaign,
             {game, std::to_string(seq), campaign.keyDigest, campaign.dateTime, RewardListJson(campaign.rewards)});
  });
}

std::optional<Campaign> SqlPromoStore::CurrentCampaign(const std::string& game) {
  // Only the query runs inside Read; the rewards are parsed after the connection has been given
  // back.
  const auto rows = Read([&](SqlConnection& db) { return db.Run(sql::kCurrentCampaign, {game}).rows; });
  if (rows.empty()) return std::nullopt;
  Campaign campaign;
  campaign.keyDigest = Text(rows[0][0]);
  campaign.dateTime = Text(rows[0][1]);
  try {
    campaign.rewards = ParseRewardListJson(Text(rows[0][2]));
  } catch (const std::invalid_argument& e) {
    throw PromoStoreError("the current campaign of " + game + " is damaged: " + e.what());
  }
  return campaign;
}

std::vector<RecordOutcome> SqlPromoStore::RecordRedemptions(const std::vector<RedemptionToRecord>& batch) {
  // mutex_ is free again once this returns, so other writes can proceed while Flush waits for the
  // disk.
  auto outcomes = WriteRedemptions(batch);
  Flush();
  return outcomes;
}

// Without the store's lock: the connection flushes beside the next transaction.
void SqlPromoStore::Flush() { db_->Flush(); }

std::vector<RecordOutcome> SqlPromoStore::WriteRedemptions(const std::vector<RedemptionToRecord>& batch) {
  std::lock_guard lock(mutex_);
  if (batch.empty()) return {};
  return InWriteTransaction(
      [&] {
        std::vector<std::vector<std::string>> rows;
        rows.reserve(batch.size());
        for (const RedemptionToRecord& r : batch) rows.push_back({r.game, r.player, std::to_string(r.codeId), r.time});
        // The sets run in order, so a report that occurs twice in one batch writes 1 row and then
        // 0: the first is Recorded, the second Repeated.
        const std::vector<int64_t> written = db_->RunEach(sql::kRecordRedemption, rows);
        std::vector<RecordOutcome> outcomes;
        outcomes.reserve(batch.size());
        for (std::size_t i = 0; i < batch.size(); ++i) {
          // The extra lookup is made only for reports that wrote nothing, so a batch of first
          // reports needs none.
          if (written[i] > 0)
            outcomes.push_back(RecordOutcome::Recorded);
          else
            outcomes.push_back(db_->Run(sql::kCodeExists, {rows[i][0], rows[i][2]}).rows.empty()
                                   ? RecordOutcome::UnknownCode
                                   : RecordOutcome::Repeated);
        }
        return outcomes;
      },
      true);
}

std::vector<Redemption> SqlPromoStore::Redemptions(const std::string& game, const std::optional<std::string>& player,
                                                   std::optional<int32_t> limit) {
  return Read([&](SqlConnection& db) {
    if (limit) {
      // A negative limit becomes 0, because SQLite takes a negative LIMIT as no limit at all and
      // PostgreSQL refuses it.
      const std::string n = std::to_string(*limit < 0 ? 0 : *limit);
      return ToRedemptions(player ? db.Run(sql::kNewestRedemptionsOfPlayer, {game, *player, n})
                                  : db.Run(sql::kNewestRedemptionsOfGame, {game, n}));
    }
    return ToRedemptions(player ? db.Run(sql::kRedemptionsOfPlayer, {game, *player})
                                : db.Run(sql::kRedemptionsOfGame, {game}));
  });
}

int64_t SqlPromoStore::Revision(const std::string& game) {
  const auto rows = Read([&](SqlConnection& db) { return db.Run(sql::kRevision, {game}).rows; });
  // kBumpRevision starts a game at 1, so 0 cannot be mistaken for a stored revision.
  return rows.empty() ? 0 : ToInt(rows[0][0], "revision");
}

std::string SqlPromoStore::Describe() const {
  std::lock_guard lock(mutex_);
  return db_->Describe();
}

}  // namespace promo
