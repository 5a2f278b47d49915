/*
 * Checks that a line given to Log reaches its four sinks: the capture buffer, the listeners,
 * standard error and a file. Each sink can be switched, opened or removed on its own, and the
 * tests check that doing so leaves the others working. Captured and heard lines are bare text,
 * standard error adds the level, and the file adds a UTC time before that. Log is static and
 * shared by the whole process, so the fixture sets it to a known state before and after each test.
 */
#include "system/Log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

using engine::Log;
using engine::LogLevel;
using engine::LogLine;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// Standard error is off during a test, so expected warnings do not clutter the output. TearDown
// also turns capture back on and closes the file, since a test that stops at a failed ASSERT skips
// its own clean-up.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetStderr(false);
    Log::SetCapture(true);
    Log::ClearCapture();
  }
  void TearDown() override {
    Log::CloseFile();
    Log::SetStderr(true);
    Log::SetCapture(true);
    Log::ClearCapture();
  }
};

// Returns the lines without their newlines; a file that cannot be opened gives an empty list,
// which the callers' size checks catch.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(LogTest, CaptureKeepsLevelAndPlainTextInOrder) {
  Log::Info("one");
  Log::Warning("two");
  Log::Error("three");
  Log::Write(LogLevel::Warning, "four");
  const std::vector<LogLine> lines = Log::Captured();
  ASSERT_EQ(lines.size(), 4u);
  const LogLevel levels[] = {LogLevel::Info, LogLevel::Warning, LogLevel::Error, LogLevel::Warning};
  const char* texts[] = {"one", "two", "three", "four"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].level, levels[i]) << i;
    EXPECT_EQ(lines[i].text, texts[i]) << i;  // no prefix, no time: traces must match between runs
  }
  Log::ClearCapture();
  EXPECT_TRUE(Log::Captured().empty());
}

TEST_F(LogTest, CaptureKeepsOnlyTheMostRecentLines) {
  const std::size_t total = Log::kCaptureLimit + 5;
  for (std::size_t i = 0; i < total; ++i) Log::Info("line " + std::to_string(i));
  const auto lines = Log::Captured();
  ASSERT_EQ(lines.size(), Log::kCaptureLimit);
  EXPECT_EQ(lines.front().text, "line 5");
  EXPECT_EQ(lines.back().text, "line " + std::to_string(total - 1));
}

TEST_F(LogTest, CaptureCanBeSwitchedOff) {
  Log::SetCapture(false);
  Log::Warning("not kept");
  Log::SetCapture(true);
  Log::Warning("kept");
  const auto lines = Log::Captured();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "kept");
}

TEST_F(LogTest, ListenersSeeEveryLineUntilRemoved) {
  std::vector<std::pair<LogLevel, std::string>> seen;
  // The listener refers to a local of this test, so it must be removed before the test ends.
  const auto token = Log::Listeners().Add([&](const LogLine& line) { seen.emplace_back(line.level, line.text); });
  Log::Error("bad");
  Log::Info("fine");
  Log::Listeners().Remove(token);
  Log::Info("after");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(LogLevel::Error, std::string("bad")));
  EXPECT_EQ(seen[1], std::make_pair(LogLevel::Info, std::string("fine")));
}

TEST_F(LogTest, ListenerMayLogInTurn) {
  bool inside = false;
  const auto token = Log::Listeners().Add([&](const LogLine& line) {
    // The listener also hears the line it logs itself. This check returns from that nested call,
    // so the listener does not go on calling itself.
    if (inside || line.text != "outer") return;
    inside = true;
    Log::Info("from listener");  // must not deadlock on the sinks' lock
    inside = false;
  });
  Log::Info("outer");
  Log::Listeners().Remove(token);
  const auto lines = Log::Captured();
  ASSERT_EQ(lines.size(), 2u);
  // The outer line comes first: it is captured before the listeners run.
  EXPECT_EQ(lines[1].text, "from listener");
}

TEST_F(LogTest, StderrGetsOnePlainLinePerMessageAndCanBeSilenced) {
  Log::SetStderr(true);
  ::testing::internal::CaptureStderr();
  Log::Info("hello");
  Log::Warning("careful");
  Log::Error("broken");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "info: hello\nwarning: careful\nerror: broken\n");

  Log::SetStderrLevel(LogLevel::Warning);
  ::testing::internal::CaptureStderr();
  Log::ClearCapture();
  std::vector<bool> shown;
  const auto token = Log::Listeners().Add([&](const LogLine& line) { shown.push_back(line.onStderr); });
  Log::Info("chatter");
  Log::Warning("careful");
  Log::Listeners().Remove(token);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "warning: careful\n");
  EXPECT_EQ(Log::Captured().size(), 2u) << "the threshold is for standard error only";
  // onStderr is decided for each line by its level, so the info line is heard with false and the
  // warning with true.
  EXPECT_EQ(shown, (std::vector<bool>{false, true})) << "listeners know which lines a person saw";
  // Neither SetUp nor TearDown touches this level, so it is put back here for the tests that
  // follow.
  Log::SetStderrLevel(LogLevel::Info);

  Log::SetStderr(false);
  ::testing::internal::CaptureStderr();
  Log::Warning("quiet");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, FileAppendsWithUtcTimestamps) {
  // A zone far from UTC shows a local-time stamp posing as UTC.
  ScopedEnv tz("TZ", "Asia/Tokyo");
  // ScopedEnv changes the environment; tzset makes the C library take up the new zone.
  tzset();
  TempDir dir;
  const auto file = dir / "game.log";
  std::ofstream(file) << "earlier run\n";

  ASSERT_TRUE(Log::OpenFile(file));
  Log::Warning("first");
  Log::CloseFile();
  // Written between CloseFile and the next OpenFile, so it must be missing from the file; the
  // count of three lines below depends on that.
  Log::Info("not in the file");
  ASSERT_TRUE(Log::OpenFile(file));
  Log::Error("second");
  Log::CloseFile();

  const auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "earlier run");
  const std::regex form(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)Z (.*))");
  const char* rest[] = {"warning: first", "error: second"};
  for (int i = 0; i < 2; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i + 1], m, form)) << lines[i + 1];
    EXPECT_EQ(m[7], rest[i]);
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    tm.tm_year = std::stoi(m[1]) - 1900;
    tm.tm_mon = std::stoi(m[2]) - 1;
    tm.tm_mday = std::stoi(m[3]);
    tm.tm_hour = std::stoi(m[4]);
    tm.tm_min = std::stoi(m[5]);
    tm.tm_sec = std::stoi(m[6]);
    // timegm reads the fields as UTC. Tokyo is nine hours ahead, so a local stamp would be 32400
    // seconds off, far outside the 120 allowed for a slow run.
    EXPECT_LE(std::abs(static_cast<long>(timegm(&tm) - std::time(nullptr))), 120L) << lines[i + 1];
  }
}

TEST_F(LogTest, UnopenableFileIsReportedAndLeavesTheOtherSinksWorking) {
  TempDir dir;
  std::ofstream(dir / "afile") << "x";
  // A path below a regular file cannot be opened by anyone, root included, so the failure does not
  // depend on who runs the test.
  EXPECT_FALSE(Log::OpenFile(dir / "afile" / "game.log"));
  const auto lines = Log::Captured();
  // The one captured line is the warning from OpenFile itself, which names the file.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Warning);
  EXPECT_NE(lines[0].text.find("game.log"), std::string::npos);
  Log::Info("still here");
  EXPECT_EQ(Log::Captured().back().text, "still here");
}

}  // namespace

// Stored text may hold any byte: every sink gets the whole line, readable, with the odd bytes
// named. A NUL would end the line early for whatever reads it as a C string.
TEST_F(LogTest, BytesThatAreNotUtf8AndNulReachEverySinkEscaped) {
  using namespace std::string_literals;
  // Valid UTF-8 such as the é in café stays as it is; other bytes become \x and two hex digits.
  // The s suffix makes a std::string of the full literal, where a plain C string would end at the
  // first NUL.
  const struct {
    std::string raw, escaped;
  } cases[] = {
      {"stored \"\xFF\xFE\" for caf\xC3\xA9", "stored \"\\xFF\\xFE\" for caf\xC3\xA9"},
      {"Gold \"1\0abc\" kept"s, "Gold \"1\\x00abc\" kept"},
      {"\0\0"s, "\\x00\\x00"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto file = dir / "game.log";
    ASSERT_TRUE(Log::OpenFile(file));
    // Cleared after OpenFile, so the count below covers the line under test alone.
    Log::ClearCapture();
    std::vector<std::string> heard;
    const auto token = Log::Listeners().Add([&](const LogLine& line) { heard.push_back(line.text); });
    Log::SetStderr(true);
    ::testing::internal::CaptureStderr();
    Log::Warning(c.raw);
    const std::string err = ::testing::internal::GetCapturedStderr();
    Log::SetStderr(false);
    Log::Listeners().Remove(token);
    // Closed before the file is read back, so the line has been written out by then.
    Log::CloseFile();

    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_EQ(Log::Captured()[0].text, c.escaped);
    EXPECT_EQ(heard, std::vector<std::string>{c.escaped});
    EXPECT_EQ(err, "warning: " + c.escaped + "\n");
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 1u);
    // Just the end is compared, because the line starts with a time that differs from run to run.
    EXPECT_TRUE(lines[0].ends_with("warning: " + c.escaped)) << lines[0];
  }
}
