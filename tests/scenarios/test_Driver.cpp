// The bendshot program run end to end with arguments, as a person or CI would run it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "RunBendshot.h"
#include "Script.h"
#include "platform/PrefsStore.h"
#include "HeadlessDriver.h"
#include "platform/TempDir.h"
#include "platform/World.h"

using testing_support::TempDir;

namespace {

using scenario::ReadFile;
using scenario::RunBendshot;
using scenario::RunResult;

void WriteFile(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

constexpr const char* kScript =
    "# a little of everything\n"
    "wait 0.25\n"
    "pref int Gold 150\n"
    "pref string PlayerName Guest_abcde\n"
    "touch down 540 960\n"
    "frames 3\n"
    "touch move 600 960\n"
    "touch up\n"
    "drag -200 0.1\n"
    "pref delete Gold\n"
    "key back\n"
    "frames 2\n";

}  // namespace

TEST(DriverCommandLine, HelpListsEveryOption) {
  const RunResult r = RunBendshot({"--headless", "--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* option : {"--headless", "--seed", "--data-dir", "--script", "--trace", "--seconds", "--fps", "--help", "--version"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(DriverCommandLine, BadOptionsExitWithUsageCode) {
  const std::vector<std::vector<std::string>> bad = {
      {"--headless", "--no-such-option"}, {"--headless", "--fps", "0"}, {"--headless", "--seconds", "-1"},
      {"--headless", "--seed", "pear"},   {"--headless", "--fps"},
  };
  for (const auto& args : bad) {
    const RunResult r = RunBendshot(args);
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_FALSE(r.err.empty()) << args.back();
  }
}

TEST(DriverCommandLine, AMissingScriptFileIsAUsageError) {
  const RunResult r = RunBendshot({"--headless", "--script", "/nonexistent/run.txt"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("/nonexistent/run.txt:0:"), std::string::npos);
}

TEST(DriverTrace, SameSeedScriptAndDataGiveIdenticalBytes) {
  TempDir tmp;
  WriteFile(tmp / "script.txt", kScript);
  std::string traces[2];
  for (int i = 0; i < 2; ++i) {
    const auto data = tmp / ("data" + std::to_string(i));
    const auto trace = tmp / ("trace" + std::to_string(i) + ".jsonl");
    const RunResult r = RunBendshot({"--headless", "--seed", "7", "--data-dir", data.string(), "--script",
                             (tmp / "script.txt").string(), "--trace", trace.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    traces[i] = ReadFile(trace);
  }
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_NE(traces[0].find(R"({"frame":0,"t":0.0,"kind":"scene","name":"Entry"})"), std::string::npos);
  EXPECT_NE(traces[0].find(R"({"frame":15,"t":0.25,"kind":"pref","op":"set_int","key":"Gold","value":150})"),
            std::string::npos)
      << traces[0];
  EXPECT_NE(traces[0].find(R"("op":"delete","key":"Gold")"), std::string::npos);
}

TEST(DriverStore, FileIsPrivateKeepsValuesAndSurvivesDamage) {
  TempDir tmp;
  const auto data = tmp / "data";
  WriteFile(tmp / "set.txt", "pref int CurrentLevel 4\n");
  ASSERT_EQ(RunBendshot({"--headless", "--data-dir", data.string(), "--script", (tmp / "set.txt").string()}).code, 0);
  struct stat st {};
  ASSERT_EQ(stat((data / "prefs.sqlite3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The value is kept for the next run.
  {
    auto store = engine::PrefsStore::Open(data);
    EXPECT_EQ(store->GetInt("CurrentLevel", -1), 4);
  }

  // Damage the file: the run goes on with a fresh store and the old file is kept aside.
  WriteFile(data / "prefs.sqlite3", std::string(4096, 'x'));
  const auto trace = tmp / "trace.jsonl";
  const RunResult r = RunBendshot({"--headless", "--data-dir", data.string(), "--script", (tmp / "set.txt").string(), "--trace",
                           trace.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  bool movedAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(data))
    movedAside |= entry.path().filename().string().starts_with("prefs.sqlite3.damaged-");
  EXPECT_TRUE(movedAside);
  EXPECT_NE(ReadFile(trace).find(R"("key":"CurrentLevel","value":4)"), std::string::npos);
}

TEST(DriverScript, RuntimeFailuresExitWithCodeThreeAndAreTraced) {
  TempDir tmp;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"press NoSuchButton\n", "no button named \"NoSuchButton\""},
      {"until scene Main 0.5\n", "condition not met"},
      {"until log never-logged 1\n", "condition not met"},
  };
  for (const auto& [script, message] : cases) {
    WriteFile(tmp / "s.txt", "frames 1\n" + script);
    const auto trace = tmp / "t.jsonl";
    const RunResult r = RunBendshot({"--headless", "--data-dir", (tmp / "d").string(), "--script", (tmp / "s.txt").string(),
                             "--trace", trace.string()});
    EXPECT_EQ(r.code, 3) << script;
    EXPECT_NE(r.err.find("s.txt:2: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_NE(ReadFile(trace).find(R"("kind":"error","line":2)"), std::string::npos);
  }
}

TEST(DriverScript, UntilSceneSucceedsAndSecondsStopsTheRun) {
  TempDir tmp;
  WriteFile(tmp / "s.txt", "until scene Entry 1\nwait 100\npref int Done 1\n");
  const auto trace = tmp / "t.jsonl";
  const RunResult r = RunBendshot({"--headless", "--data-dir", (tmp / "d").string(), "--script",
                                   (tmp / "s.txt").string(), "--seconds", "2", "--trace", trace.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFile(trace).find("Done"), std::string::npos) << "the run must stop at 2 s, inside the wait";
  auto store = engine::PrefsStore::Open(tmp / "d");
  EXPECT_FALSE(store->HasKey("Done"));
}

struct BadLine {
  const char* script;
  int line;
  const char* message;
};

TEST(ScriptParser, BadLinesNameTheirLineAndTheProblem) {
  const BadLine cases[] = {
      {"wait\n", 1, "usage: wait SECONDS"},
      {"frames 2\nwait soon\n", 2, "SECONDS must be a number"},
      {"wait -1\n", 1, "must not be negative"},
      {"# comment\n\ntouch sideways 1 2\n", 3, "unknown touch action"},
      {"touch down 10\n", 1, "usage: touch down X Y"},
      {"drag 100\n", 1, "usage: drag DX SECONDS"},
      {"key enter\n", 1, "unknown key"},
      {"pref int Gold lots\n", 1, "N must be a whole number"},
      {"pref int Gold 99999999999\n", 1, "32-bit"},
      {"pref bool X 1\n", 1, "unknown pref action"},
      {"until weather sunny\n", 1, "unknown until condition"},
      {"screen 0 100\n", 1, "screen size"},
      {"jump\n", 1, "unknown command \"jump\""},
      {"frames 1.5\n", 1, "whole number"},
      {"dt 0\n", 1, "above 0"},
      {"dt 0.016 two\n", 1, "FRAMES must be a whole number"},
      {"seed 2\nwait 1\nseed 3\n", 3, "before every other command"},
      {"wait 1\nsave int Gold 5\n", 2, "before every other command"},
      {"save string Name two words\n", 1, "usage: save"},
      {"save string Name plain\n", 1, "one JSON string"},
      {"save push maybe\n", 1, "allow or deny"},
  };
  for (const auto& c : cases) {
    try {
      driver::ParseScript(c.script);
      ADD_FAILURE() << "no error for: " << c.script;
    } catch (const driver::ScriptError& e) {
      EXPECT_EQ(e.line, c.line) << c.script;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.script << " gave: " << e.what();
    }
  }
}

TEST(ScriptParser, ReadsEveryCommandWithItsArguments) {
  const auto commands = driver::ParseScript(
      "wait 1.5\nframes 3 # trailing comment\ntouch down 1 2\ntouch move -3 4\ntouch up\ntouch cancel\n"
      "drag -250 0.4\npress StartButton\nkey back\npref int CurrentLevel 3\npref string Name two words\n"
      "pref delete Name\npref clear\nuntil scene Main\nuntil log Sound Played 5\nscreen 540 960\nquit\n");
  ASSERT_EQ(commands.size(), 17u);
  using K = driver::CommandKind;
  EXPECT_EQ(commands[0].kind, K::Wait);
  EXPECT_DOUBLE_EQ(commands[0].number, 1.5);
  EXPECT_EQ(commands[1].count, 3);
  EXPECT_DOUBLE_EQ(commands[3].x, -3);
  EXPECT_EQ(commands[6].kind, K::Drag);
  EXPECT_DOUBLE_EQ(commands[6].x, -250);
  EXPECT_EQ(commands[7].text, "StartButton");
  EXPECT_EQ(commands[10].text, "two words");
  EXPECT_EQ(commands[13].kind, K::UntilScene);
  EXPECT_DOUBLE_EQ(commands[13].number, driver::kDefaultUntilSeconds);
  EXPECT_EQ(commands[14].text, "Sound Played");
  EXPECT_DOUBLE_EQ(commands[14].number, 5);
  EXPECT_EQ(commands[16].kind, K::Quit);
  EXPECT_EQ(commands[16].line, 17);
}

// What a recording writes: its set-up at the top, held keys and per-frame times.
TEST(ScriptParser, ReadsARecordingsSetUpKeysAndFrameTimes) {
  const auto commands = driver::ParseScript(
      "seed 42\nlevel 3\nsave int Gold 120\nsave string Note \"a\\u0020b\\u0023c\\n\"\nsave push deny\n"
      "key down back\ndt 0.016712\nkey up back\ndt 0.0167 12\n");
  ASSERT_EQ(commands.size(), 9u);
  using K = driver::CommandKind;
  EXPECT_EQ(commands[0].kind, K::Seed);
  EXPECT_EQ(commands[0].count, 42);
  EXPECT_EQ(commands[1].kind, K::StartLevel);
  EXPECT_EQ(commands[2].kind, K::SaveInt);
  EXPECT_EQ(commands[2].count, 120);
  EXPECT_EQ(commands[3].text, "a b#c\n") << "spaces, '#' and line breaks come back";
  EXPECT_EQ(commands[4].kind, K::SavePush);
  EXPECT_EQ(commands[4].count, 0);
  EXPECT_EQ(commands[5].kind, K::KeyDown);
  EXPECT_EQ(commands[5].text, "back");
  EXPECT_EQ(commands[6].kind, K::Step);
  EXPECT_EQ(commands[6].number, 0.016712);
  EXPECT_EQ(commands[6].count, 1);
  EXPECT_EQ(commands[7].kind, K::KeyUp);
  EXPECT_EQ(commands[8].count, 12);
  driver::DriverOptions options;
  options.script = commands;
  driver::ApplyScriptSetup(options);
  EXPECT_EQ(options.seed, 42u);
  EXPECT_EQ(options.level, 3);
}

// `dt` steps the game clock by exactly the recorded durations, which `wait` then goes back from.
TEST(HeadlessRun, RecordedFrameTimesStepTheClock) {
  TempDir tmp;
  driver::DriverOptions options;
  options.dataDir = tmp / "d";
  options.firstScene = "";
  options.script = driver::ParseScript("dt 0.02 3\ndt 0.1\nframes 2\n");
  driver::HeadlessDriver game(std::move(options));
  ASSERT_EQ(game.Run(), driver::kExitOk);
  EXPECT_EQ(game.world().time().frameCount, 6);
  EXPECT_DOUBLE_EQ(game.world().time().time, 0.02 * 3 + 0.1 + 2.0 / 60);
}
