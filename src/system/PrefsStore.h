#pragma once
// The player's preferences: an integer or a string per key, kept in SQLite in the data folder.
//
// Reads come from an in-memory copy; every write is committed before the call returns, or, inside
// a Batch, when the outermost Batch ends. A file that SQLite reports as damaged is moved aside and
// replaced by an empty store. A file that is there but cannot be written (read-only, another
// owner, a side file SQLite cannot use) is never moved: its contents are read into an in-memory
// store. A symbolic link in place of the store or its side files is refused, and a data folder
// that cannot be used gives an empty in-memory store: the game always starts. Main-thread only.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "system/CallbackList.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

struct PrefsChange {
  std::string op;                                       // "set_int", "set_string", "delete", "delete_all"
  std::string key;                                      // empty for "delete_all"
  std::optional<std::variant<int, std::string>> value;  // set only for the two set ops
  // The commit that saved it: changes of one batch share it, a lone write has its own.
  std::uint64_t transaction = 0;
};

class PrefsStore {
 public:
  static constexpr const char* kFileName = "prefs.sqlite3";

  // Creates `dataDir` if needed (mode 0700) and opens (or makes) dataDir/prefs.sqlite3 with
  // mode 0600. Links on the way to the folder are followed; one in place of the file is not.
  static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& dataDir);
  static std::unique_ptr<PrefsStore> OpenInMemory();
  // An in-memory store holding what the SQLite file `file` holds, committed writes in its -wal
  // included, read without moving, changing or creating anything beside it (for support tools,
  // and for a store the game may not write). Null with the reason in `error` when there is no
  // such file or it cannot be read.
  static std::unique_ptr<PrefsStore> ReadCopy(const std::filesystem::path& file, std::string& error);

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
  using Value = std::variant<int, std::string>;
  // Every key with its value, in byte order (a store compared with itself after a reopen).
  std::map<std::string, Value> Contents() const;
  // The value of `key` of whichever kind it holds; nullopt when it holds none.
  std::optional<Value> Find(const std::string& key) const;
  // Entries of the file of a kind the game never stores (a blob, a real, an integer past 32
  // bits), by key, as text: a real or an integer in decimal, a blob as SQLite's X'hex' literal.
  // Such a key reads as absent, and the first write of it replaces the entry; so whoever loads
  // the saves keeps these aside first.
  const std::map<std::string, std::string>& Unreadable() const { return unreadable_; }

  // False for an in-memory store: what is written there is gone when the game ends.
  bool IsPersistent() const { return !file_.empty(); }
  // The SQLite file; empty for an in-memory store.
  const std::filesystem::path& FilePath() const { return file_; }
  // Why this run's progress will not be kept, when Open could not use the file (already logged
  // once); empty for a store that is the file, or was made in memory on purpose.
  const std::string& NotKeptReason() const { return notKept_; }

  // Every write and delete, in order, once it is saved: at once outside a batch, after the
  // commit for a batch's writes. Reads already see a change before it is announced.
  CallbackList<const PrefsChange&>& Changes() { return changes_; }

  // True while a Batch is open: what is written now commits with the rest of the batch.
  bool InBatch() const { return batchDepth_ > 0; }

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
  enum class Stmt { Upsert, Delete, DeleteAll, Begin, Commit, Rollback, Count };

  PrefsStore(sqlite3* db, std::filesystem::path file);

  struct Connection {
    std::unique_ptr<PrefsStore> store;  // set even on failure: the file stays open until moved aside
    std::string error;                  // empty when the store is ready
    bool damaged = false;               // SQLite says the file is not a database, or corrupt
  };
  // Opens, checks and reads one SQLite file, or ":memory:" when `file` is empty. `shownAs`
  // names the file in log lines.
  static Connection Connect(const std::filesystem::path& file, const std::filesystem::path& shownAs);
  // An empty in-memory store, with the reason logged and kept for NotKeptReason().
  static std::unique_ptr<PrefsStore> Unsaved(std::string_view why);
  // An in-memory store that takes over `cache`, for a file the game reads but may not write.
  static std::unique_ptr<PrefsStore> InMemoryCopy(std::unordered_map<std::string, Value> cache,
                                                  std::map<std::string, std::string> unreadable);
  void Announce(PrefsChange change);
  void Set(const std::string& key, Value value);
  // Runs one kept statement with up to two bound parameters; logs and returns false on failure.
  bool Run(Stmt stmt, const std::string* key = nullptr, const Value* value = nullptr);
  void BeginBatch();
  void EndBatch();
  // Writes the keys set during a batch, many rows a statement.
  void FlushPending();

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  std::string notKept_;
  sqlite3_stmt* stmts_[static_cast<std::size_t>(Stmt::Count)] = {};
  std::unordered_map<std::string, Value> cache_;
  std::map<std::string, std::string> unreadable_;
  int batchDepth_ = 0;
  bool batchOpen_ = false;                   // BEGIN succeeded for the current outermost batch
  std::uint64_t transactions_ = 0;           // the last transaction number handed out
  std::unordered_set<std::string> pending_;  // keys set in the open batch, written at its end
  std::vector<PrefsChange> unannounced_;     // changes of the open batch, announced after its commit
  sqlite3_stmt* bulkUpsert_ = nullptr;       // kBulkRows rows a statement
  CallbackList<const PrefsChange&> changes_;
};

}  // namespace engine
