#include "system/PrefsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/TempDir.h"
#include "system/Log.h"

using engine::Log;
using engine::PrefsChange;
using engine::PrefsStore;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Log::ClearCapture();
  }
  void TearDown() override { Log::SetStderr(true); }

  fs::path File() const { return dir_ / PrefsStore::kFileName; }

  std::unique_ptr<PrefsStore> OpenChecked() {
    auto store = PrefsStore::Open(dir_.Path());
    EXPECT_TRUE(store->IsPersistent());
    return store;
  }

  static bool Logged(std::string_view fragment) {
    for (const auto& line : Log::Captured())
      if (line.text.find(fragment) != std::string::npos) return true;
    return false;
  }

  std::vector<fs::path> DamagedCopies() const {
    std::vector<fs::path> found;
    const std::regex form(R"(prefs\.sqlite3\.damaged-\d{8}T\d{6}Z(-\d+)?)");
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
      if (std::regex_match(entry.path().filename().string(), form)) found.push_back(entry.path());
    return found;
  }

  // Rows as another connection sees them: what is committed on disk.
  long long CommittedRows() const {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const long long rows = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
  }

  TempDir dir_;
};

struct TypedRead {
  const char* key;
  int asInt;             // GetInt(key, -1)
  const char* asString;  // GetString(key, "def")
  bool present;
};

// Reading a key as the other kind gives the caller's default, also after a reopen: "12" stays a
// string on disk and 0 stays an int.
TEST_F(PrefsStoreTest, ReadsOfTheOtherKindGiveTheDefault) {
  const TypedRead cases[] = {
      {"int", 7, "def", true},     {"zero", 0, "def", true}, {"numeric", -1, "12", true},
      {"text", -1, "hello", true}, {"empty", -1, "", true},  {"missing", -1, "def", false},
  };
  {
    auto store = OpenChecked();
    store->SetInt("int", 7);
    store->SetInt("zero", 0);
    store->SetString("numeric", "12");
    store->SetString("text", "hello");
    store->SetString("empty", "");
  }
  for (const bool reopened : {false, true}) {
    std::unique_ptr<PrefsStore> store;
    if (reopened) {
      store = OpenChecked();
    } else {
      store = PrefsStore::OpenInMemory();
      store->SetInt("int", 7);
      store->SetInt("zero", 0);
      store->SetString("numeric", "12");
      store->SetString("text", "hello");
      store->SetString("empty", "");
    }
    for (const TypedRead& c : cases) {
      SCOPED_TRACE(std::string(c.key) + (reopened ? " (reopened)" : " (in memory)"));
      EXPECT_EQ(store->GetInt(c.key, -1), c.asInt);
      EXPECT_EQ(store->GetString(c.key, "def"), c.asString);
      EXPECT_EQ(store->HasKey(c.key), c.present);
    }
  }
}

TEST_F(PrefsStoreTest, ValuesSurviveCloseAndReopen) {
  const std::string tricky = "it's a \"key\"'); DROP TABLE prefs; --";
  const std::string withNul("a\0b", 3);
  std::map<std::string, PrefsStore::Value> left;
  {
    auto store = OpenChecked();
    store->SetInt("coins", 10);
    store->SetInt("coins", 25);  // overwrite
    store->SetInt("min", INT_MIN);
    store->SetInt("max", INT_MAX);
    store->SetString("name", "Zoë ⚽");
    store->SetString(tricky, tricky);
    store->SetString("nul", withNul);
    store->SetString("kind", "string first");
    store->SetInt("kind", 3);  // a key can change kind
    store->SetInt("gone", 1);
    store->DeleteKey("gone");
    left = store->Contents();
  }
  auto store = OpenChecked();
  // The whole store, kinds included, reopens as it was left.
  EXPECT_EQ(store->Contents(), left);
  EXPECT_EQ(left.size(), 7u);
  EXPECT_EQ(left.at("kind"), PrefsStore::Value(3));
  EXPECT_EQ(store->GetInt("coins"), 25);
  EXPECT_EQ(store->GetInt("min"), INT_MIN);
  EXPECT_EQ(store->GetInt("max"), INT_MAX);
  EXPECT_EQ(store->GetString("name"), "Zoë ⚽");
  EXPECT_EQ(store->GetString(tricky), tricky);
  EXPECT_EQ(store->GetString("nul"), withNul);
  EXPECT_EQ(store->GetInt("kind"), 3);
  EXPECT_EQ(store->GetString("kind", "x"), "x");
  EXPECT_FALSE(store->HasKey("gone"));
}

TEST_F(PrefsStoreTest, FileIsPrivateWhenMadeAndWhenFoundLoose) {
  auto mode = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(File().c_str(), &st), 0);
    return st.st_mode & 07777;
  };
  {
    auto store = OpenChecked();
    store->SetInt("a", 1);
    EXPECT_EQ(mode(), 0600u);
  }
  ASSERT_EQ(::chmod(File().c_str(), 0644), 0);
  auto store = OpenChecked();
  EXPECT_EQ(mode(), 0600u);
  EXPECT_EQ(store->GetInt("a"), 1);
}

// A write must be on disk when the call returns: a child process writes and is killed at once.
// Writes inside a batch that never ended must not show up at all.
TEST_F(PrefsStoreTest, CommittedWritesSurviveAKilledProcessAndOpenBatchesDoNot) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = PrefsStore::Open(dir_.Path());
    store->SetInt("before", 1);
    store->SetString("text", "kept");
    PrefsStore::Batch batch(*store);
    store->SetInt("in_batch", 2);
    std::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  auto store = OpenChecked();
  EXPECT_EQ(store->GetInt("before"), 1);
  EXPECT_EQ(store->GetString("text"), "kept");
  EXPECT_FALSE(store->HasKey("in_batch"));
}

TEST_F(PrefsStoreTest, BatchCommitsWhenTheOutermostScopeEnds) {
  auto store = OpenChecked();
  store->SetInt("first", 1);
  EXPECT_EQ(CommittedRows(), 1);
  {
    PrefsStore::Batch outer(*store);
    {
      PrefsStore::Batch inner(*store);
      for (int i = 0; i < 500; ++i) store->SetString("key" + std::to_string(i), "v" + std::to_string(i));
    }
    EXPECT_EQ(CommittedRows(), 1) << "the inner scope must not commit";
    EXPECT_TRUE(store->InBatch()) << "the outer scope is still open";
    EXPECT_EQ(store->GetString("key499"), "v499") << "reads see the batch before it commits";
    store->DeleteKey("first");
  }
  EXPECT_FALSE(store->InBatch());
  EXPECT_EQ(CommittedRows(), 500);
  store->SetInt("after", 1);  // autocommit again after the batch
  EXPECT_EQ(CommittedRows(), 501);
  store.reset();
  auto reopened = OpenChecked();
  EXPECT_EQ(reopened->GetString("key0"), "v0");
  EXPECT_EQ(reopened->GetString("key499"), "v499");
  EXPECT_FALSE(reopened->HasKey("first"));
}

TEST_F(PrefsStoreTest, DeleteAllRemovesEverythingForGood) {
  {
    auto store = OpenChecked();
    store->SetInt("a", 1);
    store->SetString("b", "two");
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("b"));
    store->SetInt("c", 3);  // the store stays usable
  }
  auto store = OpenChecked();
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_EQ(store->GetInt("c"), 3);
}

TEST_F(PrefsStoreTest, KeysListsBothKindsSortedAndFollowsDeletes) {
  {
    auto store = OpenChecked();
    EXPECT_TRUE(store->Keys().empty());
    store->SetString("b", "two");
    store->SetInt("a", 1);
    store->SetString("Z", "upper case sorts first");
    store->SetInt("c", 3);
    store->DeleteKey("c");
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"Z", "a", "b"}));
  }
  // Keys loaded from disk are listed the same way as keys written in this run.
  auto store = OpenChecked();
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"Z", "a", "b"}));
  // Find tells the two kinds apart, which the typed reads cannot (they answer the default).
  using V = std::variant<int, std::string>;
  EXPECT_EQ(store->Find("a"), std::optional<V>(1));
  EXPECT_EQ(store->Find("b"), std::optional<V>(std::string("two")));
  EXPECT_EQ(store->Find("c"), std::nullopt);
  store->DeleteAll();
  EXPECT_TRUE(store->Keys().empty());
}

TEST_F(PrefsStoreTest, ChangeListenerSeesEveryOpInOrder) {
  auto store = PrefsStore::OpenInMemory();
  std::vector<PrefsChange> seen;
  auto token = store->Changes().Add([&](const PrefsChange& c) {
    seen.push_back(c);
    EXPECT_EQ(store->HasKey(c.key), c.op.starts_with("set_")) << "listeners run after the store changed";
  });
  store->SetInt("coins", 5);
  store->SetString("name", "Ann");
  store->DeleteKey("coins");
  store->DeleteAll();
  store->Changes().Remove(token);
  store->SetInt("quiet", 1);

  using V = std::variant<int, std::string>;
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].op, "set_int");
  EXPECT_EQ(seen[0].key, "coins");
  EXPECT_EQ(seen[0].value, std::optional<V>(5));
  EXPECT_EQ(seen[1].op, "set_string");
  EXPECT_EQ(seen[1].key, "name");
  EXPECT_EQ(seen[1].value, std::optional<V>(std::string("Ann")));
  EXPECT_EQ(seen[2].op, "delete");
  EXPECT_EQ(seen[2].key, "coins");
  EXPECT_FALSE(seen[2].value);
  EXPECT_EQ(seen[3].op, "delete_all");
  EXPECT_FALSE(seen[3].value);
}

enum class DamageKind { Garbage, Overwritten, Directory, ForeignSchema };
void PrintTo(DamageKind kind, std::ostream* os) {
  const char* names[] = {"garbage", "overwritten pages", "a folder", "foreign table"};
  *os << names[static_cast<int>(kind)];
}

class PrefsStoreDamageTest : public PrefsStoreTest, public ::testing::WithParamInterface<DamageKind> {
 protected:
  void MakeDamage(DamageKind kind) {
    switch (kind) {
      case DamageKind::Garbage:
        std::ofstream(File()) << std::string(5000, 'x');
        std::ofstream(File().string() + "-wal") << "stale wal";
        break;
      case DamageKind::Overwritten: {
        {
          auto store = OpenChecked();
          PrefsStore::Batch batch(*store);
          for (int i = 0; i < 2000; ++i) store->SetString("key" + std::to_string(i), std::string(100, 'v'));
        }
        // Zero the pages after the header: the file still says SQLite, its tree is broken.
        const auto size = fs::file_size(File());
        std::fstream f(File(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        const std::string zeros(static_cast<std::size_t>(size) - 8192, '\0');
        f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        break;
      }
      case DamageKind::Directory:  // unreadable as a file
        fs::create_directories(File() / "inside");
        break;
      case DamageKind::ForeignSchema: {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, other INTEGER)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        break;
      }
    }
  }
};

// Only what SQLite itself calls damaged is moved aside. A folder or a table of another shape in
// the store's place may be somebody's data: it stays where it is and the run is not kept.
TEST_P(PrefsStoreDamageTest, OnlyWhatSqliteCallsDamagedIsMovedAside) {
  MakeDamage(GetParam());
  const bool sqliteSaysDamaged = GetParam() == DamageKind::Garbage || GetParam() == DamageKind::Overwritten;
  Log::ClearCapture();
  {
    auto store = PrefsStore::Open(dir_.Path());
    EXPECT_EQ(store->IsPersistent(), sqliteSaysDamaged);
    EXPECT_EQ(store->NotKeptReason().empty(), sqliteSaysDamaged);
    EXPECT_FALSE(store->HasKey("key0"));
    store->SetInt("fresh", 1);
  }
  EXPECT_EQ(Logged("is damaged"), sqliteSaysDamaged);
  EXPECT_EQ(Logged("progress will not be kept"), !sqliteSaysDamaged);
  const auto copies = DamagedCopies();
  if (!sqliteSaysDamaged) {
    EXPECT_TRUE(copies.empty());
    EXPECT_TRUE(fs::exists(File())) << "left where it was";
    if (GetParam() == DamageKind::Directory) {
      EXPECT_TRUE(fs::is_directory(File() / "inside"));
    }
    return;
  }
  ASSERT_EQ(copies.size(), 1u);
  if (GetParam() == DamageKind::Garbage) {
    EXPECT_EQ(fs::file_size(copies[0]), 5000u) << "the damaged copy is kept as it was";
    EXPECT_TRUE(fs::exists(copies[0].string() + "-wal")) << "its -wal moves along";
  }
  auto store = OpenChecked();
  EXPECT_EQ(store->GetInt("fresh"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrefsStoreDamageTest,
                         ::testing::Values(DamageKind::Garbage, DamageKind::Overwritten, DamageKind::Directory,
                                           DamageKind::ForeignSchema));

TEST_F(PrefsStoreTest, SecondDamageKeepsTheFirstCopy) {
  for (int round = 0; round < 2; ++round) {
    std::ofstream(File(), std::ios::trunc) << "broken " << round << std::string(600, 'x');
    auto store = OpenChecked();
  }
  EXPECT_EQ(DamagedCopies().size(), 2u);
}

// The game stores only 32-bit integers and strings; anything else on disk reads as absent, is
// named in the warning and kept as text for whoever loads the saves, until the key is written.
TEST_F(PrefsStoreTest, ValuesOfAnotherKindOnDiskReadAsAbsentAndAreKeptAsText) {
  {
    auto store = OpenChecked();
    store->SetInt("good", 1);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES('real', 1.5), ('huge', 9000000000), ('blob', x'00FF0a')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  auto store = OpenChecked();
  EXPECT_EQ(store->GetInt("good"), 1);
  EXPECT_FALSE(store->HasKey("real"));
  EXPECT_EQ(store->GetInt("huge", -1), -1);
  EXPECT_EQ(store->Keys(), std::vector<std::string>{"good"});
  const std::map<std::string, std::string> expected{{"blob", "X'00FF0A'"}, {"huge", "9000000000"}, {"real", "1.5"}};
  EXPECT_EQ(store->Unreadable(), expected);
  EXPECT_TRUE(Logged("3 entries are neither an int nor a string and read as absent: \"blob\", \"huge\", \"real\""));

  std::string error;
  EXPECT_EQ(PrefsStore::ReadCopy(File(), error)->Unreadable(), expected) << "the support tools see them too";

  store->SetString("real", "now a string");
  store->DeleteKey("huge");
  EXPECT_EQ(store->Unreadable(), (std::map<std::string, std::string>{{"blob", "X'00FF0A'"}}))
      << "written keys leave the list";
  store->DeleteAll();
  EXPECT_TRUE(store->Unreadable().empty());
}

TEST_F(PrefsStoreTest, UnusableDataFolderGivesAnInMemoryStoreWithAWarning) {
  // Tests run as root, where mode bits do not stop writes; a folder under a regular file can
  // never be created.
  std::ofstream(dir_ / "afile") << "x";
  auto store = PrefsStore::Open(dir_ / "afile" / "sub");
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->IsPersistent());
  EXPECT_TRUE(Logged("progress will not be kept"));
  store->SetInt("coins", 3);
  EXPECT_EQ(store->GetInt("coins"), 3);
}

TEST_F(PrefsStoreTest, CurrentIsTheStoreSetAndForgetsItWhenItCloses) {
  auto store = PrefsStore::OpenInMemory();
  PrefsStore::SetCurrent(store.get());
  EXPECT_EQ(&PrefsStore::Current(), store.get());
  store.reset();
  Log::ClearCapture();
  PrefsStore& fallback = PrefsStore::Current();  // must not be the closed store
  fallback.SetInt("x", 1);
  EXPECT_EQ(fallback.GetInt("x"), 1);
  EXPECT_FALSE(fallback.IsPersistent());
  // The fallback is made once per process and warns then; only this test reaches it, so the
  // warning is due on its first run (--gtest_repeat runs it again in the same process).
  static bool firstRun = true;
  if (firstRun) {
    EXPECT_TRUE(Logged("progress will not be kept"));
  }
  firstRun = false;
  EXPECT_EQ(&PrefsStore::Current(), &fallback);
  PrefsStore::SetCurrent(nullptr);
}

}  // namespace

TEST_F(PrefsStoreTest, ABatchKeepsTheLastWriteOfEveryKeyOfBothKinds) {
  auto store = OpenChecked();
  {
    PrefsStore::Batch batch(*store);
    for (int i = 0; i < 300; ++i) store->SetInt("n" + std::to_string(i), i);
    for (int i = 0; i < 300; i += 3) store->SetString("n" + std::to_string(i), "s" + std::to_string(i));
    store->SetInt("gone", 1);
    store->DeleteKey("gone");
    store->SetString("back", "old");
    store->DeleteKey("back");
    store->SetString("back", "new");
  }
  store.reset();
  auto reopened = OpenChecked();
  for (int i = 0; i < 300; ++i) {
    const std::string key = "n" + std::to_string(i);
    if (i % 3 == 0)
      EXPECT_EQ(reopened->GetString(key), "s" + std::to_string(i)) << key;
    else
      EXPECT_EQ(reopened->GetInt(key, -1), i) << key;
  }
  EXPECT_FALSE(reopened->HasKey("gone"));
  EXPECT_EQ(reopened->GetString("back"), "new");
}

namespace {

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every entry of a folder with its kind and bytes: what "nothing changed here" means.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink())
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      entries[name] = "folder";
    else
      entries[name] = fmt::format("{} bytes, hash {:x}", fs::file_size(entry.path()),
                                  std::hash<std::string>{}(Bytes(entry.path())));
  }
  return entries;
}

// A store with a few values whose last writes are still only in its -wal: the store is kept
// open, as a running (or killed) game leaves it.
std::unique_ptr<PrefsStore> StoreWithValues(const fs::path& dir) {
  auto store = PrefsStore::Open(dir);
  store->SetInt("Coins", 250);
  store->SetString("Name", "Ann");
  return store;
}

}  // namespace

TEST_F(PrefsStoreTest, ReadCopyReadsCommittedWritesAndLeavesTheFolderAsItWas) {
  auto writer = StoreWithValues(dir_.Path());
  ASSERT_GT(fs::file_size(File().string() + "-wal"), 0u) << "the writes under test are in the -wal";
  writer.reset();
  writer = StoreWithValues(dir_.Path());
  writer->SetInt("Coins", 300);
  const auto before = Snapshot(dir_.Path());

  std::string error;
  auto copy = PrefsStore::ReadCopy(File(), error);
  ASSERT_TRUE(copy) << error;
  EXPECT_EQ(copy->GetInt("Coins"), 300);
  EXPECT_EQ(copy->GetString("Name"), "Ann");
  EXPECT_FALSE(copy->IsPersistent());
  copy->SetInt("Coins", 1);  // lands in memory only
  copy.reset();
  EXPECT_EQ(Snapshot(dir_.Path()), before);

  // With the game closed there is no -wal; reading must not make one.
  writer.reset();
  const auto closed = Snapshot(dir_.Path());
  ASSERT_FALSE(closed.contains("prefs.sqlite3-wal"));
  copy = PrefsStore::ReadCopy(File(), error);
  ASSERT_TRUE(copy) << error;
  EXPECT_EQ(copy->GetInt("Coins"), 300);
  copy.reset();
  EXPECT_EQ(Snapshot(dir_.Path()), closed);

  EXPECT_FALSE(PrefsStore::ReadCopy(dir_ / "absent.sqlite3", error));
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

// A store the player may not write is never moved aside: the run plays on with what it holds,
// says once that progress will not be kept, and the folder stays byte for byte as it was. Root
// ignores mode bits, so as root the child runs as "nobody", the locked part being root's.
enum class Locked { File, Folder };
void PrintTo(Locked locked, std::ostream* os) {
  *os << (locked == Locked::File ? "read-only file" : "read-only folder");
}

class PrefsStoreLockedTest : public PrefsStoreTest, public ::testing::WithParamInterface<Locked> {};

TEST_P(PrefsStoreLockedTest, AStoreThatCannotBeWrittenIsReadAndNeverMoved) {
  { auto store = StoreWithValues(dir_.Path()); }
  const bool root = ::geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  if (GetParam() == Locked::File) {
    // Another owner's read-only file, in a folder the player may write (and so could move it).
    ASSERT_EQ(::chmod(File().c_str(), 0444), 0);
    if (root) {
      ASSERT_EQ(::chown(dir_.Path().c_str(), kNobody, kNobody), 0);
    }
  } else {
    // The player's own file in a folder nobody may write: SQLite cannot make its side files.
    if (root) {
      ASSERT_EQ(::chown(File().c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
  }
  const auto before = Snapshot(dir_.Path());

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) _exit(100);
    Log::ClearCapture();
    auto store = PrefsStore::Open(dir_.Path());
    int failures = 0;
    failures += store->IsPersistent() ? 1 : 0;
    failures += store->GetInt("Coins") != 250 ? 2 : 0;
    failures += store->GetString("Name") != "Ann" ? 4 : 0;
    failures += store->NotKeptReason().find("progress will not be kept") == std::string::npos ? 8 : 0;
    store->SetInt("Coins", 9);
    failures += store->GetInt("Coins") != 9 ? 16 : 0;
    int warned = 0;
    for (const auto& line : Log::Captured()) warned += line.text.find("progress will not be kept") != std::string::npos;
    failures += warned != 1 ? 32 : 0;
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ::chmod(dir_.Path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bits of the checks that failed in the child (100: could not become nobody)";
  EXPECT_EQ(Snapshot(dir_.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrefsStoreLockedTest, ::testing::Values(Locked::File, Locked::Folder));

// SQLite opens a store whose -shm is a folder and reads it, but refuses every write: found at
// open, not one lost write at a time.
TEST_F(PrefsStoreTest, AStoreThatRefusesWritesIsFoundAtOpen) {
  { auto store = StoreWithValues(dir_.Path()); }
  fs::create_directory(File().string() + "-shm");
  const auto before = Snapshot(dir_.Path());
  Log::ClearCapture();
  {
    auto store = PrefsStore::Open(dir_.Path());
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_EQ(store->GetInt("Coins"), 250);
    EXPECT_NE(store->NotKeptReason().find("-shm is not a regular file"), std::string::npos) << store->NotKeptReason();
    store->SetInt("Coins", 1);
  }
  EXPECT_TRUE(Logged("progress will not be kept"));
  EXPECT_FALSE(Logged("cannot save")) << "no write reached the file";
  EXPECT_TRUE(DamagedCopies().empty());
  EXPECT_EQ(Snapshot(dir_.Path()), before);
}

// What a listener hears (the trace says "saved") is on disk by then, also for a batch.
TEST_F(PrefsStoreTest, ABatchIsAnnouncedOnlyAfterItsCommit) {
  auto store = OpenChecked();
  std::vector<std::pair<std::string, long long>> heard;  // key, committed rows at that moment
  std::vector<std::uint64_t> transactions;
  auto token = store->Changes().Add([&](const PrefsChange& c) {
    heard.emplace_back(c.key, CommittedRows());
    transactions.push_back(c.transaction);
  });
  store->SetInt("before", 0);
  heard.clear();
  {
    PrefsStore::Batch batch(*store);
    store->SetInt("a", 1);
    store->SetString("b", "two");
    store->DeleteKey("a");
    EXPECT_TRUE(heard.empty()) << "nothing is announced before the commit";
  }
  store->SetInt("c", 3);
  store->Changes().Remove(token);
  const std::vector<std::pair<std::string, long long>> expected = {{"a", 2}, {"b", 2}, {"a", 2}, {"c", 3}};
  EXPECT_EQ(heard, expected);
  // The batch's changes share their transaction; the lone writes before and after have their own.
  ASSERT_EQ(transactions.size(), 5u);
  EXPECT_LT(transactions[0], transactions[1]);
  EXPECT_EQ(transactions[1], transactions[2]);
  EXPECT_EQ(transactions[1], transactions[3]);
  EXPECT_LT(transactions[3], transactions[4]);
}
