#include "promo/SqliteConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "system/DataDir.h"
#include "system/Log.h"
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

// Another process (the command line beside a running service) may hold the write lock for a
// moment; every connection waits this long for it rather than fail.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

// Copies the writer's WAL into the database on a connection and thread of its own. The writer
// tells it how long the WAL is after each commit; past `checkpointFrames` new frames it copies
// what it can without waiting for anyone (PASSIVE).
//
// Under a steady load the writer always has frames the copy has not reached, so the WAL would
// never start over by itself; and a checkpoint that waits for the write lock from this thread
// starves against a writer that takes it again at once. So past `restartFrames` the writer
// itself, between two transactions, waits for a copy under way to end, copies the rest and
// makes the WAL start over (RESTART): the next commit writes from the start of the file.
class SqliteConnection::Checkpointer {
 public:
  Checkpointer(const std::filesystem::path& file, const Writer& limits) : limits_(limits) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw PromoStoreError("cannot open " + file.string() + " for checkpoints: " + message);
    }
    // The copy is synced before the WAL may be overwritten, whatever the default.
    sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    thread_ = std::thread([this] { Run(); });
  }

  ~Checkpointer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close(db_);
  }

  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // On the writer's thread, after its commit, with no transaction open.
  void Committed(sqlite3* writer, int walFrames) {
    std::unique_lock lock(mutex_);
    if (walFrames < copied_) copied_ = 0;  // the WAL started over
    walFrames_ = walFrames;
    if (walFrames_ >= restartAt_) {
      idle_.wait(lock, [&] { return !copying_; });
      // Readers on an older snapshot hold the WAL; wait for them a little, not a report's
      // whole timeout, and try again some frames later.
      sqlite3_busy_timeout(writer, 100);
      const int rc = sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
      sqlite3_busy_timeout(writer, kBusyTimeoutMs);
      if (rc == SQLITE_OK) {
        walFrames_ = copied_ = 0;
        restartAt_ = limits_.restartFrames;
      } else {
        if (rc != SQLITE_BUSY)
          engine::Log::Error(std::string("promo store: a checkpoint failed: ") + sqlite3_errmsg(writer));
        restartAt_ = walFrames_ + limits_.checkpointFrames;
      }
      return;
    }
    if (walFrames_ - copied_ >= limits_.checkpointFrames) wake_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || walFrames_ - copied_ >= limits_.checkpointFrames; });
      if (stop_) return;
      copying_ = true;
      lock.unlock();
      int walFrames = 0;
      int copied = 0;
      const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &walFrames, &copied);
      if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        engine::Log::Error(std::string("promo store: a checkpoint failed: ") + sqlite3_errmsg(db_));
      lock.lock();
      copying_ = false;
      idle_.notify_all();
      if (rc == SQLITE_OK) copied_ = std::max(copied_, copied);
      // A busy or failed copy is tried again a little later, not in a tight loop.
      if (rc != SQLITE_OK) wake_.wait_for(lock, std::chrono::milliseconds(50), [&] { return stop_; });
    }
  }

  const Writer limits_;
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  int walFrames_ = 0;
  int copied_ = 0;
  int restartAt_ = limits_.restartFrames;
  bool copying_ = false;
  bool stop_ = false;
  std::thread thread_;
};

SqliteConnection::SqliteConnection(const std::filesystem::path& file, bool create, std::optional<Writer> writer)
    : file_(file) {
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
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  try {
    Execute("PRAGMA journal_mode = WAL");
    Execute("PRAGMA synchronous = FULL");
    Execute("PRAGMA foreign_keys = ON");
    if (writer) StartWriter(*writer);
  } catch (...) {
    Close();
    throw;
  }
}

void SqliteConnection::StartWriter(const Writer& writer) {
  // Commits write the WAL; Flush() syncs it. The database file itself is synced by every
  // checkpoint before the WAL may be overwritten, as in full sync.
  Execute("PRAGMA synchronous = NORMAL");
  // After a burst the WAL is cut back when it starts over, rather than kept at its largest.
  Execute("PRAGMA journal_size_limit = 67108864");
  writer_ = true;
  checkpointer_ = std::make_unique<Checkpointer>(file_, writer);
  sqlite3_wal_autocheckpoint(db_, 0);
  sqlite3_wal_hook(db_, &SqliteConnection::Committed, this);
}

int SqliteConnection::Committed(void* self, sqlite3*, const char*, int walFrames) {
  auto& connection = *static_cast<SqliteConnection*>(self);
  // A new database has no WAL until its first commit.
  if (connection.walFd_.load() < 0) {
    const char* wal = sqlite3_filename_wal(sqlite3_db_filename(connection.db_, "main"));
    const int fd = ::open(wal, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      engine::Log::Error(std::string("promo store: cannot open the WAL ") + wal +
                         " to flush it: " + std::strerror(errno));
      connection.flushFailed_ = true;
    }
    connection.walFd_ = fd;
  }
  connection.checkpointer_->Committed(connection.db_, walFrames);
  return SQLITE_OK;
}

void SqliteConnection::Close() {
  if (db_ && checkpointer_) sqlite3_wal_hook(db_, nullptr, nullptr);
  checkpointer_.reset();
  if (const int fd = walFd_.exchange(-1); fd >= 0) ::close(fd);
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

SqliteConnection::~SqliteConnection() { Close(); }

void SqliteConnection::Flush() {
  if (!writer_) return;  // each commit was synced as it returned
  const int fd = walFd_.load();
  // After a failed flush the kernel may have dropped the pages it could not write, and a
  // later flush would succeed without them; the WAL after them is then worthless too. So one
  // failure fails every flush after it: reports are refused, never acknowledged unsaved.
  if (flushFailed_.load())
    throw PromoStoreError("the WAL of " + file_.string() +
                          " failed earlier (see the log); restart the service once the disk is sound");
  if (fd < 0) return;  // nothing committed yet
  if (::fdatasync(fd) != 0) {
    const int error = errno;
    flushFailed_ = true;
    throw PromoStoreError("cannot flush the WAL of " + file_.string() + ": " + std::strerror(error));
  }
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
