#pragma once
// SqlConnection on an SQLite file in WAL mode with full sync: a commit is on disk when it
// returns. The file (and any missing folder) is created private to the user; with `create`
// false a missing file is refused instead (the commands that only read).

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <unordered_map>

#include "promo/SqlConnection.h"

namespace promo {

class SqliteConnection : public SqlConnection {
 public:
  explicit SqliteConnection(const std::filesystem::path& file, bool create = true);
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  Result Run(std::string_view sql, std::initializer_list<std::string_view> params = {}) override;
  void Execute(std::string_view sql) override;
  void BeginWrite() override { Execute("BEGIN IMMEDIATE"); }
  void LockForMigration() override {}  // BEGIN IMMEDIATE already excludes other writers
  void EnsureOpen() override {}
  std::string Describe() const override { return "sqlite " + file_.string(); }

 private:
  sqlite3_stmt* Prepared(std::string_view sql);
  [[noreturn]] void Fail(std::string_view what) const;

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

}  // namespace promo
