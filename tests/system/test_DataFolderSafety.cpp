// Nobody who can plant a symbolic link in the data folder gets the game to write, truncate or
// chmod another file through it, and what the game makes there is the player's alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/FileMode.h"
#include "support/TempDir.h"
#include "system/DataDir.h"
#include "system/JsonLinesFile.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "kits/PushKit.h"

using engine::DataDir;
using engine::DataFolderLock;
using engine::Log;
using engine::PrefsStore;
using testing_support::TempDir;
namespace fs = std::filesystem;

using testing_support::FileMode;

namespace {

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
    EXPECT_EQ(FileMode(Victim()), 0644u);
  }

  TempDir dir_;
};

// The store, each of SQLite's side files, the log and an analytics file: a link in any of their
// places is refused, its target keeps its bytes and mode, and the game runs on.
TEST_F(DataFolderTest, ALinkInPlaceOfAGameFileIsRefusedAndItsTargetUntouched) {
  const char* names[] = {"prefs.sqlite3",         "prefs.sqlite3-wal", "prefs.sqlite3-shm",
                         "prefs.sqlite3-journal", "bendshot.log",      "analytics-1.jsonl"};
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
  for (const fs::path& made : {Folder(), Folder() / "deeper", nested}) EXPECT_EQ(FileMode(made), 0700u) << made;

  auto store = PrefsStore::Open(nested);
  ASSERT_TRUE(store->IsPersistent());
  store->SetInt("Gold", 1);
  EXPECT_EQ(FileMode(nested / PrefsStore::kFileName), 0600u);
  EXPECT_EQ(FileMode(nested / "prefs.sqlite3-wal"), 0600u);

  const fs::path log = nested / "bendshot.log";
  std::ofstream(log) << "an earlier run\n";
  ::chmod(log.c_str(), 0666);
  ASSERT_TRUE(Log::OpenFile(log));
  Log::Info("private line");
  Log::CloseFile();
  EXPECT_EQ(FileMode(log), 0600u);
  EXPECT_NE(Bytes(log).find("an earlier run\n"), std::string::npos) << "appended, not truncated";

  engine::JsonLinesFile events(nested / "analytics-2.jsonl");
  ASSERT_TRUE(events.Append({{"name", "V2_Exit"}}));
  EXPECT_EQ(FileMode(nested / "analytics-2.jsonl"), 0600u);

  // A folder that is already there is the player's choice and keeps its mode.
  fs::create_directory(dir_ / "shared");
  ::chmod((dir_ / "shared").c_str(), 0755);
  ASSERT_TRUE(DataDir::CreateFolder(dir_ / "shared", error));
  EXPECT_EQ(FileMode(dir_ / "shared"), 0755u);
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

// A home folder that is a link (managed machines) is the player's own: progress is kept, and
// every file sits in the real folder. A link inside the folder is still refused.
TEST_F(DataFolderTest, AFolderReachedThroughALinkKeepsProgress) {
  fs::create_directory(dir_ / "real-home");
  fs::create_symlink(dir_ / "real-home", dir_ / "home");
  const fs::path viaLink = dir_ / "home" / ".local" / "share" / "bendshot";
  {
    auto store = PrefsStore::Open(viaLink);
    ASSERT_TRUE(store->IsPersistent()) << store->NotKeptReason();
    EXPECT_EQ(store->FilePath(),
              fs::canonical(dir_.Path()) / "real-home/.local/share/bendshot" / PrefsStore::kFileName);
    store->SetInt("CurrentLevel", 7);
  }
  EXPECT_EQ(PrefsStore::Open(viaLink)->GetInt("CurrentLevel"), 7) << "kept across a restart";
  EXPECT_EQ(FileMode(dir_ / "real-home/.local/share/bendshot" / PrefsStore::kFileName), 0600u);

  fs::create_symlink(Victim(), viaLink / "bendshot.log");
  EXPECT_FALSE(Log::OpenFile(viaLink / "bendshot.log"));
  ExpectVictimUntouched();
}

// What stands in place of a file is named for what it is, and opening it to read never waits.
TEST_F(DataFolderTest, WhatIsNotAPlainFileIsNamedAndNeverOpened) {
  fs::create_directory(Folder());
  std::ofstream(Folder() / "plain") << "x";
  fs::create_directory(Folder() / "folder");
  ASSERT_EQ(::mkfifo((Folder() / "fifo").c_str(), 0600), 0);
  fs::create_symlink(Victim(), Folder() / "link");
  const struct {
    const char* name;
    const char* said;  // empty: a plain file
  } cases[] = {
      {"plain", ""},
      {"folder", "is a folder"},
      {"fifo", "FIFO"},
      {"link", "symbolic link"},
      {"missing", "no such file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto why = DataDir::NotAPlainFile(Folder() / c.name);
    std::string error;
    const int fd = DataDir::OpenForReading(Folder() / c.name, error);
    if (fd >= 0) ::close(fd);
    if (!*c.said) {
      EXPECT_FALSE(why) << *why;
      EXPECT_GE(fd, 0) << error;
      continue;
    }
    ASSERT_TRUE(why);
    EXPECT_NE(why->find(c.said), std::string::npos) << *why;
    EXPECT_LT(fd, 0);
    if (std::string_view(c.name) != "missing") {
      EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
  }
}

// One holder at a time, whatever path leads to the folder; a holder that is killed outright
// leaves the folder free.
TEST_F(DataFolderTest, AFolderIsLockedByOneHolderAndFreedWhenItDies) {
  fs::create_directory(Folder());
  fs::create_symlink(Folder(), dir_ / "other-way");
  {
    DataFolderLock first(Folder());
    ASSERT_TRUE(first.Held()) << first.Error();
    for (const fs::path& way : {Folder(), dir_ / "other-way"}) {
      DataFolderLock second(way);
      EXPECT_FALSE(second.Held()) << way;
      EXPECT_TRUE(second.InUse()) << way;
    }
  }
  EXPECT_TRUE(DataFolderLock(Folder()).Held()) << "let go when its holder goes";

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DataFolderLock held(Folder());
    const char ok = held.Held() ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) _exit(1);
    ::pause();
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  EXPECT_TRUE(DataFolderLock(Folder()).InUse()) << "another process holds it";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(DataFolderLock(Folder()).Held()) << "a killed holder leaves no stale lock";
}

TEST_F(DataFolderTest, ALockFileThatIsALinkIsRefusedAndNotInUse) {
  fs::create_directory(Folder());
  fs::create_symlink(Victim(), Folder() / DataFolderLock::FileName());
  DataFolderLock lock(Folder());
  EXPECT_FALSE(lock.Held());
  EXPECT_FALSE(lock.InUse()) << "nobody else is running: the game goes on";
  EXPECT_NE(lock.Error().find("symbolic link"), std::string::npos) << lock.Error();
  ExpectVictimUntouched();
}

// A remembered push answer is read as it is written: never through a link (whose target could be
// any file saying "allowed"), never from a FIFO (the read would wait for ever).
TEST_F(DataFolderTest, ThePushAnswerIsNeverReadThroughALinkOrFromAFifo) {
  std::ofstream(Victim()) << R"({"allowed": true})";
  const fs::path answer = Folder() / std::string(engine::PushKit::kFileName);
  for (const char* kind : {"link", "fifo", "folder"}) {
    SCOPED_TRACE(kind);
    fs::remove_all(Folder());
    fs::create_directory(Folder());
    const std::string_view k(kind);
    if (k == "link") fs::create_symlink(Victim(), answer);
    if (k == "fifo") {
      ASSERT_EQ(::mkfifo(answer.c_str(), 0600), 0);
    }
    if (k == "folder") fs::create_directory(answer);
    Log::ClearCapture();
    engine::PushKit kit(Folder());
    EXPECT_FALSE(kit.RememberedAnswer()) << "asked again";
    EXPECT_TRUE(Logged(k == "link" ? "symbolic link" : k == "fifo" ? "FIFO" : "folder"));
  }
  fs::remove_all(Folder());
  fs::create_directory(Folder());
  fs::copy_file(Victim(), answer);
  EXPECT_EQ(engine::PushKit(Folder()).RememberedAnswer(), true) << "a plain file is read";
}

}  // namespace
