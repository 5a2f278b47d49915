#pragma once
// The player's preferences: an integer or a string per key, kept in SQLite in the data folder.
//
// Reads come from an in-memory copy; every write is committed before the call returns, or, inside
// a Batch, when the outermost Batch ends. A damaged file is moved aside and replaced by an empty
// store, and a data folder that cannot be used gives an in-memory store: the game always starts.
// Main-thread only.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "platform/CallbackList.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct PrefsChange {
  std::string op;  // "set_int", "set_string", "delete", "delete_all"
  std::string key;  // empty for "delete_all"
  std::optional<std::variant<int, std::string>> value;  // set only for the two set ops
};

class PrefsStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite3";

  // Creates `dataDir` if needed and opens (or makes) dataDir/prefs.sqlite3 with mode 0600.
  static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& dataDir);
  static std::unique_ptr<PrefsStore> OpenInMemory();

  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // A read of a key that holds the other kind returns the default.
  void SetInt(const std::string& key, int value);
  int GetInt(const std::string& key, int def = 0) const;
  void SetString(const std::string& key, const std::string& value);
  std::string GetString(const std::string& key, const std::string& def = "") const;
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  // Every key held, of either kind, in byte order, so listings come out the same on every run.
  std::vector<std::string> Keys() const;
  // The value of `key` of whichever kind it holds; nullopt when it holds none.
  std::optional<std::variant<int, std::string>> Find(const std::string& key) const;

  // False for an in-memory store: what is written there is gone when the game ends.
  bool IsPersistent() const { return !file_.empty(); }
  // The SQLite file; empty for an in-memory store.
  const std::filesystem::path& FilePath() const { return file_; }

  // Every write and delete, in order, after the in-memory copy has changed.
  CallbackList<const PrefsChange&>& Changes() { return changes_; }

  // Groups writes into one transaction, committed when the outermost Batch ends.
  class Batch {
   public:
    explicit Batch(PrefsStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    PrefsStore& store_;
  };

  // The store the game reads and writes. Not owned. With none set, an in-memory store is made
  // (with a warning) so that code running before boot still works.
  static PrefsStore& Current();
  static void SetCurrent(PrefsStore* store);

 private:
  using Value = std::variant<int, std::string>;
  enum class Stmt { Upsert, Delete, DeleteAll, Begin, Commit, Rollback, Count };

  PrefsStore(sqlite3* db, std::filesystem::path file);

  struct Connection {
    std::unique_ptr<PrefsStore> store;  // set even on failure: the file stays open until moved aside
    std::string error;                  // empty when the store is ready
    bool damaged = false;
  };
  // Opens and checks one SQLite file, or ":memory:" when `file` is empty.
  static Connection Connect(const std::filesystem::path& file);
  void Set(const std::string& key, Value value);
  // Runs one kept statement with up to two bound parameters; logs and returns false on failure.
  bool Run(Stmt stmt, const std::string* key = nullptr, const Value* value = nullptr);
  void BeginBatch();
  void EndBatch();
  // Writes the keys set during a batch, many rows a statement.
  void FlushPending();

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  sqlite3_stmt* stmts_[static_cast<std::size_t>(Stmt::Count)] = {};
  std::unordered_map<std::string, Value> cache_;
  int batchDepth_ = 0;
  bool batchOpen_ = false;  // BEGIN succeeded for the current outermost batch
  std::unordered_set<std::string> pending_;  // keys set in the open batch, written at its end
  sqlite3_stmt* bulkUpsert_ = nullptr;       // kBulkRows rows a statement
  CallbackList<const PrefsChange&> changes_;
};

}  // namespace engine
