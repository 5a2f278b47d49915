#pragma once
// Where every visible widget lands on the screen, in drawing order. Both the UI pass and the
// mouse hit test use it, so what is clicked is what is drawn on top.
//
// A canvas maps its reference rect (1080 x 1920) to the window with one uniform scale, centred:
// a window of another shape gets margins rather than stretched text, and the rects the game
// computes (RectTransform::GetCanvasRect) stay the rects that are hit.

#include <vector>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"
#include "engine/World.h"

namespace frontend {

struct CanvasMapping {
  float scale = 1;
  engine::Vector2 offset;
  engine::Vector2 ToScreen(engine::Vector2 reference) const { return offset + reference * scale; }
  engine::Rect ToScreen(const engine::Rect& r) const {
    const engine::Vector2 p = ToScreen(engine::Vector2{r.x, r.y});
    return {p.x, p.y, r.width * scale, r.height * scale};
  }
  static CanvasMapping For(const engine::Canvas& canvas, int width, int height);
};

struct UiWidget {
  engine::GameObject* object = nullptr;
  engine::Rect hitRect;   // screen pixels, origin bottom-left, as the game sees it
  engine::Rect drawRect;  // the same with the transform's scale applied about the pivot
  float scale = 1;        // canvas scale, for font sizes
  float angle = 0;        // radians counter-clockwise about drawRect's centre (an effect's lean)
  engine::Image* image = nullptr;
  engine::Text* text = nullptr;
  engine::Button* button = nullptr;
  engine::InputField* field = nullptr;  // the focused field whose label this is: draw its caret
};

class UiLayout {
 public:
  void Build(engine::World& world, int width, int height);
  const std::vector<UiWidget>& widgets() const { return widgets_; }
  // For effects that move what is drawn; the hit rects stay where the game put them.
  std::vector<UiWidget>& widgets() { return widgets_; }
  // The button a tap at `screen` (pixels, origin bottom-left) lands on: the topmost widget that
  // takes taps, then the nearest button at or above it. Null when the tap hits no button.
  engine::Button* HitTest(engine::Vector2 screen) const;
  // The text field a tap at `screen` lands on, by the same rule. Null when it hits none.
  engine::InputField* HitTestField(engine::Vector2 screen) const;

 private:
  const UiWidget* Topmost(engine::Vector2 screen) const;
  void Walk(engine::Transform& t, const CanvasMapping& mapping, engine::Vector2 scale, bool isCanvasRoot);
  std::vector<UiWidget> widgets_;
};

}  // namespace frontend
