// A level played end to end from the command line: `bendshot --headless --level N`.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "RunBendshot.h"
#include "driver/HeadlessDriver.h"
#include "content/ApplicationObjects.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "engine/GameObject.h"
#include "system/PrefsStore.h"
#include "support/TempDir.h"
#include "engine/World.h"

using testing_support::TempDir;

namespace {

struct LevelResult {
  int code;
  std::string err, trace;
};

// The program with `args` plus a data folder, a script and a trace in `tmp`.
LevelResult Bendshot(const TempDir& tmp, std::vector<std::string> args, const std::string& script) {
  std::ofstream(tmp / "script.txt") << script;
  const auto trace = tmp / "trace.jsonl";
  args.insert(args.begin(), {"--headless", "--data-dir", (tmp / "data").string(), "--script",
                             (tmp / "script.txt").string(), "--trace", trace.string()});
  const scenario::RunResult r = scenario::RunBendshot(std::move(args));
  return {r.code, r.err, scenario::ReadFile(trace)};
}

int StoredLevel(const TempDir& tmp) { return engine::PrefsStore::Open(tmp / "data")->GetInt("CurrentLevel", -1); }

bool Has(const std::string& trace, const std::string& piece) { return trace.find(piece) != std::string::npos; }

// A tap: the finger goes down and lifts without moving, which shoots along the rest curve.
constexpr const char* kTap = "touch down 540 960\nframes 2\ntouch up\n";

}  // namespace

TEST(LevelRun, ATapScoresTheTutorialsFirstStage) {
  TempDir tmp;
  const LevelResult r = Bendshot(tmp, {"--level", "0"}, std::string("wait 1\n") + kTap + "wait 3\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.trace, R"("kind":"level","event":"started","level":0,"stages":4)")) << r.trace;
  EXPECT_TRUE(Has(r.trace, R"("name":"V2_StartLevel_0")"));
  EXPECT_TRUE(Has(r.trace, R"("kind":"shot","side":"player","points":[[-1.0,0.5,2.0],)")) << r.trace;
  EXPECT_TRUE(Has(r.trace, R"("kind":"sound","name":"Goal")"));
  EXPECT_TRUE(Has(r.trace, R"("kind":"level","event":"goal","side":"player","stage":0)"));
  // The tutorial has no opponent.
  EXPECT_FALSE(Has(r.trace, R"("side":"ai")"));
  EXPECT_EQ(StoredLevel(tmp), 0);
}

TEST(LevelRun, FourTapsWinTheTutorialAndMoveOnALevel) {
  TempDir tmp;
  std::string script = "wait 1\n";
  for (int stage = 0; stage < 4; ++stage) script += std::string(kTap) + "wait 3\n";
  const LevelResult r = Bendshot(tmp, {"--level", "0"}, script);
  ASSERT_EQ(r.code, 0) << r.err;
  for (int stage = 0; stage < 4; ++stage)
    EXPECT_TRUE(Has(r.trace, R"("event":"goal","side":"player","stage":)" + std::to_string(stage) + "}")) << stage;
  EXPECT_TRUE(Has(r.trace, R"("kind":"level","event":"ended","level":0,"result":"win")"));
  EXPECT_TRUE(Has(r.trace, R"("name":"V2_Win_0")"));
  EXPECT_TRUE(Has(r.trace, R"("kind":"sound","name":"Win")"));
  EXPECT_EQ(StoredLevel(tmp), 1);
  // The win is saved before anything tells of it: a game killed in between never has a told win
  // that was not kept.
  const auto saved = r.trace.find(R"("kind":"pref","op":"set_int","key":"CurrentLevel","value":1)");
  ASSERT_NE(saved, std::string::npos);
  for (const char* told : {R"("event":"ended")", R"("name":"V2_Win_0")", R"("name":"Win")"})
    EXPECT_LT(saved, r.trace.find(told)) << told;
}

TEST(LevelRun, WithNoInputTheOpponentWinsLevelThreeWithinTwoMinutes) {
  TempDir tmp;
  const LevelResult r = Bendshot(tmp, {"--level", "3", "--seconds", "120"}, "");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.trace, R"("kind":"level","event":"ended","level":3,"result":"loss")")) << r.trace;
  EXPECT_TRUE(Has(r.trace, R"("name":"V2_Lose_3")"));
  EXPECT_TRUE(Has(r.trace, R"("kind":"shot","side":"ai")"));
  EXPECT_FALSE(Has(r.trace, R"("side":"player")"));
  EXPECT_EQ(StoredLevel(tmp), 3);
}

// The same run as the program makes, kept open to look at the level screen afterwards.
TEST(LevelRun, ALostLevelShowsTheLosePanel) {
  TempDir tmp;
  driver::DriverOptions options;
  options.dataDir = tmp / "data";
  options.seconds = 120;
  options.level = 3;
  options.startLevel = content::PlayLevel;
  options.registerScenes = content::RegisterScenes;
  options.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
  driver::HeadlessDriver game(std::move(options));
  ASSERT_EQ(game.Run(), driver::kExitOk);
  engine::GameObject* lose = game.world().FindAny("LosePanel");
  engine::GameObject* win = game.world().FindAny("WinPanel");
  ASSERT_TRUE(lose && win);
  EXPECT_TRUE(lose->activeInHierarchy());
  EXPECT_FALSE(win->activeInHierarchy());
  EXPECT_FALSE(game.world().FindAny("GamePlayPanel")->activeInHierarchy());
}

TEST(LevelRun, ALevelThatCannotStartIsAClearError) {
  TempDir tmp;
  const LevelResult negative = Bendshot(tmp, {"--level", "-2"}, "");
  EXPECT_EQ(negative.code, 2);
  EXPECT_NE(negative.err.find("--level"), std::string::npos) << negative.err;
}
