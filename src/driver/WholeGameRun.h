#pragma once
// `bendshot --headless --autoplay` without --level: the whole game from the splash, level after
// level, played by the whole-game bot around the level bot. After every level it prints one
// plain line and checks the game's invariants; every tenth level it restarts the game on the
// same data folder and checks that the store reopens as it was left.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace driver {

class HeadlessDriver;

struct WholeGameOptions {
  std::uint64_t seed = 1;
  // Where the saves live; a fresh temporary folder (removed afterwards) when empty, so a bot
  // never plays on a person's own progress.
  std::optional<std::filesystem::path> dataDir;
  int levels = 1;
  double watchRate = 0.5;
  float skill = 0.8f;
  int fps = 60;
  int restartEvery = 10;           // levels between two starts of the game; 0 never restarts
  std::ostream* lines = nullptr;   // one plain line per level and the summary
  std::ostream* errors = nullptr;  // what failed
};

struct WholeGameSummary {
  int levels = 0, wins = 0, losses = 0, skips = 0;
  int gold = 0, items = 0;
  int starts = 0;
  double gameSeconds = 0;
  std::string failure;       // empty when every invariant held
  bool dataDamaged = false;  // the failure: the game found its own data damaged
};

// One level, menu to menu, as the run saw it.
struct LevelRecord {
  int level = 0;           // zero-based, as "CurrentLevel" held it when the level started
  bool generated = false;  // past the designed levels: made from a stored recipe
  std::string result;      // "win", "loss" or "skip"
  double seconds = 0;      // game seconds from the level's start to its end
  int gold = 0, profileItems = 0, shopItems = 0, balloons = 0;
  std::vector<std::string> choices;
  std::vector<std::string> got;  // what the bot bought and put on, in order
};

// The game with the bot at its controls, level by level.
class WholeGameRun {
 public:
  // Boots the game to the splash (the menu follows by itself); throws when it cannot start.
  explicit WholeGameRun(const WholeGameOptions& options);
  ~WholeGameRun();
  WholeGameRun(const WholeGameRun&) = delete;
  WholeGameRun& operator=(const WholeGameRun&) = delete;

  // Plays on until the menu is back after one more level, then checks the invariants (and
  // restarts the game when one is due). Empty when all went well, else what failed.
  std::string PlayLevel(LevelRecord& record);
  // Quits the game and starts it again on the same data folder; empty, or what did not reopen.
  std::string Restart();

  const WholeGameSummary& summary() const { return summary_; }
  HeadlessDriver& game() { return *game_; }
  // Game seconds of every start so far.
  double GameSeconds() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<HeadlessDriver> game_;
  WholeGameSummary summary_;
  const WholeGameOptions options_;
};

// 0 when all levels were played and every invariant held; kExitDataDamaged when the game's data
// is damaged; 1 with the failure otherwise.
int RunWholeGame(const WholeGameOptions& options, WholeGameSummary* summary = nullptr);

// A level's plain line.
std::string LevelLine(int number, const LevelRecord& r);

// The last line of a run, for the soak tool to read back.
std::string SummaryLine(const WholeGameSummary& s);
std::optional<WholeGameSummary> ParseSummaryLine(const std::string& line);

}  // namespace driver
