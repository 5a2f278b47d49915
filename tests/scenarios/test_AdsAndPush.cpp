// Advertisements and push registration through the bendshot program, as a script drives them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RunBendshot.h"
#include "driver/Script.h"
#include "support/TempDir.h"

using scenario::ReadFile;
using scenario::RunBendshot;
using scenario::RunResult;
using testing::ElementsAre;
using testing_support::TempDir;

namespace {

// Runs the program on short text scripts and checks the advertisement and push events it writes to
// a trace of one JSON object per line. RunScript writes the script, plays level 1 headless and
// leaves the trace in the test's temporary folder; TraceLines and Whats then cut that trace down
// to the events a test compares. The script and trace names are fixed, so a trace has to be read
// before the next run in the same folder, while the data folder carries state from one run to the
// next. The last test calls the script parser directly.
void WriteFile(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Keeps the file's order, which the ElementsAre checks depend on. Each line must be a JSON object
// with a "kind": parse throws on broken text, and operator[] on a const object needs the key to
// exist.
std::vector<nlohmann::json> TraceLines(const std::filesystem::path& trace, const std::string& kind) {
  std::vector<nlohmann::json> out;
  std::istringstream in(ReadFile(trace));
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j["kind"] == kind) out.push_back(j);
  }
  return out;
}

// A line without a "format", such as the opening "init", counts as "" and so drops out when a
// named format is asked for.
std::vector<std::string> Whats(const std::vector<nlohmann::json>& lines, const std::string& format) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.value("format", "") == format) out.push_back(l["what"].get<std::string>());
  return out;
}

RunResult RunScript(const TempDir& tmp, const std::string& script, const std::string& data = "d") {
  WriteFile(tmp / "s.txt", script);
  return RunBendshot({"--headless", "--level", "1", "--data-dir", (tmp / data).string(), "--script",
                      (tmp / "s.txt").string(), "--trace", (tmp / "t.jsonl").string()});
}

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  // Keeps the pointer, not a copy, so the name must outlive the object, as a literal does. The
  // destructor unsets the variable, whatever it held before.
  ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name_); }

 private:
  const char* name_;
};

}  // namespace

TEST(AdsInTheDriver, FailedLoadsBackOffThenAFillResetsTheCounter) {
  TempDir tmp;
  const RunResult r = RunScript(tmp, "ad fill off\nwait 8\nad fill on\nwait 20\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto ads = TraceLines(tmp / "t.jsonl", "ad");
  std::vector<double> delays;
  for (const auto& l : ads)
    if (l["what"] == "failed") delays.push_back(l["delay"].get<double>());
  // Both formats share one failure counter, and each failure doubles the delay; separate counters
  // would give 2, 2, 4, 4. The first failures come near time 0, so the retries at about 2 and 4
  // fail too and wait 8 and 16. The next tries fall at about 10 and 20, after the fill returns at
  // 8 and before the script ends at 28.
  EXPECT_THAT(delays, ElementsAre(2, 4, 8, 16));
  EXPECT_THAT(Whats(ads, "interstitial"), ElementsAre("load", "failed", "load", "failed", "load", "loaded"));
  EXPECT_THAT(Whats(ads, "rewarded"), ElementsAre("load", "failed", "load", "failed", "load", "loaded"));
  EXPECT_EQ(ads.front()["what"], "init");
  EXPECT_FALSE(ads.front().contains("format"));
}

TEST(AdsInTheDriver, ScriptCommandsNeedAShowingAdvertisement) {
  TempDir tmp;
  for (const char* command : {"ad close", "ad finish"}) {
    // Each command gets its own run, because a refused command ends the run with code 3.
    const RunResult r = RunScript(tmp, std::string("wait 2\n") + command + "\n");
    EXPECT_EQ(r.code, 3) << command;
    EXPECT_NE(r.err.find("no advertisement is showing"), std::string::npos) << r.err;
  }
}

TEST(AdsInTheDriver, ABadAccountSettingIsAnErrorNamingItAndTheGameRunsWithoutAdvertisements) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"BENDSHOT_AD_SDK_KEY", "not-a-valid-key-S3CR3T"},
      {"BENDSHOT_AD_UNIT_REWARDED", "0123456789ABCDEF"},
      {"BENDSHOT_ADS_TESTER", "maybe"},
  };
  // Entry i is the name the error must use for cases[i], so both lists need the same order and
  // length.
  const std::vector<const char*> settings = {"ad_sdk_key", "ad_unit_rewarded", "ads_tester"};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TempDir tmp;
    // Lives for one round of the loop, so only one setting is bad at a time.
    const ScopedEnv env(cases[i].first, cases[i].second);
    const RunResult r = RunScript(tmp, "wait 3\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string trace = ReadFile(tmp / "t.jsonl");
    bool named = false;
    // One error line must hold both the setting's name and the notice; two lines with half each do
    // not count.
    for (const auto& l : TraceLines(tmp / "t.jsonl", "log"))
      named |= l["level"] == "error" && l["text"].get<std::string>().find(settings[i]) != std::string::npos &&
               l["text"].get<std::string>().find("advertisements are off") != std::string::npos;
    EXPECT_TRUE(named) << settings[i];
    EXPECT_TRUE(TraceLines(tmp / "t.jsonl", "ad").empty()) << settings[i];
    EXPECT_EQ(trace.find("S3CR3T"), std::string::npos) << "the account key must never be logged";
    EXPECT_EQ(ReadFile(tmp / "d" / "bendshot.log").find("S3CR3T"), std::string::npos);
    EXPECT_TRUE(TraceLines(tmp / "t.jsonl", "level").size() >= 1) << "the level still plays";
  }
}

TEST(PushInTheDriver, ThePermissionIsAskedOnTheFirstStartOnlyAndTheAnswerIsLogged) {
  TempDir tmp;
  const RunResult first = RunScript(tmp, "push deny\nwait 0.5\n");
  ASSERT_EQ(first.code, 0) << first.err;
  std::vector<std::string> whats;
  for (const auto& l : TraceLines(tmp / "t.jsonl", "push")) whats.push_back(l["what"].get<std::string>());
  EXPECT_THAT(whats, ElementsAre("init", "asked", "answer"));
  EXPECT_EQ(TraceLines(tmp / "t.jsonl", "push").back()["allowed"], false);
  EXPECT_NE(ReadFile(tmp / "t.jsonl").find("Push notifications allowed: False"), std::string::npos);

  // Uses the same data folder, so the stored refusal is found: the answer is traced and logged
  // again, but nothing is asked.
  const RunResult second = RunScript(tmp, "wait 0.5\n");
  ASSERT_EQ(second.code, 0) << second.err;
  whats.clear();
  for (const auto& l : TraceLines(tmp / "t.jsonl", "push")) whats.push_back(l["what"].get<std::string>());
  EXPECT_THAT(whats, ElementsAre("init", "answer"));
  EXPECT_NE(ReadFile(tmp / "t.jsonl").find("Push notifications allowed: False"), std::string::npos);

  const RunResult third = RunScript(tmp, "wait 0.5\npush allow\n");
  EXPECT_EQ(third.code, 3);
  EXPECT_NE(third.err.find("already answered"), std::string::npos) << third.err;
}

TEST(PushInTheDriver, WithoutAnAnswerTheRequestStaysPendingAndTheGameGoesOn) {
  TempDir tmp;
  const RunResult r = RunScript(tmp, "wait 3\n");
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> whats;
  for (const auto& l : TraceLines(tmp / "t.jsonl", "push")) whats.push_back(l["what"].get<std::string>());
  EXPECT_THAT(whats, ElementsAre("init", "asked"));
  // A pending request leaves no file behind, so no later start can mistake it for an answer.
  EXPECT_FALSE(std::filesystem::exists(tmp / "d" / "push-permission.json"));
}

TEST(AdScriptParser, ReadsTheAdAndPushCommandsAndRejectsBadOnes) {
  const auto commands = driver::ParseScript("ad fill on\nad fill off\nad close\nad finish\npush allow\npush deny\n");
  using K = driver::CommandKind;
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[0].kind, K::AdFill);
  // The switch travels in count: 1 for "on" and "allow", 0 for "off" and "deny".
  EXPECT_EQ(commands[0].count, 1);
  EXPECT_EQ(commands[1].count, 0);
  EXPECT_EQ(commands[2].kind, K::AdClose);
  EXPECT_EQ(commands[3].kind, K::AdFinish);
  EXPECT_EQ(commands[4].kind, K::PushAnswer);
  EXPECT_EQ(commands[4].count, 1);
  EXPECT_EQ(commands[5].count, 0);
  // Covers an unknown value, a missing argument, an unknown subcommand and a surplus word.
  for (const char* bad : {"ad fill maybe\n", "ad\n", "ad skip\n", "ad close now\n", "push\n", "push later\n"}) {
    EXPECT_THROW(driver::ParseScript(bad), driver::ScriptError) << bad;
  }
}
