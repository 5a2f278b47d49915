#pragma once
// What the player did in the window, as the game got it: for a recording of the session. Plain
// data with no SDL in it, so a program that only writes recordings needs no window code.

#include <string>

#include "engine/Math.h"

namespace frontend {

struct PlayerAction {
  enum class Kind {
    TouchDown,  // position
    TouchMove,  // position
    TouchUp,
    KeyDown,    // name
    KeyUp,      // name
    Press,      // name: the button the tap pressed
    Screen,     // position: the drawable's width and height
    CloseAd,    // the close button of a full-screen advertisement
    AllowPush,  // the permission dialog's answers
    DenyPush,
  };
  Kind kind = Kind::TouchUp;
  engine::Vector2 position;  // pixels, origin bottom-left
  std::string name;
};

}  // namespace frontend
