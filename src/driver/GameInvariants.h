#pragma once
// What must hold between any two levels, however the player got there: checked by the
// whole-game bot after every level, over the live game (profile, store, catalog, log).

#include <string>

#include "system/CallbackList.h"

namespace driver {

// What the last level did to the level counter.
struct LevelFacts {
  int levelBefore = 0;    // "CurrentLevel" when the level started
  bool advanced = false;  // won, or skipped for an advertisement: the counter moves on by one
};

class GameInvariants {
 public:
  // Error-level log lines count from here on.
  GameInvariants();
  ~GameInvariants();
  GameInvariants(const GameInvariants&) = delete;
  GameInvariants& operator=(const GameInvariants&) = delete;

  // Empty when everything holds, else what broke, as one sentence. Clears the error lines seen.
  std::string Check(const LevelFacts& facts);

 private:
  std::string firstError_;
  int errors_ = 0;
  engine::CallbackToken logToken_;
};

}  // namespace driver
