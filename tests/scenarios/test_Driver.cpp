// The bendshot program run end to end with arguments, as a person or CI would run it.

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include <fstream>
#include <iostream>
#include <sstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "driver/HeadlessDriver.h"
#include "RunBendshot.h"
#include "driver/Script.h"
#include "kits/AppAnalytics.h"
#include "engine/Component.h"
#include "system/Log.h"
#include "system/PrefsStore.h"
#include "kits/ServiceKits.h"
#include "engine/World.h"
#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

using scenario::ReadFile;
using scenario::RunBendshot;
using scenario::RunResult;

// The stream is a temporary, so it is flushed and closed by the end of the statement and the file
// is complete before a program is started on it. Binary mode writes the bytes as given, which the
// tests with invalid UTF-8 depend on.
void WriteFile(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The order and the times matter to the trace test: waiting 0.25 s before the first `pref` puts
// that write at frame 15 (0.25 × 60), and deleting Gold later gives the trace a delete entry to
// find.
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

// Help is a success, not a usage error: it must exit with 0 and print to standard output, since a
// search of `r.err` would not count here.
TEST(DriverCommandLine, HelpListsEveryOption) {
  const RunResult r = RunBendshot({"--headless", "--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* option : {"--headless", "--seed", "--data-dir", "--script", "--trace", "--seconds", "--fps",
                             "--verbose", "--help", "--version"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(DriverCommandLine, BadOptionsExitWithUsageCode) {
  TempDir tmp;
  // An existing directory, used below both as a path that cannot be read as a script or written as
  // a trace and as the parent of paths that do not exist.
  const std::string folder = tmp.Path().string();
  // The arguments, and what the message must say (empty: anything).
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--headless", "--no-such-option"}, ""},
      {{"--headless", "--fps", "0"}, ""},
      {{"--headless", "--seconds", "-1"}, "--seconds"},
      {{"--headless", "--seconds", "nan"}, "\"nan\" is not a number"},
      {{"--headless", "--seconds", "inf"}, "\"inf\" is not a number"},
      {{"--headless", "--seconds", "1e18"}, "1e18 is not from 0 to 10000000"},
      {{"--headless", "--level", "2147483647"}, "--level"},
      {{"--headless", "--level", "1000001"}, "--level"},
      {{"--headless", "--level", "-1"}, "--level"},
      {{"--headless", "--level", "99999999999"}, "--level"},
      {{"--headless", "--autoplay", "--skill", "nan"}, "--skill"},
      {{"--headless", "--autoplay", "--skill", "1.5"}, "--skill"},
      {{"--headless", "--seed", "pear"}, ""},
      // A seed wrapped round would not be the seed asked for, and a script could not say it back.
      {{"--headless", "--seed", "-1"}, "--seed: \"-1\" is not a whole number from 0 to 9223372036854775807"},
      {{"--headless", "--seed", "9223372036854775808"}, "--seed"},
      {{"--headless", "--seed", "18446744073709551616"}, "--seed"},
      {{"--headless", "--seed", "+3"}, "--seed"},
      {{"--headless", "--fps"}, ""},
      {{"--headless", "--script", folder}, folder + ":0: is a folder"},
      {{"--headless", "--trace", folder, "--seconds", "0"}, "--trace " + folder + ": is a folder"},
      {{"--headless", "--trace", folder + "/no/such/dir/t.jsonl", "--seconds", "0"}, "cannot write the trace file"},
      {{"--headless", "--screenshot", folder + "/s.png", "--seconds", "1"}, "--screenshot needs a window"},
      {{"--screenshot", folder + "/s.png", "--seconds", "1"}, "--screenshot needs a window"},
  };
  // The loop reads `args[1]` for its failure text, so a new row needs at least two arguments.
  for (const auto& [args, message] : bad) {
    const RunResult r = RunBendshot(args);
    EXPECT_EQ(r.code, 2) << args[1] << " " << args.back();
    // For rows with an empty message this is the real check on the text: something must be said,
    // whatever the wording.
    EXPECT_FALSE(r.err.empty()) << args.back();
    // Searching for an empty string succeeds at position 0, so rows with no expected message pass
    // this check for any output.
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

// The accepting side of the bounds refused above: level 1000000 passes where 1000001 does not, and
// seed 9223372036854775807 passes where the next number up does not.
TEST(DriverCommandLine, TheLargestLevelNumberAndSeedAreAccepted) {
  TempDir tmp;
  // A tenth of a second is enough, because an unacceptable argument would already have ended the
  // run with another exit code.
  const RunResult r = RunBendshot({"--headless", "--data-dir", (tmp / "d").string(), "--level", "1000000", "--seed",
                                   "9223372036854775807", "--seconds", "0.1"});
  EXPECT_EQ(r.code, 0) << r.err;
}

// A script is read whole before the run: one past the size or line bound is refused before
// anything is held for it, and standard input that never ends is not read for ever.
TEST(DriverCommandLine, AScriptPastItsBoundsIsAUsageError) {
  TempDir tmp;
  // A script of nothing but '#' is one long comment, so its size is the only thing that can get it
  // refused.
  const std::string atLimit(driver::kMaxScriptBytes, '#');
  {
    // The bound is inclusive: exactly `kMaxScriptBytes` must be read whole, with nothing cut off.
    std::istringstream in(atLimit);
    EXPECT_EQ(driver::ReadScript(in).size(), driver::kMaxScriptBytes);
  }
  // The added newline makes the file one byte longer than the limit, the smallest script that must
  // be refused.
  WriteFile(tmp / "big.txt", atLimit + "\n");
  const RunResult big =
      RunBendshot({"--headless", "--data-dir", (tmp / "d").string(), "--script", (tmp / "big.txt").string()});
  EXPECT_EQ(big.code, driver::kExitUsage);
  EXPECT_NE(big.err.find("big.txt:0: a script has at most 32 MiB"), std::string::npos) << big.err;

  // One newline fewer than the limit stays within it even if the empty text after the last newline
  // is counted as a line.
  EXPECT_NO_THROW(driver::ParseScript(std::string(driver::kMaxScriptLines - 1, '\n')));
  // Caught by hand instead of with EXPECT_THROW, because the line number and the text of the error
  // are checked too.
  try {
    // With `kMaxScriptLines` newlines in front, the command falls on line `kMaxScriptLines + 1`,
    // which is 1000001 and the line the error must name.
    driver::ParseScript(std::string(driver::kMaxScriptLines, '\n') + "wait 1\n");
    ADD_FAILURE() << "a script one line too long was read";
  } catch (const driver::ScriptError& e) {
    EXPECT_EQ(e.line, driver::kMaxScriptLines + 1);
    EXPECT_NE(std::string(e.what()).find("at most 1000000 lines"), std::string::npos) << e.what();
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
    // Each run gets its own data folder. With a shared one, the second run would start from the
    // preferences the first had left, and the traces could differ for that reason alone.
    const auto data = tmp / ("data" + std::to_string(i));
    const auto trace = tmp / ("trace" + std::to_string(i) + ".jsonl");
    const RunResult r = RunBendshot({"--headless", "--seed", "7", "--data-dir", data.string(), "--script",
                                     (tmp / "script.txt").string(), "--trace", trace.string()});
    // Stops here on a failed run, since two traces cut short by the same error could still be
    // equal.
    ASSERT_EQ(r.code, 0) << r.err;
    traces[i] = ReadFile(trace);
  }
  // Compared as raw bytes, so key order and number formatting must repeat as well as the events.
  // The searches below then show that the equal traces are not simply empty.
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_NE(traces[0].find(R"({"frame":0,"t":0.0,"kind":"scene","name":"Entry"})"), std::string::npos);
  // The script's first wait is 0.25 s, which at 60 frames a second ends on frame 15; both the
  // frame number and the time are checked.
  EXPECT_NE(traces[0].find(R"({"frame":15,"t":0.25,"kind":"pref","op":"set_int","key":"Gold","value":150})"),
            std::string::npos)
      << traces[0];
  EXPECT_NE(traces[0].find(R"("op":"delete","key":"Gold")"), std::string::npos);
}

// The steps build on each other in one data folder: a run creates the store, the test reads it
// back, overwrites it with junk, then runs the same script again.
TEST(DriverStore, FileIsPrivateKeepsValuesAndSurvivesDamage) {
  TempDir tmp;
  const auto data = tmp / "data";
  WriteFile(tmp / "set.txt", "pref int CurrentLevel 4\n");
  ASSERT_EQ(RunBendshot({"--headless", "--data-dir", data.string(), "--script", (tmp / "set.txt").string()}).code, 0);
  struct stat st {};
  ASSERT_EQ(stat((data / "prefs.sqlite3").c_str(), &st), 0);
  // The mask drops the file type bits of `st_mode`, leaving the permissions: read and write for
  // the owner, nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The value is kept for the next run.
  {
    // The inner scope closes this store before the file is overwritten below, so no open handle is
    // left on it. The default of -1 tells a missing key from the stored 4.
    auto store = engine::PrefsStore::Open(data);
    EXPECT_EQ(store->GetInt("CurrentLevel", -1), 4);
  }

  // Damage the file: the run goes on with a fresh store and the old file is kept aside.
  WriteFile(data / "prefs.sqlite3", std::string(4096, 'x'));
  const auto trace = tmp / "trace.jsonl";
  const RunResult r = RunBendshot(
      {"--headless", "--data-dir", data.string(), "--script", (tmp / "set.txt").string(), "--trace", trace.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  // The name given to the old file has a suffix the test does not know, so the folder is searched
  // for the prefix.
  bool movedAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(data))
    movedAside |= entry.path().filename().string().starts_with("prefs.sqlite3.damaged-");
  EXPECT_TRUE(movedAside);
  // The fresh store must be usable as well as present: the script's write is traced in the second
  // run too.
  EXPECT_NE(ReadFile(trace).find(R"("key":"CurrentLevel","value":4)"), std::string::npos);
}

TEST(DriverScript, RuntimeFailuresExitWithCodeThreeAndAreTraced) {
  TempDir tmp;
  // These scripts are well formed and fail only when they are run, which is why the exit code is 3
  // and not the 2 of a usage error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"press NoSuchButton\n", "no button named \"NoSuchButton\""},
      {"until scene Main 0.5\n", "condition not met"},
      {"until log never-logged 1\n", "condition not met"},
  };
  for (const auto& [script, message] : cases) {
    WriteFile(tmp / "s.txt", "frames 1\n" + script);
    const auto trace = tmp / "t.jsonl";
    const RunResult r = RunBendshot({"--headless", "--data-dir", (tmp / "d").string(), "--script",
                                     (tmp / "s.txt").string(), "--trace", trace.string()});
    EXPECT_EQ(r.code, 3) << script;
    EXPECT_NE(r.err.find("s.txt:2: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    // The same failure must be in the trace with its line number, so that the trace alone shows
    // where the script stopped.
    EXPECT_NE(ReadFile(trace).find(R"("kind":"error","line":2)"), std::string::npos);
  }
}

TEST(DriverTrace, BytesThatAreNotUtf8AreEscapedInTheTraceAndTheMessages) {
  TempDir tmp;
  // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte sequence that '(' cannot complete. The
  // second line presses a button that does not exist, so its odd name is quoted in an error
  // message.
  WriteFile(tmp / "s.txt", "pref string PlayerName Guest\xFF\xC3(\npress No\x01\xFE\n");
  const auto trace = tmp / "t.jsonl";
  const RunResult r = RunBendshot({"--headless", "--data-dir", (tmp / "d").string(), "--script",
                                   (tmp / "s.txt").string(), "--trace", trace.string()});
  EXPECT_EQ(r.code, 3);
  // Both the control byte 0x01 and the invalid byte 0xFE must appear as four printable characters
  // each, a backslash, an x and two hex digits.
  EXPECT_NE(r.err.find("s.txt:2: no button named \"No\\x01\\xFE\""), std::string::npos) << r.err;
  std::istringstream lines(ReadFile(trace));
  bool stored = false;
  for (std::string line; std::getline(lines, line);) {
    // Every line is strict JSON: a byte that is not UTF-8 would make the parser throw.
    const auto j = nlohmann::json::parse(line);
    // The key is compared first on purpose: `value` throws when the stored type differs from the
    // default's, and other entries may hold a number under "value". The doubled backslashes stand
    // for single ones in the parsed text.
    stored |= j.value("key", "") == "PlayerName" && j.value("value", "") == "Guest\\xFF\\xC3(";
  }
  EXPECT_TRUE(stored) << ReadFile(trace);
}

// A NUL in a stored value is carried whole into the messages about it, escaped: cut at the NUL,
// "1\0abc" read as a damaged "1".
TEST(DriverTrace, ANulInAStoredValueIsEscapedNotCutShort) {
  TempDir tmp;
  WriteFile(tmp / "s.txt", "save string Gold \"1\\u0000abc\"\nuntil log Gold 20\n");
  const auto trace = tmp / "t.jsonl";
  const RunResult r = RunBendshot({"--headless", "--data-dir", (tmp / "d").string(), "--script",
                                   (tmp / "s.txt").string(), "--trace", trace.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  std::istringstream lines(ReadFile(trace));
  std::vector<std::string> aboutGold;
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    // The kind is tested before "text" is read, because `at` throws on a missing key and entries
    // of other kinds need not have a text.
    if (j.at("kind") == "log" && j.at("text").get<std::string>().find("Gold") != std::string::npos)
      aboutGold.push_back(j.at("text"));
  }
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(aboutGold.empty()) << ReadFile(trace);
  // Every line is whole, and the one that quotes the stored text carries it escaped.
  for (const std::string& text : aboutGold) EXPECT_EQ(text.find('\0'), std::string::npos) << text;
  // One message is enough here: others may mention Gold without quoting its value.
  EXPECT_TRUE(std::any_of(aboutGold.begin(), aboutGold.end(), [](const std::string& text) {
    return text.find("\"1\\x00abc\"") != std::string::npos;
  })) << ReadFile(trace);
}

TEST(DriverScript, UntilSceneSucceedsAndSecondsStopsTheRun) {
  TempDir tmp;
  // The first command is met at once, then the wait of 100 s is far longer than the 2 s the run is
  // given, so the `pref` after it is not reached.
  WriteFile(tmp / "s.txt", "until scene Entry 1\nwait 100\npref int Done 1\n");
  const auto trace = tmp / "t.jsonl";
  const RunResult r = RunBendshot({"--headless", "--data-dir", (tmp / "d").string(), "--script",
                                   (tmp / "s.txt").string(), "--seconds", "2", "--trace", trace.string()});
  // Running out of `--seconds` in the middle of a script is a normal end, unlike an `until` that
  // runs out of its own time.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFile(trace).find("Done"), std::string::npos) << "the run must stop at 2 s, inside the wait";
  // The store on disk is checked as well as the trace, to show that the write was not made rather
  // than just not traced.
  auto store = engine::PrefsStore::Open(tmp / "d");
  EXPECT_FALSE(store->HasKey("Done"));
}

namespace {

// Logs two lines and sends two analytics events in one frame, its second.
class TwoAtOnce : public engine::Component {
 protected:
  void Update() override {
    // Everything is sent on a single frame. If it were repeated on each frame, a second wait for
    // the same text would find a new entry, and the cases that expect a timeout would pass their
    // wait instead.
    if (world().time().frameCount != 2) return;
    engine::Log::Info("first line");
    engine::Log::Info("second line");
    auto& analytics = engine::ServiceKits::Current().appAnalytics();
    analytics.LogAppEvent("FirstEvent", 1, {});
    analytics.LogAppEvent("SecondEvent", 1, {});
  }
};

// The run's exit code: a scene of a TwoAtOnce under `script`.
int RunTwoAtOnce(const std::string& script) {
  // Plays inside the test process with the preferences in memory, so no case can leave anything
  // behind for the next one.
  driver::DriverOptions options;
  options.inMemoryStore = true;
  options.registerScenes = [](engine::World& w) {
    w.RegisterScene("Entry", [](engine::World& world) { world.CreateObject("Both")->AddComponent<TwoAtOnce>(); });
  };
  options.script = driver::ParseScript(script);
  // The options are moved into the driver, so they must be complete by this line and are not to be
  // read afterwards.
  driver::HeadlessDriver game(std::move(options));
  return game.Run();
}

}  // namespace

// A wait uses up what it matched and what came before it, never what came after it in the
// same frame.
TEST(DriverScript, UntilLogAndUntilEventLeaveLaterEntriesOfTheSameFrame) {
  // Each wait moves a position forward through the entries of its kind. `until log second` moves
  // it past both lines, so a following `until log first` finds nothing and fails after 0.5 s;
  // `until event SecondEvent` still succeeds, because events have a position of their own.
  const std::pair<const char*, int> cases[] = {
      {"until log first 1\nuntil log second 1\n", driver::kExitOk},
      {"until event FirstEvent 1\nuntil event SecondEvent 1\n", driver::kExitOk},
      {"until log first 1\nuntil log first 0.5\n", driver::kExitScriptFailed},   // used up
      {"until log second 1\nuntil log first 0.5\n", driver::kExitScriptFailed},  // came before the match
      {"until event SecondEvent 1\nuntil event FirstEvent 0.5\n", driver::kExitScriptFailed},
      {"until log second 1\nuntil event SecondEvent 0.5\n", driver::kExitOk},  // each kind has its own
  };
  for (const auto& [script, code] : cases) EXPECT_EQ(RunTwoAtOnce(script), code) << script;
}

namespace {

// bendshot run with its standard error (the file descriptor the log writes to) caught in a file.
std::string StderrOf(const std::vector<std::string>& args, const std::filesystem::path& file) {
  // Text still buffered from earlier tests is written out now; otherwise it would end up in the
  // file and be counted as the program's.
  std::fflush(stderr);
  // Keeps a second descriptor to the real standard error, the only way back to it once descriptor
  // 2 has been replaced.
  const int saved = ::dup(2);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  ::dup2(fd, 2);
  ::close(fd);
  const RunResult r = RunBendshot(args);
  // Flushed before descriptor 2 is put back, so that what is still buffered goes to the file and
  // not to the terminal.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_EQ(r.code, 0) << r.err;
  // Joins what reached the descriptor with what `RunBendshot` collected itself, so a caller can
  // count lines without knowing which way they came.
  return ReadFile(file) + r.err;
}

// Counts whole recipes in plain or JSON text. `Level12 = 3/4` counts when followed by a newline,
// as in the log file, or by a quote, as in a trace entry; text cut off in between does not.
std::ptrdiff_t RecipeLines(const std::string& text) {
  // A plain line ends with its newline, a trace line's text with its quote.
  static const std::regex recipe("Level[0-9]+ = [0-9/]+(\n|\")");
  // A default-constructed `sregex_iterator` is the end marker, so the distance between the two is
  // the number of matches.
  return std::distance(std::sregex_iterator(text.begin(), text.end(), recipe), std::sregex_iterator());
}

}  // namespace

// A first start logs the thousand generated levels' recipes: into the log file and the trace,
// not onto a person's terminal unless asked.
TEST(DriverLog, InfoLinesStayOffStandardErrorUnlessVerbose) {
  TempDir tmp;
  const auto trace = tmp / "t.jsonl";
  const std::vector<std::string> run = {"--headless", "--data-dir", (tmp / "d").string(), "--level", "0", "--seconds",
                                        "0.1",        "--trace",    trace.string()};
  // The data folder does not exist yet, which makes this the first start the recipes are logged
  // on.
  const std::string quiet = StderrOf(run, tmp / "err.txt");
  // The excerpt keeps a failure readable, since the whole output could be a thousand lines long.
  EXPECT_EQ(RecipeLines(quiet), 0) << quiet.substr(0, 2000);
  EXPECT_EQ(RecipeLines(ReadFile(tmp / "d" / "bendshot.log")), 1000);
  EXPECT_EQ(RecipeLines(ReadFile(trace)), 1000);

  // Warnings still show: a damaged store on the next start says so.
  std::ofstream(tmp / "d" / "prefs.sqlite3", std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
  // The same arguments and folder again, now with a store full of junk: the warning must come
  // through while the info lines stay away.
  const std::string warned = StderrOf(run, tmp / "err2.txt");
  EXPECT_NE(warned.find("warning: preference store"), std::string::npos) << warned.substr(0, 2000);
  EXPECT_EQ(RecipeLines(warned), 0);

  std::vector<std::string> verbose = run;
  verbose.push_back("--verbose");
  // Removing the folder makes the next run a first start again; the recipes are expected then.
  std::filesystem::remove_all(tmp / "d");
  // Exactly 1000, so each recipe is shown once: `StderrOf` adds two outputs together, and lines
  // that came by both ways would count twice.
  EXPECT_EQ(RecipeLines(StderrOf(verbose, tmp / "err3.txt")), 1000);
}

// One script that must be refused: `line` counts from 1, and `message` need only be part of the
// error's text, so the wording around it can change freely.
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
      // Numbers out of any sane range: finite, times at most 10^7 s, pixels within 10^6.
      {"wait 1e18\n", 1, "SECONDS must be at most 10000000 s"},
      {"wait nan\n", 1, "SECONDS must be a number, not \"nan\""},
      {"wait inf\n", 1, "must be a number"},
      {"wait 1e400\n", 1, "must be a number"},
      {"frames 2000000000\n", 1, "N must be at most 1000000000"},
      {"touch down 1e7 0\n", 1, "X must be at most 1000000 pixels"},
      {"touch move 0 -2e6\n", 1, "Y must be at least -1000000 pixels"},
      {"drag -1e9 1\n", 1, "DX must be at least -1000000 pixels"},
      {"drag 10 1e8\n", 1, "SECONDS must be at most"},
      {"until scene Main 1e8\n", 1, "SECONDS must be at most"},
      {"until log Loaded 1e99\n", 1, "SECONDS must be at most"},
      {"until log Loaded nan\n", 1, "SECONDS must be a number"},
      {"until log Loaded 1e999\n", 1, "SECONDS must be a number"},
      // What the script holds is quoted with its unprintable bytes escaped.
      {"jump\x1B[2J\n", 1, "unknown command \"jump\\x1B[2J\""},
      {"key \xFF\n", 1, "unknown key \"\\xFF\""},
      {"type\n", 1, "usage: type TEXT"},
      {"type \"open\n", 1, "must end with"},
      {"dt 0\n", 1, "above 0"},
      {"dt 0.016 two\n", 1, "FRAMES must be a whole number"},
      {"seed 2\nwait 1\nseed 3\n", 3, "before every other command"},
      {"wait 1\nsave int Gold 5\n", 2, "before every other command"},
      {"save string Name two words\n", 1, "usage: save"},
      {"save string Name plain\n", 1, "one JSON string"},
      {"save push maybe\n", 1, "allow or deny"},
      // The bounds of the command line hold for a script's own lines too.
      {"dt 0.016 2000000000\n", 1, "FRAMES must be at most 1000000000"},
      {"level 1000001\n", 1, "N must be at most 1000000, as for --level"},
      {"level 2147483648\n", 1, "N must be at most 1000000"},
      {"seed -1\n", 1, "N must not be negative"},
      {"seed 18446744073709551616\n", 1, "N must be a whole number"},
  };
  for (const auto& c : cases) {
    try {
      driver::ParseScript(c.script);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // one run reports all the rows that are wrong.
      ADD_FAILURE() << "no error for: " << c.script;
    } catch (const driver::ScriptError& e) {
      EXPECT_EQ(e.line, c.line) << c.script;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.script << " gave: " << e.what();
    }
  }
}

TEST(ScriptParser, ABomIsSkippedAndTheLargestValuesAreAccepted) {
  // The three bytes in front are the UTF-8 byte order mark. The numbers after it sit exactly on
  // their bounds, where the table above goes past them.
  const auto commands = driver::ParseScript(
      "\xEF\xBB\xBFwait 10000000\ntouch down -1000000 1000000\nframes 1000000000\nuntil log a b 0\n"
      "dt 0.5 1000000000\n");
  // The commands are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands[4].count, 1'000'000'000);
  // A script of its own, because `seed` and `level` are accepted only before other commands.
  const auto start = driver::ParseScript("seed 9223372036854775807\nlevel 1000000\n");
  // The bound is the largest signed 64-bit value, the same as for `--seed`, so a seed given on the
  // command line can also be written in a script.
  EXPECT_EQ(start[0].count, INT64_MAX);
  EXPECT_EQ(start[1].count, 1'000'000);
  EXPECT_EQ(commands[0].kind, driver::CommandKind::Wait);
  EXPECT_DOUBLE_EQ(commands[0].number, 1e7);
  EXPECT_DOUBLE_EQ(commands[1].x, -1e6);
  EXPECT_EQ(commands[2].count, 1'000'000'000);
  // A number at the end of `until log` is the time limit and the words before it are the text: `a
  // b 0` gives the text "a b" and a limit of 0 s.
  EXPECT_EQ(commands[3].text, "a b");
  EXPECT_DOUBLE_EQ(commands[3].number, 0);
  // A mark anywhere else is no command.
  EXPECT_THROW(driver::ParseScript("wait 1\n\xEF\xBB\xBFwait 1\n"), driver::ScriptError);
}

TEST(ScriptParser, TypeTakesTheRestOfTheLineAndQuotesKeepOuterSpaces) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"type qwertyui", "qwertyui"},
      {"type two  words", "two  words"},
      {"type \"code \"", "code "},
      {"type \" \"", " "},
      {"type \"say \\\"hi\\\" \\\\ bye\"", "say \"hi\" \\ bye"},
  };
  for (const auto& [line, typed] : cases) {
    const auto commands = driver::ParseScript(line + "\n");
    ASSERT_EQ(commands.size(), 1u) << line;
    EXPECT_EQ(commands[0].kind, driver::CommandKind::Type) << line;
    EXPECT_EQ(commands[0].text, typed) << line;
  }
}

// Every command the play scripts use, with every field it sets; the fields it does not set stay
// zero or empty. The lines are numbered as in the file, comments and blank lines counted.
TEST(ScriptParser, ReadsEveryCommandWithItsArguments) {
  using K = driver::CommandKind;
  // The defaults mirror an untouched command, so a row names only the fields its line sets.
  // Designated initialisers must follow the order of the members, so moving a member here means
  // reordering the rows.
  struct Case {
    const char* line;
    K kind;
    double number = 0;
    // Also carries two-way answers: on and allow are 1, off and deny are 0.
    long long count = 0;
    double x = 0, y = 0;
    const char* key = "";
    const char* text = "";
  };
  // The `until log` rows show how text and time are told apart: in `Sound Played 5` the last word
  // is a number and becomes the limit, while in `Level 3 started` the 3 is not last, so it stays
  // in the text and the default limit applies.
  const Case cases[] = {
      {.line = "wait 1.5", .kind = K::Wait, .number = 1.5},
      {.line = "frames 3 # trailing comment", .kind = K::Frames, .count = 3},
      {.line = "touch down 1 2", .kind = K::TouchDown, .x = 1, .y = 2},
      {.line = "touch move -3 4", .kind = K::TouchMove, .x = -3, .y = 4},
      {.line = "touch up", .kind = K::TouchUp},
      {.line = "touch cancel", .kind = K::TouchCancel},
      {.line = "drag -250 0.4", .kind = K::Drag, .number = 0.4, .x = -250},
      {.line = "press StartButton", .kind = K::Press, .text = "StartButton"},
      {.line = "type two words", .kind = K::Type, .text = "two words"},
      {.line = "key back", .kind = K::Key, .text = "back"},
      {.line = "key down space", .kind = K::KeyDown, .text = "space"},
      {.line = "key up space", .kind = K::KeyUp, .text = "space"},
      {.line = "pref int CurrentLevel 3", .kind = K::PrefInt, .count = 3, .key = "CurrentLevel"},
      {.line = "pref int Gold -7", .kind = K::PrefInt, .count = -7, .key = "Gold"},
      {.line = "pref string Name two words", .kind = K::PrefString, .key = "Name", .text = "two words"},
      {.line = "pref delete Name", .kind = K::PrefDelete, .key = "Name"},
      {.line = "pref clear", .kind = K::PrefClear},
      {.line = "until scene Main", .kind = K::UntilScene, .number = driver::kDefaultUntilSeconds, .text = "Main"},
      {.line = "until scene Game 2.5", .kind = K::UntilScene, .number = 2.5, .text = "Game"},
      {.line = "until shown StorePanel",
       .kind = K::UntilShown,
       .number = driver::kDefaultUntilSeconds,
       .text = "StorePanel"},
      {.line = "until log Sound Played 5", .kind = K::UntilLog, .number = 5, .text = "Sound Played"},
      {.line = "until log Level 3 started",
       .kind = K::UntilLog,
       .number = driver::kDefaultUntilSeconds,
       .text = "Level 3 started"},
      {.line = "until event level_start 9", .kind = K::UntilEvent, .number = 9, .text = "level_start"},
      {.line = "screen 540 960", .kind = K::Screen, .x = 540, .y = 960},
      {.line = "ad fill on", .kind = K::AdFill, .count = 1},
      {.line = "ad fill off", .kind = K::AdFill, .count = 0},
      {.line = "ad close", .kind = K::AdClose},
      {.line = "ad finish", .kind = K::AdFinish},
      {.line = "push allow", .kind = K::PushAnswer, .count = 1},
      {.line = "push deny", .kind = K::PushAnswer, .count = 0},
      {.line = "dt 0.02 3", .kind = K::Step, .number = 0.02, .count = 3},
      {.line = "quit", .kind = K::Quit},
  };
  std::string script = "# a comment line\n\n";
  const int firstLine = 3;
  for (const Case& c : cases) script += std::string(c.line) + "\n";
  const auto commands = driver::ParseScript(script);
  // The loop below uses one index for both lists, so they must have the same length before it
  // starts.
  ASSERT_EQ(commands.size(), std::size(cases));
  // Puts all the fields in one tuple, so a value set in the wrong field fails as surely as a wrong
  // value. The kind is cast to an integer so that a mismatch prints as a number.
  auto fields = [](const driver::Command& c) {
    return std::make_tuple(c.line, static_cast<int>(c.kind), c.number, c.count, c.x, c.y, c.key, c.text);
  };
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const Case& c = cases[i];
    // Starts from a default command and sets every compared field, so the zero and empty defaults
    // of the row are checked too.
    driver::Command expected;
    expected.line = firstLine + static_cast<int>(i);
    expected.kind = c.kind;
    expected.number = c.number;
    expected.count = c.count;
    expected.x = c.x;
    expected.y = c.y;
    expected.key = c.key;
    expected.text = c.text;
    EXPECT_EQ(fields(commands[i]), fields(expected)) << c.line;
  }
}

// What a recording writes: its set-up at the top, held keys and per-frame times.
TEST(ScriptParser, ReadsARecordingsSetUpKeysAndFrameTimes) {
  // The saved text is written with JSON escapes so that it stays one word on one line: a plain
  // space would split it, a plain '#' would start a comment and a real line break would end the
  // command.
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
  // Compared exactly, not within a tolerance: a replayed frame must last precisely as long as the
  // one recorded.
  EXPECT_EQ(commands[6].number, 0.016712);
  // `dt` without a frame count stands for a single frame.
  EXPECT_EQ(commands[6].count, 1);
  EXPECT_EQ(commands[7].kind, K::KeyUp);
  EXPECT_EQ(commands[8].count, 12);
  driver::DriverOptions options;
  options.script = commands;
  // Parsing only lists the set-up commands. This call carries them over into the options, so the
  // script must be in place first; the seed and the level are read back from there.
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
  // Three frames of 0.02 s, one of 0.1 s and two ordinary ones make 6 frames.
  options.script = driver::ParseScript("dt 0.02 3\ndt 0.1\nframes 2\n");
  driver::HeadlessDriver game(std::move(options));
  ASSERT_EQ(game.Run(), driver::kExitOk);
  EXPECT_EQ(game.world().time().frameCount, 6);
  // The sum is 0.06 + 0.1 + 2/60, about 0.193 s. The last term shows that `frames` uses the fixed
  // step of 1/60 s again and does not keep the 0.1 s of the last `dt`.
  EXPECT_DOUBLE_EQ(game.world().time().time, 0.02 * 3 + 0.1 + 2.0 / 60);
}
