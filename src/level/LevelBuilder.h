#pragma once
// Which boards make level n, in one place: the menu calls it to show the next level, and the
// headless driver calls it to play a level directly.
//  - n < C (the designed levels): the stages of designed level n, in order;
//  - n >= C: the recipe stored under "Level{k}", k = (n - C) mod 1000 (so levels never run out);
//    a recipe that is missing or does not parse is generated again, stored and logged;
//  - board i stands at (0, 0, 18 i); key and gold pick-ups go on the reward markers;
//  - while board 0 is built, the opponent's looks are drawn and stored.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "level/LevelAssets.h"
#include "level/LevelHolder.h"

struct LevelBuilder {
  // The designer data the rules read.
  LevelContinarSettings levels;
  std::map<std::string, engine::Template, std::less<>> boards;  // board templates by name
  engine::Template keyTemplate, goldTemplate;
  float KeyShowImpressionRate = 0.2f;
  float GoldShowImpressionRate = 0.4f;
  int skinCount = 36;   // SkinsMaterials count, for the opponent's look
  int aiBallCount = 1;  // AiBallsSkins count

  static constexpr float kBoardSpacing = 18;
  static constexpr int kRecipeCount = 1000;
  // A stored recipe with more stages is taken for damaged: drawn recipes have 3.
  static constexpr int kMaxRecipeStages = 50;

  // Board b of designed level a.
  using BoardRef = std::pair<int, int>;
  // "S/a/b/a/b..." with exactly S pairs, 1 <= S <= kMaxRecipeStages, each naming an existing
  // stage of `levels`; nullopt for anything else.
  static std::optional<std::vector<BoardRef>> ParseRecipe(std::string_view text, const LevelContinarSettings& levels);

  // Clears the holder and fills it with the boards of level n.
  void Build(int n, LevelHolder& holder) const;
  // The first-run recipes for k = 0 .. 999, written in one batch and each logged.
  void WriteRecipes() const;
  // One recipe text "3/a/b/a/b/a/b" drawn by the first-run rule.
  std::string DrawRecipe() const;
};
