// The game run end to end over data it must not lose or be led astray by: a store it may not
// write, links in its data folder, a damaged catalog.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "driver/HeadlessDriver.h"
#include "RunBendshot.h"
#include "app/InitializerManager.h"
#include "content/ApplicationObjects.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "system/DataDir.h"
#include "engine/GameObject.h"
#include "system/PrefsStore.h"
#include "support/TempDir.h"
#include "engine/Text.h"
#include "engine/World.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

using scenario::ReadFile;
using scenario::RunBendshot;

// Every entry of a folder with its kind, mode and bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
    what += entry.is_symlink()        ? fs::read_symlink(entry.path()).string()
            : entry.is_regular_file() ? std::to_string(std::hash<std::string>{}(ReadFile(entry.path())))
                                      : "folder";
    entries[entry.path().filename().string()] = what;
  }
  return entries;
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Start-up in the driver, long enough for the loading screen to have done its work.
struct StartUp {
  explicit StartUp(const fs::path& dataDir) {
    driver::DriverOptions options;
    options.dataDir = dataDir;
    options.registerScenes = content::RegisterScenes;
    options.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
    game = std::make_unique<driver::HeadlessDriver>(std::move(options));
    EXPECT_EQ(game->Prepare(), driver::kExitOk);
    for (int frame = 0; frame < 60 && NoticeText().empty(); ++frame) game->world().Frame();
  }
  std::string NoticeText() {
    engine::GameObject* o = game->world().FindAny("NoticeTxt");
    engine::Text* text = o ? o->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : std::string("(no NoticeTxt)");
  }
  bool QuitShown() { return game->world().Find("ButtonQuitGame") != nullptr; }
  // The menu's notice once the menu is up: its text, or "(hidden)".
  std::string MenuNotice() {
    engine::World& world = game->world();
    for (int frame = 0; frame < 1200 && world.activeSceneName() != "Main"; ++frame) world.Frame();
    EXPECT_EQ(world.activeSceneName(), "Main");
    for (int frame = 0; frame < 5; ++frame) world.Frame();  // the menu has started
    EXPECT_NE(world.FindAny("ProgressNoticeTxt"), nullptr);
    engine::GameObject* o = world.Find("ProgressNoticeTxt");
    return o ? o->GetComponent<engine::Text>()->text : std::string("(hidden)");
  }
  std::unique_ptr<driver::HeadlessDriver> game;
};

}  // namespace

// A read-only store of another user, played by that user: still there, unchanged; the trace and
// bendshot.log say once that progress will not be kept. The log and the folder's lock are all
// the run makes. As root the run is made as "nobody".
TEST(DataSafety, AStoreOfAnotherUserIsPlayedButNeverChanged) {
  TempDir tmp;
  const fs::path data = tmp / "data";
  {
    auto store = engine::PrefsStore::Open(data);
    store->SetInt("CurrentLevel", 3);
    store->SetString("Gold", "MTUw");
  }
  ASSERT_EQ(::chmod((data / "prefs.sqlite3").c_str(), 0444), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(tmp.Path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);  // the folder is theirs, the store is not
  }
  const auto before = Snapshot(data);
  const fs::path trace = tmp / "trace.jsonl";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(100);
    const auto r =
        RunBendshot({"--headless", "--data-dir", data.string(), "--seconds", "3", "--trace", trace.string()});
    _exit(r.code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  auto after = Snapshot(data);
  EXPECT_EQ(after.erase("bendshot.log"), 1u) << "the log says why progress is not kept";
  EXPECT_EQ(after.erase("bendshot.lock"), 1u);
  EXPECT_EQ(after, before) << "nothing moved, changed or made beside the store";
  const std::string text = ReadFile(trace);
  EXPECT_EQ(Count(text, "progress will not be kept"), 1) << text;
  EXPECT_EQ(Count(ReadFile(data / "bendshot.log"), "progress will not be kept"), 1);
  EXPECT_NE(text.find(R"("key":"TotalPoint")"), std::string::npos) << "the run went on, in memory";
}

TEST(DataSafety, TheLoadingScreenAndTheMenuSayWhenProgressWillNotBeKept) {
  TempDir tmp;
  const fs::path data = tmp / "data";
  {
    auto store = engine::PrefsStore::Open(data);
    store->SetInt("CurrentLevel", 3);
  }
  fs::create_directory(data / "prefs.sqlite3-shm");  // SQLite reads such a store but refuses writes
  StartUp run(data);
  EXPECT_EQ(run.NoticeText(), InitializerManager::kProgressNotKeptText);
  EXPECT_FALSE(run.QuitShown()) << "a store that cannot keep progress still lets the game go on";
  EXPECT_EQ(engine::PrefsStore::Current().GetInt("CurrentLevel"), 3);
  EXPECT_EQ(run.MenuNotice(), InitializerManager::kProgressNotKeptText) << "the menu says it too";
  run.game.reset();

  TempDir fine;
  StartUp normal(fine / "data");
  for (int frame = 0; frame < 60; ++frame) normal.game->world().Frame();
  EXPECT_EQ(normal.NoticeText(), "") << "a store that keeps progress says nothing";
  EXPECT_FALSE(normal.QuitShown());
  EXPECT_EQ(normal.MenuNotice(), "(hidden)");
}

// Links named like the store and the log leave their targets untouched; the game runs on.
TEST(DataSafety, LinksInTheDataFolderLeaveTheirTargetsUntouched) {
  TempDir tmp;
  const fs::path data = tmp / "data";
  fs::create_directory(data);
  for (const char* name : {"store-target", "log-target"}) std::ofstream(tmp / name) << "not the game's\n";
  fs::create_symlink(tmp / "store-target", data / "prefs.sqlite3");
  fs::create_symlink(tmp / "log-target", data / "bendshot.log");
  const auto trace = tmp / "trace.jsonl";
  const auto r = RunBendshot({"--headless", "--data-dir", data.string(), "--seconds", "3", "--trace", trace.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* name : {"store-target", "log-target"}) EXPECT_EQ(ReadFile(tmp / name), "not the game's\n") << name;
  EXPECT_NE(ReadFile(trace).find("symbolic link"), std::string::npos);
}

// A second game on a folder another one holds stops before it touches anything there: the
// window, a script run and the whole-game bot alike.
TEST(DataSafety, ASecondGameOnAHeldFolderStopsWithCodeFiveAndTouchesNothing) {
  TempDir tmp;
  const fs::path data = tmp / "data";
  fs::create_directory(data);
  const engine::DataFolderLock running(data);
  ASSERT_TRUE(running.Held()) << running.Error();
  const auto before = Snapshot(data);
  const std::vector<std::vector<std::string>> runs = {
      {"--headless", "--seconds", "1"},
      {"--headless", "--autoplay", "--level", "0"},
      {"--headless", "--autoplay", "--levels", "1"},
      {"--level", "0", "--seconds", "1"},  // asked for the window, none here
  };
  for (std::vector<std::string> args : runs) {
    SCOPED_TRACE(args.front() + " " + args[1]);
    args.insert(args.end(), {"--data-dir", data.string()});
    const auto r = RunBendshot(args);
    EXPECT_EQ(r.code, driver::kExitDataFolderInUse);
    EXPECT_NE(r.err.find("already running with the data folder " + fs::canonical(data).string()), std::string::npos)
        << r.err;
    EXPECT_EQ(Snapshot(data), before);
  }
}

// A catalog that fails its check stops start-up: the loading screen says the data is damaged,
// the log names the file, and neither the menu nor a level is reached.
TEST(DataSafety, ADamagedCatalogStopsStartUpWithAClearMessage) {
  ScopedEnv wrongDigest("BENDSHOT_CATALOG_HASH", "00000000000000000000000000000000");
  TempDir tmp;
  {
    StartUp run(tmp / "data");
    for (int frame = 0; frame < 300; ++frame) run.game->world().Frame();
    EXPECT_EQ(run.NoticeText(), InitializerManager::kDataDamagedText);
    EXPECT_TRUE(run.QuitShown()) << "the screen has a way off it";
    EXPECT_EQ(run.game->world().activeSceneName(), "Entry");
    ASSERT_TRUE(InitializerManager::instance);
    EXPECT_EQ(InitializerManager::instance->InitializeEnum, MetaData::InitEnum::NeverComplete);
  }
  const auto trace = tmp / "trace.jsonl";
  const auto r =
      RunBendshot({"--headless", "--data-dir", (tmp / "data").string(), "--level", "1", "--trace", trace.string()});
  EXPECT_EQ(r.code, driver::kExitDataDamaged);
  EXPECT_NE(r.err.find("the game's data is damaged"), std::string::npos) << r.err;
  EXPECT_NE(ReadFile(trace).find("resources/IAP"), std::string::npos) << "the log names the file";
}

// The damaged-data screen's one way on: its button ends the run at once, cleanly, with the exit
// code that says the data is damaged.
TEST(DataSafety, TheDamagedDataScreenQuitsTheGame) {
  ScopedEnv wrongDigest("BENDSHOT_CATALOG_HASH", "00000000000000000000000000000000");
  TempDir tmp;
  std::ofstream(tmp / "quit.txt") << "until shown ButtonQuitGame 10\npress ButtonQuitGame\nwait 100\n";
  const auto trace = tmp / "trace.jsonl";
  const auto r = RunBendshot({"--headless", "--data-dir", (tmp / "data").string(), "--script",
                              (tmp / "quit.txt").string(), "--seconds", "200", "--trace", trace.string()});
  EXPECT_EQ(r.code, driver::kExitDataDamaged) << r.err;
  EXPECT_NE(r.err.find("bendshot: the game's data is damaged: its catalog failed its check"), std::string::npos)
      << r.err;
  std::istringstream lines(ReadFile(trace));
  long long pressedIn = -1, last = -1;
  bool shown = false;
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    last = j.at("frame").get<long long>();
    if (j.at("kind") == "ui" && j.at("name") == "DataDamagedPanel") shown = j.at("shown").get<bool>();
    if (j.at("kind") == "press" && j.at("name") == "ButtonQuitGame") pressedIn = last;
  }
  EXPECT_TRUE(shown) << "the trace reports the panel";
  ASSERT_GE(pressedIn, 0);
  EXPECT_EQ(last, pressedIn) << "no frame runs after the press, though the script and --seconds go on";
  EXPECT_NE(ReadFile(trace).find("Quit requested"), std::string::npos);
}
