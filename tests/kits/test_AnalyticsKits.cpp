/*
 * Checks the two analytics services, the publisher kit's call notices and the process-wide current
 * set of service kits. A fixture gives each of its tests a fresh temporary folder and an emptied
 * log capture; the tests drive a service, then compare the JSON lines in that folder, the events
 * handed to listeners and the warnings counted in the log. Files are read while the service is
 * still alive, so the tests rely on each event being on disk when the logging call returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/FileMode.h"
#include "support/TempDir.h"
#include "kits/AppAnalytics.h"
#include "kits/EventAnalytics.h"
#include "system/Log.h"
#include "kits/PublisherKit.h"
#include "kits/ServiceKits.h"

using namespace engine;
using nlohmann::json;
using testing_support::TempDir;

using testing_support::FileMode;

namespace {

// Each line is parsed on its own, so a blank or cut-off line throws and fails the test. A file
// that can't be opened gives an empty vector, which is why callers check the size before they
// index.
std::vector<json> ReadLines(const std::filesystem::path& file) {
  std::vector<json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// Counts only Warning lines that contain the text as a plain substring. A result of 1 therefore
// means logged exactly once since the last clear, not merely logged.
int WarningsMentioning(const std::string& text) {
  int n = 0;
  for (const LogLine& line : Log::Captured())
    if (line.level == LogLevel::Warning && line.text.find(text) != std::string::npos) ++n;
  return n;
}

class AnalyticsKitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetCapture(true);
    // The capture is shared by the whole process. Lines left by an earlier test would add to the
    // counts and break the check that nothing was logged.
    Log::ClearCapture();
  }
  void TearDown() override { Log::ClearCapture(); }

  // GoogleTest builds a new fixture object for each test, so the fixed file names never meet a
  // file from another test.
  TempDir dir;
};

// Used with regex_match, which must cover the whole string: exactly three fractional digits and a
// closing Z, so a numeric offset fails.
const std::regex kUtcTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");

}  // namespace

TEST_F(AnalyticsKitsTest, AppEventsNeedInitialisationToActivateAndBecomeFileLinesAndListenerCalls) {
  AppAnalytics service(dir.Path());
  std::vector<AnalyticsEvent> heard;
  service.Events().Add([&](const AnalyticsEvent& e) { heard.push_back(e); });

  // Refused with one warning and no file line. That is why the file holds three lines further down
  // although ActivateApp is called twice.
  service.ActivateApp();
  EXPECT_FALSE(service.IsActive());
  EXPECT_EQ(WarningsMentioning("before the service is initialised"), 1);

  bool completed = false;
  service.Initialise([&] { completed = true; });
  EXPECT_TRUE(completed) << "initialisation completes at once";
  EXPECT_TRUE(service.IsInitialised());
  service.ActivateApp();
  EXPECT_TRUE(service.IsActive());

  service.LogAppEvent("V2_Win_3", 1, {{"V2_Win_3", "1"}});
  service.LogAppEvent("V2_Ad", 0.5, {{"V2_Ad", "0.5"}});

  const auto file = dir / "analytics-1.jsonl";
  EXPECT_EQ(FileMode(file), 0600u);
  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  for (const json& line : lines) EXPECT_TRUE(std::regex_match(line.at("time").get<std::string>(), kUtcTime)) << line;
  EXPECT_EQ(lines[0].at("kind"), "activateApp");
  // The time varies, so it is copied from the line under test. Comparing dumped text also catches
  // extra keys and 1 against 1.0, which json equality would treat as the same.
  EXPECT_EQ(lines[1].dump(), json({{"time", lines[1]["time"]},
                                   {"kind", "appEvent"},
                                   {"name", "V2_Win_3"},
                                   {"valueToSum", 1},
                                   {"parameters", {{"V2_Win_3", "1"}}}})
                                 .dump());
  EXPECT_TRUE(lines[1].at("valueToSum").is_number_integer()) << "a whole number reads 1, not 1.0";
  EXPECT_EQ(lines[2].at("valueToSum"), 0.5);

  // Two events for three file lines: the activation is written but not passed to these listeners.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].parameters, (std::map<std::string, std::string>{{"V2_Win_3", "1"}}));
  // Trace payloads carry no time, so two runs give the same trace.
  EXPECT_EQ(heard[0].TraceFields().dump(), R"({"service":"analytics-1","name":"V2_Win_3","value":1})");
  EXPECT_EQ(heard[1].TraceFields().dump(), R"({"service":"analytics-1","name":"V2_Ad","value":0.5})");
}

TEST_F(AnalyticsKitsTest, SecondServiceWritesTheNamedParameter) {
  EventAnalytics service(dir.Path());
  std::vector<AnalyticsEvent> heard;
  service.Events().Add([&](const AnalyticsEvent& e) { heard.push_back(e); });

  service.LogEvent("V2_AdReward", "V2_AdReward", "1");
  service.LogEvent("V2_Ad", "V2_Ad", "1");

  const auto file = dir / "analytics-2.jsonl";
  EXPECT_EQ(FileMode(file), 0600u);
  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0].at("time").get<std::string>(), kUtcTime));
  EXPECT_EQ(lines[0].at("name"), "V2_AdReward");
  EXPECT_EQ(lines[0].at("parameterName"), "V2_AdReward");
  EXPECT_EQ(lines[0].at("parameterValue"), "1");
  EXPECT_EQ(lines[1].at("name"), "V2_Ad");

  ASSERT_EQ(heard.size(), 2u);
  // This service carries its value as text, so the trace shows "1" in quotes where the first
  // service shows the number 1.
  EXPECT_EQ(heard[0].TraceFields().dump(), R"({"service":"analytics-2","name":"V2_AdReward","value":"1"})");
  EXPECT_EQ(heard[0].parameters, (std::map<std::string, std::string>{{"V2_AdReward", "1"}}));
}

TEST_F(AnalyticsKitsTest, ExistingFileIsKeptAppendedToAndMadePrivate) {
  const auto file = dir / "analytics-2.jsonl";
  { std::ofstream(file) << R"({"name":"earlier run"})" << '\n'; }
  ::chmod(file.c_str(), 0644);

  EventAnalytics service(dir.Path());
  service.LogEvent("V2_MainScene", "V2_MainScene", "1");

  // The file started with mode 0644. Logging must narrow it to 0600 and still keep the earlier
  // line, so recreating the file would fail the size check below.
  EXPECT_EQ(FileMode(file), 0600u);
  const auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].at("name"), "earlier run");
  EXPECT_EQ(lines[1].at("name"), "V2_MainScene");
}

TEST_F(AnalyticsKitsTest, UnwritableFolderIsLoggedOnceAndEventsStillReachListeners) {
  // A regular file where the folder should be: no one, not even root, can create files in it.
  const auto notAFolder = dir / "occupied";
  { std::ofstream(notAFolder) << "x"; }

  AppAnalytics first(notAFolder);
  EventAnalytics second(notAFolder);
  int heard = 0;
  first.Events().Add([&](const AnalyticsEvent&) { ++heard; });
  second.Events().Add([&](const AnalyticsEvent&) { ++heard; });
  first.Initialise({});

  // Three rounds through two services give six deliveries, but just one warning per file: a failed
  // write is not reported again for each event.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NO_THROW(first.LogAppEvent("V2_StartGame", 1, {{"V2_StartGame", "1"}}));
    EXPECT_NO_THROW(second.LogEvent("V2_StartGame", "V2_StartGame", "1"));
  }
  EXPECT_EQ(heard, 6);
  EXPECT_EQ(WarningsMentioning("analytics-1.jsonl"), 1);
  EXPECT_EQ(WarningsMentioning("analytics-2.jsonl"), 1);
}

TEST_F(AnalyticsKitsTest, NoFolderWritesNothingButStillTellsListeners) {
  // Braces are needed here; with parentheses the line would declare a function instead of an
  // object.
  AppAnalytics service{std::filesystem::path()};
  int heard = 0;
  service.Events().Add([&](const AnalyticsEvent&) { ++heard; });
  // Logged without Initialise: only the activation depends on it.
  service.LogAppEvent("V2_Exit", 1, {{"V2_Exit", "1"}});
  EXPECT_EQ(heard, 1);
  // An empty path means no file is wanted, so unlike an unusable folder it must leave no log line
  // of any level.
  EXPECT_TRUE(Log::Captured().empty());
}

TEST(NumberJson, WholeNumbersBecomeIntegers) {
  struct Case {
    double value;
    const char* dumped;
  };
  // 1e300 is whole but far beyond a 64-bit integer, so it has to stay a floating-point number.
  const Case cases[] = {{1, "1"}, {0, "0"}, {-3, "-3"}, {0.5, "0.5"}, {2.25, "2.25"}, {1e300, "1e+300"}};
  for (const Case& c : cases) EXPECT_EQ(NumberJson(c.value).dump(), c.dumped) << c.value;
}

TEST(PublisherKit, EachCallReachesListenersWithWhatItCarries) {
  PublisherKit kit;
  std::vector<std::string> heard;
  kit.Calls().Add([&](const PublisherKitCall& c) { heard.push_back(c.TraceFields().dump()); });

  kit.GameStarted(0);
  kit.GameFinished(true, 4);
  kit.GameFinished(false, 2);
  kit.InterstitialShowing();
  kit.RewardedShowing();

  // The text comparison fixes the field order too: "win" comes before "level", which a key-sorted
  // JSON object would reverse.
  EXPECT_THAT(heard, testing::ElementsAre(R"({"call":"GameStarted","level":0})",
                                          R"({"call":"GameFinished","win":true,"level":4})",
                                          R"({"call":"GameFinished","win":false,"level":2})",
                                          R"({"call":"InterstitialShowing"})", R"({"call":"RewardedShowing"})"));
}

TEST_F(AnalyticsKitsTest, CurrentKitsAreTheOnesSetUpForTheDataFolder) {
  ServiceKits kits(dir.Path());
  ServiceKits::SetCurrent(&kits);
  ServiceKits::Current().eventAnalytics().LogEvent("V2_FirstOpenGame", "V2_FirstOpenGame", "1");
  // The current set is held by pointer to a local object, so it is reset before that object goes
  // away.
  ServiceKits::SetCurrent(nullptr);
  EXPECT_EQ(ReadLines(dir / "analytics-2.jsonl").size(), 1u);

  // Without a set-up, a set writing no files stands in.
  ServiceKits& fallback = ServiceKits::Current();
  EXPECT_NE(&fallback, &kits);
  fallback.eventAnalytics().LogEvent("V2_FirstOpenGame", "V2_FirstOpenGame", "1");
  // The count is still 1, so the second event did not reach this folder.
  EXPECT_EQ(ReadLines(dir / "analytics-2.jsonl").size(), 1u);
}
