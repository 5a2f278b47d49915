#pragma once
// The designer-set level assets: the level catalogue, the skins and balls the level uses, and
// the opponent difficulty records. Content loads them from assets/ (JSON) and hands them over.

#include <string>
#include <vector>

#include "core/MetaData.h"
#include "engine/World.h"

// One designed level.
struct LevelSettings {
  MetaData::SpecialClasses::LevelData Level;
};

// The ordered list of designed levels; its count is called C by the level rules.
struct LevelContinarSettings {
  std::vector<LevelSettings> LevelsContainer;
};

// Character materials; a material's name equals the item id of the character it renders.
struct SkinsSettings {
  std::vector<std::string> SkinsMaterials;
};

// Ball templates: the player's named by ball item id, the opponent's chosen by index.
struct BallsSkinsSettings {
  std::vector<engine::Template> PlayersBallsSkins;
  std::vector<engine::Template> AiBallsSkins;
};

// One opponent difficulty.
struct AiSettings {
  MetaData::SpecialClasses::AiData Data;
};
