// The game killed with SIGKILL at seeded random moments, as a crash, a power button or the OOM
// killer would: after each kill the store opens, passes SQLite's integrity check, and holds
// every write the child had reported (a trace line is only written once its write is saved).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "RunBendshot.h"
#include "content/OfferScreens.h"
#include "support/TempDir.h"
#include "rewards/VandrelRewardModel.h"

using nlohmann::json;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr int kWrites = 200;  // script writes of one child, each its own commit

// What a killed child left: the complete trace lines it wrote, and how it ended.
struct Killed {
  std::vector<json> lines;
  bool bySignal = false;
};

// Runs the game with `args` in a child and kills it once `due` says so, given the trace so far;
// a child that ends first ends by itself.
Killed RunAndKill(const std::vector<std::string>& args, const fs::path& trace,
                  const std::function<bool(const std::string& traceSoFar)>& due, std::chrono::microseconds extra) {
  const pid_t child = fork();
  if (child == 0) _exit(scenario::RunBendshot(args).code);
  std::string text;
  int fd = -1;
  int status = 0;
  bool ended = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ended && std::chrono::steady_clock::now() < giveUp) {
    if (fd < 0) fd = ::open(trace.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[1 << 16];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    if (due(text)) break;
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  if (!ended) {
    std::this_thread::sleep_for(extra);
    ::kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  if (fd >= 0) ::close(fd);
  Killed k;
  k.bySignal = WIFSIGNALED(status);
  // The whole file, now that nobody writes it; a line cut by the kill has no newline.
  text = scenario::ReadFile(trace);
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    k.lines.push_back(json::parse(text.substr(start, nl - start)));
  return k;
}

using Row = std::variant<long long, std::string>;

// The store as the next run of the game finds it: opened (which recovers the -wal), checked,
// and read raw.
std::map<std::string, Row> CheckedRows(const fs::path& file) {
  std::map<std::string, Row> rows;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok");
  sqlite3_finalize(stmt);
  // No table yet is fine: the child was killed before its first write.
  if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      if (sqlite3_column_type(stmt, 1) == SQLITE_INTEGER)
        rows[key] = static_cast<long long>(sqlite3_column_int64(stmt, 1));
      else
        rows[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

std::optional<Row> Reported(const json& line) {
  if (line.at("kind") != "pref" || !line.contains("value")) return std::nullopt;
  if (line.at("value").is_number_integer()) return line.at("value").get<long long>();
  return line.at("value").get<std::string>();
}

std::mt19937& Rng() {
  static std::mt19937 rng(14);  // fixed: a failure names its trial and replays the same way
  return rng;
}

int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng()); }

}  // namespace

// A script writes kWrites keys, each once with its own value, while start-up runs beside it.
TEST(CrashSafety, EveryReportedWriteOfAKilledRunIsStoredAndTheStoreIsSound) {
  TempDir tmp;
  {
    std::ofstream script(tmp / "writes.txt");
    for (int i = 0; i < kWrites; ++i)
      script << "pref int k" << i << ' ' << i << '\n' << (i % 4 == 0 ? "frames 1\n" : "");
  }
  // The size of a whole run's trace, to spread the kills over all of it.
  const auto whole = tmp / "whole.jsonl";
  scenario::RunBendshot({"--headless", "--data-dir", (tmp / "whole").string(), "--script",
                         (tmp / "writes.txt").string(), "--trace", whole.string()});
  const int wholeSize = static_cast<int>(fs::file_size(whole));

  int killedMidway = 0;
  constexpr int kTrials = 50;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const fs::path data = tmp / ("data" + std::to_string(trial));
    const fs::path trace = tmp / ("trace" + std::to_string(trial) + ".jsonl");
    const std::size_t at = static_cast<std::size_t>(Uniform(0, wholeSize * 9 / 10));
    const Killed k = RunAndKill(
        {"--headless", "--data-dir", data.string(), "--script", (tmp / "writes.txt").string(), "--trace",
         trace.string()},
        trace, [&](const std::string& t) { return t.size() >= at; }, std::chrono::microseconds(Uniform(0, 300)));
    const auto rows = CheckedRows(data / "prefs.sqlite3");
    int reported = 0;
    for (const json& line : k.lines) {
      const auto value = Reported(line);
      if (!value || !line.at("key").get<std::string>().starts_with("k")) continue;
      ++reported;
      const std::string key = line.at("key");
      ASSERT_TRUE(rows.contains(key)) << key << " was reported saved and is gone";
      EXPECT_EQ(rows.at(key), *value) << key;
    }
    // Writes that were saved but not yet reported are whole, never half a value.
    for (int i = 0; i < kWrites; ++i) {
      if (const auto it = rows.find("k" + std::to_string(i)); it != rows.end()) {
        EXPECT_EQ(it->second, Row(i));
      }
    }
    killedMidway += k.bySignal && reported > 0 && reported < kWrites;
  }
  // Most kills must land among the writes, or the test shows nothing.
  EXPECT_GE(killedMidway, kTrials / 2);
}

// The bot plays the tutorial (always a win) and is killed: at random points of the whole run,
// and just around the win. The level's 1000 generated recipes are one batch: all or none. The
// win is all or nothing: once the trace tells of it, the next level is stored.
TEST(CrashSafety, AKilledLevelKeepsItsBatchWholeAndAToldWinStored) {
  TempDir tmp;
  const auto whole = tmp / "whole.jsonl";
  const std::vector<std::string> play = {"--headless", "--level", "0", "--autoplay", "--seed", "3"};
  auto args = [&](const fs::path& data, const fs::path& trace) {
    std::vector<std::string> a = play;
    a.insert(a.end(), {"--data-dir", data.string(), "--trace", trace.string()});
    return a;
  };
  scenario::RunBendshot(args(tmp / "whole", whole));
  const int wholeSize = static_cast<int>(fs::file_size(whole));
  const std::string lastGoal = R"("event":"goal","side":"player","stage":3)";
  ASSERT_NE(scenario::ReadFile(whole).find(lastGoal), std::string::npos) << "the bot wins the tutorial";

  int wins = 0, killedBeforeWin = 0;
  constexpr int kTrials = 12;
  const std::string ended = R"("event":"ended")";
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const fs::path data = tmp / ("data" + std::to_string(trial));
    const fs::path trace = tmp / ("trace" + std::to_string(trial) + ".jsonl");
    // Anywhere in the run; within the game second between the last goal and the win (some tens
    // of milliseconds here); or just as the trace tells of the win.
    const int kind = trial % 3;
    const std::size_t at = static_cast<std::size_t>(Uniform(0, wholeSize));
    const auto due = [&](const std::string& t) {
      if (kind == 0) return t.size() >= at;
      return t.find(kind == 1 ? lastGoal : ended) != std::string::npos;
    };
    const Killed k = RunAndKill(args(data, trace), trace, due,
                                std::chrono::microseconds(kind == 1 ? Uniform(0, 60000) : Uniform(0, 300)));
    const auto rows = CheckedRows(data / "prefs.sqlite3");

    int recipes = 0;
    for (const auto& [key, value] : rows) recipes += key.starts_with("Level") && key != "Levels";
    EXPECT_TRUE(recipes == 0 || recipes == 1000) << recipes << " of the 1000 recipes: a batch was cut";
    bool recipeReported = false, winTold = false;
    for (const json& line : k.lines) {
      if (const auto value = Reported(line)) {
        const std::string key = line.at("key");
        recipeReported |= key.starts_with("Level") && key != "Levels";
        EXPECT_TRUE(rows.contains(key)) << key << " was reported saved and is gone";
      }
      winTold |= line.at("kind") == "level" && line.value("event", "") == "ended";
    }
    if (recipeReported) {
      EXPECT_EQ(recipes, 1000);
    }
    const Row level = rows.contains("CurrentLevel") ? rows.at("CurrentLevel") : Row(0LL);
    EXPECT_TRUE(level == Row(0LL) || level == Row(1LL));
    if (winTold) {
      EXPECT_EQ(level, Row(1LL)) << "the trace told of a win that was not stored";
    }
    wins += level == Row(1LL);
    killedBeforeWin += k.bySignal && level == Row(0LL);
  }
  // Both sides of the win are seen, or the trials around it show nothing.
  EXPECT_GT(wins, 0);
  EXPECT_GT(killedBeforeWin, 0);
}

// Three balloons spent in the chest, three more unlocks bought with an advertisement and spent
// too, killed around the chest: what it has paid (opened slots) and what it still owes (balloons,
// extra unlocks) always add up to three, or to six once the advertisement's unlocks are saved.
TEST(CrashSafety, AKilledChestNeitherLosesNorDoublesAnUnlock) {
  TempDir tmp;
  std::ofstream(tmp / "chest.txt") << R"(pref int CountBalloon 3
until shown CollectMissedUI 150
press CollectMissedButtonCancle
until shown BestRewardUI 10
press UnLockButton
wait 1.5
press UnLockButton
wait 1.5
press UnLockButton
wait 1.5
press AddMoreButton
ad finish
until shown UnLockButton 2
press UnLockButton
wait 1.5
press UnLockButton
wait 1.5
press UnLockButton
wait 1.5
)";
  const auto model = VandrelRewardModel::Load(content::kChestSlots);
  ASSERT_TRUE(model.has_value());
  const std::string chestShown = R"("name":"BestRewardUI","shown":true)";
  const std::string extrasSaved = R"("key":"ChestExtraUnlocks","value":3)";
  int killedWithExtrasLeft = 0;
  constexpr int kTrials = 8;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const fs::path data = tmp / ("data" + std::to_string(trial));
    const fs::path trace = tmp / ("trace" + std::to_string(trial) + ".jsonl");
    // Anywhere in the chest's few milliseconds, or just as the advertisement's reward comes.
    const std::string& mark = trial % 2 == 0 ? chestShown : R"("what":"reward")";
    const Killed k = RunAndKill(
        {"--headless", "--level", "2", "--autoplay", "--skill", "1", "--data-dir", data.string(), "--script",
         (tmp / "chest.txt").string(), "--trace", trace.string()},
        trace, [&](const std::string& t) { return t.find(mark) != std::string::npos; },
        std::chrono::microseconds(trial % 2 == 0 ? Uniform(0, 60000) : Uniform(0, 300)));
    const auto rows = CheckedRows(data / "prefs.sqlite3");
    const auto number = [&](const char* key) {
      const auto it = rows.find(key);
      return it == rows.end() ? 0LL : std::get<long long>(it->second);
    };
    long long opened = 0;
    for (const auto& entry : model->reward) opened += rows.contains(entry->OpenedKey());
    const long long extras = number("ChestExtraUnlocks");
    const long long total = opened + number("CountBalloon") + extras;
    bool told = false;
    for (const json& line : k.lines) told |= line.dump().find(extrasSaved) != std::string::npos;
    EXPECT_GE(extras, 0);
    EXPECT_LE(extras, 3);
    if (told) {
      EXPECT_EQ(total, 6) << opened << " opened";
    } else {
      EXPECT_TRUE(total == 3 || total == 6) << total << " with " << opened << " opened";
    }
    killedWithExtrasLeft += k.bySignal && extras > 0;
  }
  // Some kills must land while bought unlocks wait in the store, or the test shows nothing.
  EXPECT_GT(killedWithExtrasLeft, 0);
}
