#include "system/PrefsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "system/DataDir.h"
#include "system/Log.h"
#include "system/PrefsStatements.h"
#include "system/TextEscape.h"
#include "system/Product.h"
#include "system/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using prefs_detail::kStmts;

constexpr const char* kLostWarning = "progress will not be kept";

// Journal and sync level: WAL with synchronous=NORMAL makes a commit one append to the -wal
// file with no fsync, so a single write costs microseconds instead of a disk flush. The append
// is in the kernel before the call returns, so killing the game right after loses nothing; only
// a power cut or OS crash can drop the last few commits, and never damages the file.
constexpr const char* kSetupSql =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    // `value` has no declared type on purpose: SQLite then keeps each value's own storage class
    // (INTEGER or TEXT), which is how a key remembers which kind it holds. A typed column
    // would turn the string "12" into the integer 12.
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;";

// Whether an error means the file itself is damaged. Only SQLite's own verdict counts: any other
// failure (another copy of the game holds it, the disk is full, the file or folder may not be
// written, a table of another shape) leaves a file that may well hold progress, and moving it
// aside would throw that away.
bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLite's files beside the store; a link in place of any of them would send its writes elsewhere.
constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(now));
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path p = file;
  p += suffix;
  return p;
}

// The file must exist with mode 0600 before SQLite opens it: SQLite would create it with 0644,
// and its -wal and -shm files copy the mode of the main file.
bool EnsurePrivateFile(const fs::path& file, std::string& error) {
  if (!DataDir::EnsurePrivateFile(file, error)) return false;
  for (const char* side : {"-wal", "-shm"}) {
    std::string ignored;  // missing is fine; one SQLite cannot use shows when the store opens
    const int fd = DataDir::OpenPrivateFile(WithSuffix(file, side), O_RDWR, ignored);
    if (fd >= 0) ::close(fd);
  }
  return true;
}

// The first of the store and its side files that is a symbolic link, if any.
std::optional<fs::path> LinkInPlace(const fs::path& file) {
  if (DataDir::IsSymlink(file)) return file;
  for (const char* side : kSideFiles)
    if (DataDir::IsSymlink(WithSuffix(file, side))) return WithSuffix(file, side);
  return std::nullopt;
}

// Copies one regular file byte for byte, never through a link; the copy is made with mode 0600.
bool CopyPrivately(const fs::path& from, const fs::path& to, std::string& error) {
  const int in = DataDir::OpenForReading(from, error);
  if (in < 0) return false;
  const int out = DataDir::OpenPrivateFile(to, O_WRONLY | O_CREAT | O_TRUNC, error);
  bool ok = out >= 0;
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && ::write(out, buffer, static_cast<std::size_t>(n)) == n;
    if (!ok) error = std::strerror(errno);
  }
  ::close(in);
  if (out >= 0) ::close(out);
  return ok;
}

// Renames the file and its -wal/-shm to <file>.damaged-<UTC time>, keeping any earlier copy.
bool MoveAside(const fs::path& file, std::string& error) {
  const std::string base = file.string() + ".damaged-" + UtcStamp();
  std::error_code ec;
  fs::path target = base;
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) target = fmt::format("{}-{}", base, n);
  fs::rename(file, target, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // Side files keep SQLite's naming so the moved copy can still be opened for recovery.
  for (const char* side : {"-wal", "-shm"}) {
    const fs::path from = WithSuffix(file, side);
    if (fs::exists(fs::symlink_status(from, ec))) fs::rename(from, WithSuffix(target, side), ec);
  }
  return true;
}

std::string Unkept(std::string_view why) { return fmt::format("{}; {}", why, kLostWarning); }

PrefsStore* gCurrent = nullptr;

// What an entry of another kind holds, as text a person can read back: a blob as SQLite's X'hex'
// literal, a real or a wide integer as SQLite prints it.
std::string UnreadableText(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) != SQLITE_BLOB) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
  }
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
  const int size = sqlite3_column_bytes(stmt, column);
  std::string hex = "X'";
  hex.reserve(static_cast<std::size_t>(size) * 2 + 3);
  for (int i = 0; i < size; ++i) hex += fmt::format("{:02X}", bytes[i]);
  return hex + "'";
}

// One line naming the keys, so a player's report says which values were affected; a store
// full of them is not listed in full.
void LogUnreadable(const fs::path& shownAs, const std::map<std::string, std::string>& unreadable) {
  constexpr std::size_t kMostNamed = 10, kMostKeyChars = 120;
  std::string names;
  std::size_t n = 0;
  for (const auto& entry : unreadable) {
    if (n++ == kMostNamed) {
      names += fmt::format(" and {} more", unreadable.size() - kMostNamed);
      break;
    }
    if (!names.empty()) names += ", ";
    names += "\"" + EscapeUnprintable(std::string_view(entry.first).substr(0, kMostKeyChars)) + "\"";
  }
  Log::Warning(fmt::format("preference store {}: {} entries are neither an int nor a string and read as absent: {}",
                           shownAs.string(), unreadable.size(), names));
}

}  // namespace

PrefsStore::PrefsStore(sqlite3* db, fs::path file) : db_(db), file_(std::move(file)) {}

PrefsStore::~PrefsStore() {
  if (gCurrent == this) gCurrent = nullptr;
  for (sqlite3_stmt* stmt : stmts_) sqlite3_finalize(stmt);
  sqlite3_finalize(bulkUpsert_);
  sqlite3_close_v2(db_);
}

PrefsStore::Connection PrefsStore::Connect(const fs::path& file, const fs::path& shownAs) {
  const bool inMemory = file.empty();
  sqlite3* db = nullptr;
  // The file was made by EnsurePrivateFile, so no CREATE: SQLite would use its own file mode.
  // NOMUTEX: one store is used from the main thread only, so SQLite's own locking is wasted work.
  // NOFOLLOW: a link swapped in after the checks is still refused.
  const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READWRITE |
                    (inMemory ? SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY : SQLITE_OPEN_NOFOLLOW);
  int rc = sqlite3_open_v2(inMemory ? ":memory:" : file.c_str(), &db, flags, nullptr);
  Connection c{std::unique_ptr<PrefsStore>(new PrefsStore(db, file)), {}, false};
  auto fail = [&](int code, std::string message) {
    c.damaged = IsDamage(code);
    c.error = std::move(message);
    return std::move(c);
  };
  if (rc != SQLITE_OK) return fail(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  sqlite3_busy_timeout(db, 1000);  // another copy of the game briefly holding the lock

  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
  rc = sqlite3_step(check);
  const unsigned char* row = rc == SQLITE_ROW ? sqlite3_column_text(check, 0) : nullptr;
  const std::string verdict = row ? reinterpret_cast<const char*>(row) : "";
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW) return fail(rc, sqlite3_errmsg(db));
  if (verdict != "ok") return fail(SQLITE_CORRUPT, "integrity check failed: " + verdict);

  char* message = nullptr;
  rc = sqlite3_exec(db, kSetupSql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return fail(rc, text);
  }
  PrefsStore& store = *c.store;
  for (std::size_t i = 0; i < std::size(kStmts); ++i) {
    rc = sqlite3_prepare_v3(db, kStmts[i].sql, -1, SQLITE_PREPARE_PERSISTENT, &store.stmts_[i], nullptr);
    if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));  // e.g. a prefs table of another shape
  }

  sqlite3_stmt* all = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &all, nullptr);
  if (rc != SQLITE_OK) return fail(rc, sqlite3_errmsg(db));
  while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(all, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(all, 0)));
    const int type = sqlite3_column_type(all, 1);
    if (type == SQLITE_INTEGER && sqlite3_column_int64(all, 1) >= INT_MIN && sqlite3_column_int64(all, 1) <= INT_MAX) {
      store.cache_.emplace(std::move(key), static_cast<int>(sqlite3_column_int64(all, 1)));
    } else if (type == SQLITE_TEXT) {
      store.cache_.emplace(std::move(key), std::string(reinterpret_cast<const char*>(sqlite3_column_text(all, 1)),
                                                       static_cast<std::size_t>(sqlite3_column_bytes(all, 1))));
    } else {
      store.unreadable_.emplace(std::move(key), UnreadableText(all, 1));
    }
  }
  sqlite3_finalize(all);
  if (rc != SQLITE_DONE) return fail(rc, sqlite3_errmsg(db));
  if (!store.unreadable_.empty()) LogUnreadable(shownAs, store.unreadable_);

  // A store that reads but cannot take a write (a read-only file, a folder where SQLite's -shm
  // belongs) must be found now: later, every write would fail one by one and the player would
  // lose the whole run. Taking the write lock and letting go of it writes nothing.
  if (!inMemory && (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK))
    c.error = fmt::format("it refuses writes: {}", sqlite3_errmsg(db));
  return c;
}

std::unique_ptr<PrefsStore> PrefsStore::OpenInMemory() {
  Connection c = Connect({}, {});
  if (!c.error.empty()) throw std::runtime_error("cannot make an in-memory preference store: " + c.error);
  return std::move(c.store);
}

std::unique_ptr<PrefsStore> PrefsStore::Unsaved(std::string_view why) {
  std::unique_ptr<PrefsStore> store = OpenInMemory();
  store->notKept_ = Unkept(fmt::format("{}; using an in-memory preference store", why));
  Log::Warning(store->notKept_);
  return store;
}

std::unique_ptr<PrefsStore> PrefsStore::InMemoryCopy(std::unordered_map<std::string, Value> cache,
                                                     std::map<std::string, std::string> unreadable) {
  std::unique_ptr<PrefsStore> store = OpenInMemory();
  // Reads come from the cache alone; writes go to the in-memory database and are gone at exit.
  store->cache_ = std::move(cache);
  store->unreadable_ = std::move(unreadable);
  return store;
}

std::unique_ptr<PrefsStore> PrefsStore::ReadCopy(const fs::path& file, std::string& error) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(file, ec))) {
    error = "there is no such file";
    return nullptr;
  }
  if (const auto link = LinkInPlace(file)) {
    error = fmt::format("{} is a symbolic link, and links in the data folder are not followed", link->string());
    return nullptr;
  }
  // SQLite, even read-only, makes -wal and -shm files beside a WAL store and takes locks in
  // them. A private copy of the file and its -wal (committed writes not yet checkpointed) is
  // read instead, so nothing beside the store changes.
  std::optional<TempFolder> scratch;
  try {
    scratch.emplace(std::string(product::kId) + "-prefs");
  } catch (const std::exception& e) {
    error = std::string("cannot make a private scratch folder: ") + e.what();
    return nullptr;
  }
  const fs::path copy = *scratch / kFileName;
  if (!CopyPrivately(file, copy, error)) return nullptr;
  const fs::path wal = WithSuffix(file, "-wal");
  if (fs::exists(fs::symlink_status(wal, ec)) && !CopyPrivately(wal, WithSuffix(copy, "-wal"), error)) {
    error = wal.string() + ": " + error;
    return nullptr;
  }
  Connection c = Connect(copy, file);
  if (!c.error.empty()) {
    error = c.error;
    return nullptr;
  }
  return InMemoryCopy(std::move(c.store->cache_), std::move(c.store->unreadable_));
}

std::unique_ptr<PrefsStore> PrefsStore::Open(const fs::path& dataDir) {
  std::string error;
  const std::optional<fs::path> folder = DataDir::CreateResolved(dataDir, error);
  if (!folder) return Unsaved(fmt::format("cannot create the data folder {} ({})", dataDir.string(), error));

  // Resolved: SQLite's no-follow check now sees only the store's own name, not a linked home.
  const fs::path file = *folder / kFileName;
  // A store the game may read but not write: its contents are played with and nothing is saved.
  auto readOnly = [&](const std::string& why) {
    std::string readError;
    std::unique_ptr<PrefsStore> copy = ReadCopy(file, readError);
    if (!copy)
      return Unsaved(
          fmt::format("cannot use the preference store {} ({}) nor read it ({})", file.string(), why, readError));
    const std::string text =
        fmt::format("cannot write the preference store {} ({}); playing on with what it holds", file.string(), why);
    copy->notKept_ = Unkept(text);
    Log::Warning(copy->notKept_);
    return copy;
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::error_code ec;
    if (const auto link = LinkInPlace(file))
      return Unsaved(
          fmt::format("{} is a symbolic link, and links in the data folder are not followed", link->string()));
    const bool existed = fs::exists(fs::symlink_status(file, ec));
    if (!EnsurePrivateFile(file, error)) {
      // No file at all means the folder cannot be written; a file that is there but not ours to
      // write (read-only, another owner) is read, never moved.
      if (!existed) return Unsaved(fmt::format("cannot write {} ({})", file.string(), error));
      return readOnly(error);
    }
    // SQLite would make its side files beside a folder or device of the same name, and then
    // refuse every write; such a store is read instead.
    for (const char* side : kSideFiles) {
      const fs::path path = WithSuffix(file, side);
      if (fs::exists(fs::symlink_status(path, ec)) && !fs::is_regular_file(fs::symlink_status(path, ec)))
        return readOnly(fmt::format("{} is not a regular file", path.string()));
    }
    Connection c = Connect(file, file);
    if (c.error.empty()) return std::move(c.store);
    if (!c.damaged) {
      c.store.reset();
      return readOnly(c.error);
    }
    if (attempt > 0) return Unsaved(fmt::format("cannot use the preference store {} ({})", file.string(), c.error));
    // Moved while the failed connection is still open: closing it first would delete the -wal.
    std::string moveError;
    const bool moved = MoveAside(file, moveError);
    c.store.reset();
    if (!moved)
      return Unsaved(fmt::format("preference store {} is damaged ({}) and cannot be moved aside ({})", file.string(),
                                 c.error, moveError));
    // What the closing connection left under the old names is its own scratch, not the player's.
    for (const char* side : {"-wal", "-shm"}) fs::remove(WithSuffix(file, side), ec);
    // No time in the text: log lines go into traces that must match between runs.
    Log::Warning(
        fmt::format("preference store {} is damaged ({}); moved it aside as {}.damaged-<UTC time> "
                    "and started an empty store",
                    file.string(), c.error, kFileName));
  }
  return Unsaved("cannot open the preference store");  // not reached: the loop returns
}

PrefsStore& PrefsStore::Current() {
  if (gCurrent) return *gCurrent;
  static std::unique_ptr<PrefsStore> fallback;
  if (!fallback) fallback = Unsaved("no preference store was opened");
  return *fallback;
}

void PrefsStore::SetCurrent(PrefsStore* store) { gCurrent = store; }

}  // namespace engine
