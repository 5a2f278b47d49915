#pragma once
// SDL events into the engine's input model: the left mouse button is the first touch, a real
// touch screen's first finger likewise, Escape is "back", other keys go by their SDL name in
// lower case. Taps also press UI buttons: down on a button shows it pressed, and releasing on
// the same button fires its handlers. A tap on a text field gives it the focus (a tap anywhere
// else takes it away); while a field has the focus, SDL text input and the editing keys
// (backspace, delete, arrows, home, end, Ctrl+V or Shift+Insert to paste) go to it instead of
// the game. The game still gets every touch as it happened.

#include <SDL.h>

#include <functional>

#include "engine/Button.h"
#include "engine/Handle.h"
#include "engine/World.h"
#include "engine/PlayerAction.h"
#include "frontend/UiLayout.h"

namespace frontend {

using engine::PlayerAction;

class InputBridge {
 public:
  // Window size in screen coordinates and the drawable in pixels (they differ on high-DPI).
  void SetSizes(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
  // Feeds one event; `layout` is the UI as last drawn.
  void Handle(const SDL_Event& event, engine::World& world, const UiLayout& layout);
  // Game-side key name of an SDL key.
  static std::string KeyName(SDL_Keycode key);
  // Window coordinates (y down) to drawable pixels (y up, as the game counts).
  engine::Vector2 ToPixels(float x, float y) const;
  // Told everything this bridge hands to the game, in order (for a recording).
  void SetListener(std::function<void(const PlayerAction&)> listener) { listener_ = std::move(listener); }

 private:
  void Down(engine::Vector2 p, engine::World& world, const UiLayout& layout);
  void Move(engine::Vector2 p, engine::World& world);
  void Up(engine::Vector2 p, engine::World& world, const UiLayout& layout);
  // True when the focused field took the key.
  static bool EditKey(const SDL_KeyboardEvent& key);
  void Tell(PlayerAction::Kind kind, engine::Vector2 p = {}, std::string name = {}) const;

  int windowWidth_ = 1, windowHeight_ = 1, pixelWidth_ = 1, pixelHeight_ = 1;
  bool down_ = false;
  SDL_FingerID finger_ = 0;
  bool fingerActive_ = false;
  engine::Handle<engine::Component> pressed_;
  std::function<void(const PlayerAction&)> listener_;
};

}  // namespace frontend
