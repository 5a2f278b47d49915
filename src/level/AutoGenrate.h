#pragma once
// Level editor aid: the level templates it regenerates in the editor. Does nothing while the game
// runs.

#include <vector>

#include "engine/Component.h"
#include "engine/World.h"

class AutoGenrate : public engine::Component {
 public:
  std::vector<engine::Template> LevelsPrefaps;
  std::vector<engine::Template> LevelsNeedEdit;
};
