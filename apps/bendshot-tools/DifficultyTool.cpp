// difficulty: the bot against the opponent, many seeded runs a level, headless; per level the
// opponent's win rate and the mean level length in game seconds.

#include <cstdio>
#include <iostream>
#include <memory>
#include <regex>

#include "driver/HeadlessDriver.h"
#include "Tool.h"
#include "content/ApplicationObjects.h"
#include "content/AutoplayBot.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "system/Log.h"

namespace {

// Plays a range of levels with the autoplay bot, one new headless game for each seed, and prints
// one table row per level. The registered command fills a shared Options, and Run has ParseLevels
// turn its text range into two level numbers before any game is built. Each game's outcome feeds
// the level's counters, which start from zero for the next level. The exit code is 2 for a bad
// range, 1 when some level did not start, and 0 otherwise.
struct Options {
  std::string levels = "0-14";
  int runs = 20;
  float skill = 0.8f;
  double limit = 300;  // game seconds before a run is given up on
};

// "A-B" or "N".
bool ParseLevels(const std::string& text, int& first, int& last) {
  std::smatch m;
  // Four digits at most keep std::stoi below from overflowing. The whole text must match, so "3-"
  // and "-3" are refused.
  static const std::regex range(R"((\d{1,4})(?:-(\d{1,4}))?)");
  if (!std::regex_match(text, m, range)) return false;
  first = std::stoi(m[1].str());
  last = m[2].matched ? std::stoi(m[2].str()) : first;
  // "7" gives 7 to 7 and passes; "9-3" matches the pattern but is refused here.
  return first <= last;
}

int Run(const Options& o) {
  int first = 0, last = 0;
  if (!ParseLevels(o.levels, first, last)) {
    std::cerr << "bendshot-tools difficulty: --levels " << o.levels << ": expected A-B (such as 0-14) or N\n";
    return 2;
  }
  // The game's own log lines would bury the table.
  engine::Log::SetStderr(false);
  std::printf("%-6s %-6s %-10s %-12s %-10s %s\n", "level", "runs", "ai wins", "ai win rate", "mean s", "unfinished");
  int failures = 0;
  for (int level = first; level <= last; ++level) {
    int aiWins = 0, finished = 0;
    double seconds = 0;
    // Every level gets the same seeds, 1 to o.runs, so a repeated command asks for the same games.
    for (int seed = 1; seed <= o.runs; ++seed) {
      driver::DriverOptions d;
      d.seed = static_cast<std::uint64_t>(seed);
      d.inMemoryStore = true;
      d.level = level;
      d.seconds = o.limit;
      d.autoplaySkill = o.skill;
      d.startLevel = content::PlayLevel;
      d.registerScenes = content::RegisterScenes;
      d.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
      d.startAutoplay = [](engine::World& world, float s) { content::StartAutoplay(world, s); };
      driver::HeadlessDriver game(std::move(d));
      if (const int code = game.Run(); code != driver::kExitOk) {
        std::cerr << "bendshot-tools difficulty: level " << level << " does not start (exit " << code << ")\n";
        ++failures;
        // The level's other seeds are skipped, yet its row is still printed and counts them as
        // unfinished.
        break;
      }
      const driver::LevelOutcome& r = game.outcome();
      // A run without an ending counts in neither the win rate nor the mean length, only in the
      // last column.
      if (!r.ended) continue;
      ++finished;
      if (!r.playerWon) ++aiWins;
      seconds += r.endedAt - r.startedAt;
    }
    // With 18 runs ended and 7 lost by the bot this is 38.89, and adding 0.5 before the cut to int
    // prints 39 %. No ended run gives 0 instead of a division by zero.
    const double rate = finished ? 100.0 * aiWins / finished : 0;
    std::printf("%-6d %-6d %-10d %-12s %-10.1f %d\n", level, o.runs, aiWins,
                (std::to_string(static_cast<int>(rate + 0.5)) + " %").c_str(), finished ? seconds / finished : 0.0,
                o.runs - finished);
  }
  engine::Log::SetStderr(true);
  return failures ? 1 : 0;
}

const tools::Registration registration{
    "difficulty", "Plays the bot against the opponent headless and prints each level's opponent win rate and length",
    [](CLI::App& cmd) {
      // Shared, because the options are filled in after this lambda returns and read later by the
      // action it hands back.
      auto o = std::make_shared<Options>();
      cmd.add_option("--levels", o->levels, "Levels A-B (0-based), or one level N")->default_val("0-14");
      cmd.add_option("--runs", o->runs, "Runs a level, with the seeds 1..N")
          ->default_val(20)
          ->check(CLI::Range(1, 10000));
      cmd.add_option("--skill", o->skill, "The bot's skill, 0..1")->default_val(0.8f)->check(CLI::Range(0.0f, 1.0f));
      cmd.add_option("--limit", o->limit, "Game seconds before a run is given up on")
          ->default_val(300)
          ->check(CLI::PositiveNumber);
      return [o] { return Run(*o); };
    }};

}  // namespace
