#pragma once
// A left-button mouse event put on SDL's queue, as the window would get it from a person.

#include <SDL.h>

namespace frontend_test {

// `type` is SDL_MOUSEMOTION (with the button held), SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP.
inline void PushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON_LMASK;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

}  // namespace frontend_test
