// Nobody who can plant a symbolic link in the data folder gets the game to write, truncate or
// chmod another file through it, and what the game makes there is the player's alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"
#include "system/DataDir.h"
#include "system/JsonLinesFile.h"
#include "system/Log.h"
#include "system/PrefsStore.h"

using engine::DataDir;
using engine::Log;
using engine::PrefsStore;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

unsigned Mode(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Logged(std::string_view fragment) {
  for (const auto& line : Log::Captured())
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

// A mask that would leave new files readable by everyone (and writable by the group).
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Log::SetCapture(true);
    Log::ClearCapture();
    std::ofstream(Victim()) << "somebody else's file\n";
    ::chmod(Victim().c_str(), 0644);
  }
  void TearDown() override {
    Log::CloseFile();
    Log::SetStderr(true);
  }

  fs::path Folder() const { return dir_ / "data"; }
  fs::path Victim() const { return dir_ / "victim.txt"; }
  void ExpectVictimUntouched() const {
    EXPECT_EQ(Bytes(Victim()), "somebody else's file\n");
    EXPECT_EQ(Mode(Victim()), 0644u);
  }

  TempDir dir_;
};

// The store, each of SQLite's side files, the log and an analytics file: a link in any of their
// places is refused, its target keeps its bytes and mode, and the game runs on.
TEST_F(DataFolderTest, ALinkInPlaceOfAGameFileIsRefusedAndItsTargetUntouched) {
  const char* names[] = {"prefs.sqlite3", "prefs.sqlite3-wal", "prefs.sqlite3-shm", "prefs.sqlite3-journal",
                         "bendshot.log", "analytics-1.jsonl"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    fs::remove_all(Folder());
    fs::create_directory(Folder());
    fs::create_symlink(Victim(), Folder() / name);
    Log::ClearCapture();
    const std::string_view n(name);
    if (n.starts_with("prefs")) {
      auto store = PrefsStore::Open(Folder());
      EXPECT_FALSE(store->IsPersistent());
      EXPECT_NE(store->NotKeptReason().find("symbolic link"), std::string::npos) << store->NotKeptReason();
      store->SetInt("Gold", 5);  // the run goes on in memory
      EXPECT_EQ(store->GetInt("Gold"), 5);
    } else if (n.ends_with(".log")) {
      EXPECT_FALSE(Log::OpenFile(Folder() / name));
      Log::Warning("a line for the file");
      EXPECT_TRUE(Logged("symbolic link"));
    } else {
      engine::JsonLinesFile file(Folder() / name);
      EXPECT_FALSE(file.Append({{"name", "V2_StartGame"}}));
      EXPECT_TRUE(Logged("symbolic link"));
    }
    ExpectVictimUntouched();
    EXPECT_TRUE(DataDir::IsSymlink(Folder() / name)) << "the link is left for the player to look at";
  }
}

// Whatever the umask, the folder is made 0700 and the files in it 0600; files found with a
// looser mode are made private too.
TEST_F(DataFolderTest, FolderAndFilesArePrivateWhateverTheUmask) {
  ScopedUmask loose(0);
  const fs::path nested = Folder() / "deeper" / "bendshot";
  std::string error;
  ASSERT_TRUE(DataDir::CreateFolder(nested, error)) << error;
  for (const fs::path& made : {Folder(), Folder() / "deeper", nested}) EXPECT_EQ(Mode(made), 0700u) << made;

  auto store = PrefsStore::Open(nested);
  ASSERT_TRUE(store->IsPersistent());
  store->SetInt("Gold", 1);
  EXPECT_EQ(Mode(nested / PrefsStore::kFileName), 0600u);
  EXPECT_EQ(Mode(nested / "prefs.sqlite3-wal"), 0600u);

  const fs::path log = nested / "bendshot.log";
  std::ofstream(log) << "an earlier run\n";
  ::chmod(log.c_str(), 0666);
  ASSERT_TRUE(Log::OpenFile(log));
  Log::Info("private line");
  Log::CloseFile();
  EXPECT_EQ(Mode(log), 0600u);
  EXPECT_NE(Bytes(log).find("an earlier run\n"), std::string::npos) << "appended, not truncated";

  engine::JsonLinesFile events(nested / "analytics-2.jsonl");
  ASSERT_TRUE(events.Append({{"name", "V2_Exit"}}));
  EXPECT_EQ(Mode(nested / "analytics-2.jsonl"), 0600u);

  // A folder that is already there is the player's choice and keeps its mode.
  fs::create_directory(dir_ / "shared");
  ::chmod((dir_ / "shared").c_str(), 0755);
  ASSERT_TRUE(DataDir::CreateFolder(dir_ / "shared", error));
  EXPECT_EQ(Mode(dir_ / "shared"), 0755u);
}

TEST_F(DataFolderTest, OnlyRegularFilesAreOpened) {
  fs::create_directory(Folder());
  ASSERT_EQ(::mkfifo((Folder() / "bendshot.log").c_str(), 0600), 0);
  // A FIFO would hang the game (no reader) or swallow its lines.
  for (const int flags : {O_WRONLY | O_APPEND, O_RDWR}) {
    std::string error;
    EXPECT_LT(DataDir::OpenPrivateFile(Folder() / "bendshot.log", flags, error), 0) << flags;
    EXPECT_FALSE(error.empty());
  }
  fs::create_directory(Folder() / "analytics-1.jsonl");
  std::string error;
  EXPECT_FALSE(DataDir::EnsurePrivateFile(Folder() / "analytics-1.jsonl", error));
}

}  // namespace
