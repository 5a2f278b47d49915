#pragma once
// SqlConnection on an SQLite file in WAL mode with full sync: a commit is on disk when it
// returns. The file (and any missing folder) is created private to the user; with `create`
// false a missing file is refused instead (the commands that only read).
//
// The service's one writer connection works differently, for speed with the same durability:
// - A commit only writes the WAL; Flush() puts it on disk (fdatasync of the WAL, which is all
//   a full-sync commit adds). Flush may run on another thread while the next transaction is
//   written, so a batch's disk flush no longer holds the write lock.
// - Checkpoints run on a connection and thread of their own, never inside a commit: copying
//   the WAL into the database and syncing it took several milliseconds, in a writer's path.
//   Once the WAL is long, the writer itself copies the rest between two transactions and makes
//   the WAL start over, so it is overwritten instead of growing without end under a steady
//   write load.

#include <sqlite3.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "promo/SqlConnection.h"

namespace promo {

class SqliteConnection : public SqlConnection {
 public:
  struct Writer {
    int checkpointFrames = 1000;  // WAL frames written since the last checkpoint that start one
    int restartFrames = 4000;     // a WAL this long is made to start over by the writer
  };

  explicit SqliteConnection(const std::filesystem::path& file, bool create = true,
                            std::optional<Writer> writer = std::nullopt);
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  Result Run(std::string_view sql, std::initializer_list<std::string_view> params = {}) override;
  std::vector<int64_t> RunEach(std::string_view sql, const std::vector<std::vector<std::string>>& paramSets) override;
  void Execute(std::string_view sql) override;
  void BeginWrite() override { Execute("BEGIN IMMEDIATE"); }
  void LockForMigration() override {}  // BEGIN IMMEDIATE already excludes other writers
  void EnsureOpen() override {}
  std::string Describe() const override { return "sqlite " + file_.string(); }
  void Flush() override;

 private:
  sqlite3_stmt* Prepared(std::string_view sql);
  Result Step(std::string_view sql, std::span<const std::string_view> params);
  [[noreturn]] void Fail(std::string_view what) const;
  void StartWriter(const Writer& writer);
  void Close();
  // After each of the writer's commits, on its thread.
  static int Committed(void* self, sqlite3* db, const char* schema, int walFrames);

  class Checkpointer;

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
  // The writer's: the WAL, open for Flush from the first commit on (the file stays the same
  // while this connection is open: SQLite removes it only when the last connection closes),
  // and the checkpointer.
  bool writer_ = false;
  std::atomic<int> walFd_{-1};
  std::atomic<bool> flushFailed_{false};
  std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace promo
