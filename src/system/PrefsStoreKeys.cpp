// The preference store's keys, batches and change notices; opening and damage are in
// PrefsStore.cpp.
#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "system/Log.h"
#include "system/PrefsStatements.h"
#include "system/PrefsStore.h"

namespace engine {
namespace {

using prefs_detail::kStmts;

void BindValue(sqlite3_stmt* stmt, int index, const std::variant<int, std::string>& value) {
  if (const int* i = std::get_if<int>(&value))
    sqlite3_bind_int(stmt, index, *i);
  else {
    const std::string& s = std::get<std::string>(value);
    sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  }
}

}  // namespace

bool PrefsStore::Run(Stmt which, const std::string* key, const Value* value) {
  static_assert(std::size(kStmts) == static_cast<std::size_t>(Stmt::Count));
  const auto index = static_cast<std::size_t>(which);
  sqlite3_stmt* stmt = stmts_[index];
  // Keys and values only ever reach SQLite as bound parameters.
  if (key) sqlite3_bind_text(stmt, 1, key->data(), static_cast<int>(key->size()), SQLITE_STATIC);
  if (value) BindValue(stmt, 2, *value);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (rc == SQLITE_DONE) return true;
  Log::Error(fmt::format("preference store: cannot {}{}: {}", kStmts[index].what,
                         key ? fmt::format(" '{}'", *key) : std::string(), sqlite3_errmsg(db_)));
  return false;
}

void PrefsStore::Set(const std::string& key, Value value) {
  // The copy changes even if the disk write fails, so the running game stays consistent.
  Value& slot = cache_[key];
  slot = std::move(value);
  unreadable_.erase(key);
  if (batchOpen_)
    pending_.insert(key);  // written with the others when the batch ends
  else
    Run(Stmt::Upsert, &key, &slot);
  if (changes_.Empty()) return;  // spares the copies on bulk writes nobody watches
  const bool isInt = std::holds_alternative<int>(slot);
  Announce(PrefsChange{isInt ? "set_int" : "set_string", key, slot});
}

void PrefsStore::SetInt(const std::string& key, int value) { Set(key, value); }

void PrefsStore::SetString(const std::string& key, const std::string& value) { Set(key, value); }

int PrefsStore::GetInt(const std::string& key, int def) const {
  const auto it = cache_.find(key);
  if (it == cache_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& def) const {
  const auto it = cache_.find(key);
  if (it == cache_.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

bool PrefsStore::HasKey(const std::string& key) const { return cache_.contains(key); }

std::vector<std::string> PrefsStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(cache_.size());
  for (const auto& entry : cache_) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::map<std::string, PrefsStore::Value> PrefsStore::Contents() const { return {cache_.begin(), cache_.end()}; }

std::optional<PrefsStore::Value> PrefsStore::Find(const std::string& key) const {
  const auto it = cache_.find(key);
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

void PrefsStore::DeleteKey(const std::string& key) {
  cache_.erase(key);
  unreadable_.erase(key);
  pending_.erase(key);
  Run(Stmt::Delete, &key);
  Announce(PrefsChange{"delete", key, std::nullopt});
}

void PrefsStore::DeleteAll() {
  cache_.clear();
  unreadable_.clear();
  pending_.clear();
  Run(Stmt::DeleteAll);
  Announce(PrefsChange{"delete_all", "", std::nullopt});
}

void PrefsStore::Announce(PrefsChange change) {
  // A listener (the trace) tells the world a value is saved, so a batch's changes wait for it.
  if (batchOpen_) {
    change.transaction = transactions_;
    unannounced_.push_back(std::move(change));
  } else {
    change.transaction = ++transactions_;
    changes_.Invoke(change);
  }
}

void PrefsStore::BeginBatch() {
  if (batchDepth_++ == 0) {
    batchOpen_ = Run(Stmt::Begin);
    if (batchOpen_) ++transactions_;
  }
}

void PrefsStore::EndBatch() {
  if (--batchDepth_ > 0 || !batchOpen_) return;
  FlushPending();
  batchOpen_ = false;
  // A failed COMMIT leaves the transaction open; close it so later writes autocommit again.
  if (!Run(Stmt::Commit)) Run(Stmt::Rollback);
  std::vector<PrefsChange> changes = std::move(unannounced_);
  unannounced_.clear();
  for (const PrefsChange& change : changes) changes_.Invoke(change);
}

namespace {
// Rows of one bulk write: enough to spread the statement's cost, well under SQLite's limit of
// bound parameters.
constexpr int kBulkRows = 128;

}  // namespace

void PrefsStore::FlushPending() {
  if (pending_.empty()) return;
  std::vector<const std::string*> keys;
  keys.reserve(pending_.size());
  for (const std::string& k : pending_) keys.push_back(&k);
  std::size_t done = 0;
  if (keys.size() >= static_cast<std::size_t>(kBulkRows) && !bulkUpsert_) {
    std::string sql = "INSERT INTO prefs(key, value) VALUES ";
    for (int r = 0; r < kBulkRows; ++r) sql += r ? ",(?,?)" : "(?,?)";
    sql += " ON CONFLICT(key) DO UPDATE SET value = excluded.value";
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &bulkUpsert_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(bulkUpsert_);
      bulkUpsert_ = nullptr;  // the rows below go one by one instead
    }
  }
  // Keys and values only ever reach SQLite as bound parameters.
  while (bulkUpsert_ && keys.size() - done >= static_cast<std::size_t>(kBulkRows)) {
    for (int r = 0; r < kBulkRows; ++r) {
      const std::string& key = *keys[done + static_cast<std::size_t>(r)];
      sqlite3_bind_text(bulkUpsert_, 2 * r + 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      BindValue(bulkUpsert_, 2 * r + 2, cache_.at(key));
    }
    const int rc = sqlite3_step(bulkUpsert_);
    sqlite3_reset(bulkUpsert_);
    sqlite3_clear_bindings(bulkUpsert_);
    if (rc != SQLITE_DONE) {
      Log::Error(fmt::format("preference store: cannot save a batch: {}", sqlite3_errmsg(db_)));
      break;  // the rest go one by one, each logged if it fails too
    }
    done += kBulkRows;
  }
  for (; done < keys.size(); ++done) Run(Stmt::Upsert, keys[done], &cache_.at(*keys[done]));
  pending_.clear();
}

PrefsStore::Batch::Batch(PrefsStore& store) : store_(store) { store_.BeginBatch(); }

PrefsStore::Batch::~Batch() { store_.EndBatch(); }

}  // namespace engine
