#pragma once
// What the player did in a window, as the game got it: for a recording of the session. Plain
// data the front end hands out and the driver writes down, so neither needs the other.

#include <string>

#include "engine/Math.h"

namespace engine {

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
  Vector2 position;  // pixels, origin bottom-left
  std::string name;
};

}  // namespace engine
