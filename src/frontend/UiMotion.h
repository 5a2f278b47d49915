#pragma once
// The interface's motion, kept by the window between frames: buttons that give under the
// finger and ease back, panels that fade and rise in when they appear, a new scene fading in
// from a colour, and labels whose figure counts up. It only changes how things are drawn: the
// hit test, the game and its trace see the widgets where they are, so nothing waits on it.
//
// Objects are remembered by address only while they are drawn: what was not drawn in a frame is
// forgotten at its end (a panel shown again fades in again), and nothing remembered is touched.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/CountUp.h"
#include "frontend/UiTheme.h"
#include "engine/Button.h"
#include "engine/GameObject.h"
#include "engine/Text.h"

namespace frontend {

class UiMotion {
 public:
  explicit UiMotion(const UiTheme& theme) : theme_(theme) {}

  // Before the frame's widgets: its real duration and the scene it shows (a new one fades in).
  void BeginFrame(float seconds, std::string_view scene);
  // After them: forgets what was not drawn.
  void EndFrame();

  // How far `button` is pressed in, 0..1: 1 while `down`, easing back to 0 once let go. `centre`
  // is where its face is drawn (screen pixels), which its caption and icon shrink towards.
  float Press(const engine::Button& button, bool down, engine::Vector2 centre);
  // The press of the button a caption or icon belongs to, and its centre (0 when not pressed).
  float PressOf(const engine::Button* button, engine::Vector2* centre) const;

  // How a widget is shown while the panels it lies in come in: its alpha, and how far below its
  // place it is drawn (reference units). Panels appearing in a scene's first frame come with it.
  struct Appearance {
    float alpha = 1;
    float drop = 0;
  };
  Appearance Appear(const engine::GameObject& widget);
  // Whether `widget` will be shown fully in place in the next frame if it shows `scene` and the
  // widget is drawn: every panel it lies in had come in by the last frame.
  bool SettledIn(const engine::GameObject& widget, std::string_view scene) const;

  // The cover over the whole frame while a scene fades in (its alpha; 0 once in).
  float SceneCover() const;

  // The text a label shows: with its figure counting up when it is one of the theme's counters.
  const std::string& Shown(const engine::Text& label, std::string_view name);

  // Anything still moving (for a caller that wants a settled picture).
  bool Moving() const;

 private:
  struct Pressed {
    const engine::Button* key;
    float sinceRelease;  // < 0 while held
    engine::Vector2 centre;
    std::int64_t seen;
  };
  struct Panel {
    const engine::GameObject* key;
    float age;
    std::int64_t seen;
  };
  struct Counter {
    const engine::Text* key;
    CountUp value;
    float age;
    std::string shown;
    std::int64_t seen;
  };
  float PanelShown(const engine::GameObject& panel);

  const UiTheme& theme_;
  std::int64_t frame_ = 0;
  float seconds_ = 0;
  std::string scene_;
  float sceneAge_ = 0;
  std::int64_t sceneFrame_ = 0;
  bool started_ = false;
  std::vector<Pressed> pressed_;
  std::vector<Panel> panels_;
  std::vector<Counter> counters_;
};

// The figure in `text` (its first run of digits) and where it lies; false when it holds none.
bool FindFigure(std::string_view text, std::int64_t& value, std::size_t& at, std::size_t& length);

}  // namespace frontend
