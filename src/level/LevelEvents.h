#pragma once
// What a level reports to whoever watches it (the headless trace, tests): a level starting, a
// goal, the end, and each flight starting. Nothing in the game depends on these.

#include <array>
#include <string>

#include "system/CallbackList.h"
#include "engine/Math.h"

namespace LevelEvents {

enum class Side { Player, Ai };
inline const char* SideName(Side s) { return s == Side::Player ? "player" : "ai"; }

struct Started {
  int level;
  int stages;
};
struct Goal {
  Side side;
  int stage;  // the stage just cleared, 0-based
};
struct Ended {
  int level;
  bool win;
};
struct Shot {
  Side side;
  std::array<engine::Vector3, 4> points;
};

engine::CallbackList<const Started&>& OnStarted();
engine::CallbackList<const Goal&>& OnGoal();
engine::CallbackList<const Ended&>& OnEnded();
engine::CallbackList<const Shot&>& OnShot();

}  // namespace LevelEvents
