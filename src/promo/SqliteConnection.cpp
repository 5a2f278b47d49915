#include "promo/SqliteConnection.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "system/DataDir.h"
#include "promo/PromoStore.h"

namespace promo {

namespace {

// Every folder made for the database is private (0700), whatever the umask: the database
// holds who redeemed what. Folders that already exist are left as they are.
void MakePrivateFolders(const std::filesystem::path& folder) {
  if (folder.empty() || std::filesystem::exists(folder)) return;
  MakePrivateFolders(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw PromoStoreError("cannot create the folder " + folder.string() + ": " + std::strerror(errno));
  ::chmod(folder.c_str(), 0700);
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file, bool create) : file_(file) {
  if (!create) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
      throw PromoStoreError("there is no promo database at " + file.string() + " (nothing was created)");
  } else {
    if (file.has_parent_path()) MakePrivateFolders(file.parent_path());
    std::string error;
    if (!engine::DataDir::EnsurePrivateFile(file, error))
      throw PromoStoreError("cannot open " + file.string() + ": " + error);
  }
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw PromoStoreError("cannot open " + file.string() + ": " + message);
  }
  // Another process (the command line beside a running service) may hold the write lock for a
  // moment; wait for it rather than fail.
  sqlite3_busy_timeout(db_, 5000);
  try {
    Execute("PRAGMA journal_mode = WAL");
    Execute("PRAGMA synchronous = FULL");
    Execute("PRAGMA foreign_keys = ON");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteConnection::~SqliteConnection() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  if (db_) sqlite3_close(db_);
}

void SqliteConnection::Fail(std::string_view what) const {
  throw PromoStoreError(std::string(what) + ": " + sqlite3_errmsg(db_) + " (" + file_.string() + ")");
}

sqlite3_stmt* SqliteConnection::Prepared(std::string_view sql) {
  if (auto it = statements_.find(sql.data()); it != statements_.end()) return it->second;
  // $n -> ?n: the same numbered parameters in SQLite's spelling.
  std::string text(sql);
  for (char& c : text)
    if (c == '$') c = '?';
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                         nullptr) != SQLITE_OK)
    Fail("cannot prepare a statement");
  statements_.emplace(sql.data(), statement);
  return statement;
}

SqlConnection::Result SqliteConnection::Run(std::string_view sql, std::initializer_list<std::string_view> params) {
  return Step(sql, std::span<const std::string_view>(params.begin(), params.size()));
}

std::vector<int64_t> SqliteConnection::RunEach(std::string_view sql,
                                               const std::vector<std::vector<std::string>>& paramSets) {
  std::vector<int64_t> changes;
  changes.reserve(paramSets.size());
  std::vector<std::string_view> params;
  for (const auto& set : paramSets) {
    params.assign(set.begin(), set.end());
    changes.push_back(Step(sql, params).changes);
  }
  return changes;
}

SqlConnection::Result SqliteConnection::Step(std::string_view sql, std::span<const std::string_view> params) {
  sqlite3_stmt* statement = Prepared(sql);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  int index = 1;
  for (const std::string_view param : params) {
    if (sqlite3_bind_text(statement, index++, param.data(), static_cast<int>(param.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
      Fail("cannot bind a parameter");
  }
  Result result;
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      sqlite3_reset(statement);
      Fail("statement failed");
    }
    Row row;
    const int columns = sqlite3_column_count(statement);
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) {
      if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
        row.emplace_back(std::nullopt);
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
      }
    }
    result.rows.push_back(std::move(row));
  }
  result.changes = sqlite3_changes(db_);
  sqlite3_reset(statement);
  return result;
}

void SqliteConnection::Execute(std::string_view sql) {
  const std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail("cannot run " + text);
}

}  // namespace promo
