#pragma once
// `bendshot --headless --autoplay` without --level: the whole game from the splash, level after
// level, played by the whole-game bot around the level bot. After every level it prints one
// plain line and checks the game's invariants; every tenth level it restarts the game on the
// same data folder and checks that the store reopens as it was left.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace driver {

struct WholeGameOptions {
  std::uint64_t seed = 1;
  // Where the saves live; a fresh temporary folder (removed afterwards) when empty, so a bot
  // never plays on a person's own progress.
  std::optional<std::filesystem::path> dataDir;
  int levels = 1;
  double watchRate = 0.5;
  float skill = 0.8f;
  int fps = 60;
  int restartEvery = 10;  // levels between two starts of the game; 0 never restarts
  std::ostream* lines = nullptr;   // one plain line per level and the summary
  std::ostream* errors = nullptr;  // what failed
};

struct WholeGameSummary {
  int levels = 0, wins = 0, losses = 0, skips = 0;
  int gold = 0, items = 0;
  int starts = 0;
  double gameSeconds = 0;
  std::string failure;  // empty when every invariant held
};

// 0 when all levels were played and every invariant held; 1 with the failure otherwise.
int RunWholeGame(const WholeGameOptions& options, WholeGameSummary* summary = nullptr);

// The last line of a run, for the soak tool to read back.
std::string SummaryLine(const WholeGameSummary& s);
std::optional<WholeGameSummary> ParseSummaryLine(const std::string& line);

}  // namespace driver
