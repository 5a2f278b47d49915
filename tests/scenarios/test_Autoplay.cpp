// The bot plays a level from the command line: `bendshot --headless --autoplay`.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "RunBendshot.h"
#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

// Lets the bot play headless levels and checks the exit code, console text and trace for a win, a
// repeatable run and refused options. Bendshot derives the data folder and trace from the TempDir,
// so runs that must not affect each other need separate ones.
struct RunResult {
  int code;
  std::string out, err, trace;
};

RunResult Bendshot(const TempDir& tmp, std::vector<std::string> args) {
  const auto trace = tmp / "trace.jsonl";
  args.insert(args.begin(), {"--headless", "--data-dir", (tmp / "data").string(), "--trace", trace.string()});
  const scenario::RunResult r = scenario::RunBendshot(std::move(args));
  return {r.code, r.out, r.err, scenario::ReadFile(trace)};
}

bool Has(const std::string& s, const std::string& piece) { return s.find(piece) != std::string::npos; }

}  // namespace

TEST(Autoplay, TheBotWinsTheTutorialThroughTheTouchInput) {
  TempDir tmp;
  const RunResult r = Bendshot(tmp, {"--level", "0", "--autoplay"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.trace, R"("name":"V2_Win_0")")) << r.trace;
  // The trace counts stages from 0 and the console from 1, so stage 3 here is "stage 4 of 4"
  // below. The closing brace stops 1 from matching 10.
  for (int stage = 0; stage < 4; ++stage)
    EXPECT_TRUE(Has(r.trace, R"("event":"goal","side":"player","stage":)" + std::to_string(stage) + "}")) << stage;
  // Shots came from the player's control, and the run stopped with the level.
  EXPECT_TRUE(Has(r.trace, R"("kind":"shot","side":"player")"));
  EXPECT_TRUE(Has(r.out, "player scores stage 4 of 4")) << r.out;
  EXPECT_TRUE(Has(r.out, "the player wins level 1")) << r.out;
}

TEST(Autoplay, TheSameSeedPlaysTheSameLevel) {
  TempDir a, b;
  const RunResult first = Bendshot(a, {"--level", "2", "--autoplay", "--seed", "7"});
  const RunResult second = Bendshot(b, {"--level", "2", "--autoplay", "--seed", "7"});
  ASSERT_EQ(first.code, 0) << first.err;
  // Without a finished level, two runs cut short could match and prove little.
  EXPECT_TRUE(Has(first.trace, R"("kind":"level","event":"ended")")) << first.trace;
  EXPECT_EQ(first.out, second.out);
}

TEST(Autoplay, ASkillOutsideZeroToOneIsAUsageError) {
  TempDir tmp;
  for (const char* skill : {"1.5", "-0.1", "much"}) {
    const RunResult r = Bendshot(tmp, {"--level", "0", "--autoplay", "--skill", skill});
    EXPECT_EQ(r.code, 2) << skill;
    EXPECT_TRUE(Has(r.err, "--skill")) << r.err;
  }
  // A valid 0.5 is still refused here, because --skill needs --autoplay.
  const RunResult alone = Bendshot(tmp, {"--level", "0", "--skill", "0.5"});
  EXPECT_EQ(alone.code, 2);
}
