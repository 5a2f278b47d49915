#pragma once
// Placement of a UI object inside its parent's rect, in the canvas's reference pixels (origin
// bottom-left, y up, like touch positions). One anchor point rather than a min/max pair: our
// screens are built from fixed-size widgets pinned to a point of their parent, never stretched.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// An axis-aligned rectangle: (x, y) is the bottom-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  // Edges count as inside, so a tap exactly on a button's border still hits it.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
  constexpr bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  Vector2 anchor{0.5f, 0.5f};   // point of the parent rect, 0..1 on each axis
  Vector2 pivot{0.5f, 0.5f};    // point of this rect that sits on the anchor, 0..1
  Vector2 anchoredPosition;     // offset of the pivot from the anchor, reference pixels
  Vector2 sizeDelta{100, 100};  // width and height, reference pixels

  // This object's rect in canvas reference pixels. The parent rect is that of the nearest
  // ancestor with a Canvas (its reference resolution) or a RectTransform (computed the same
  // way); objects between them without either are skipped. An object that carries a Canvas
  // itself is the whole canvas. With no canvas above, the default reference resolution stands
  // in, so a widget built before its canvas still gets a sane rect. The Transform's position,
  // rotation and scale play no part: a pop or punch animation on the scale is drawn by the
  // frontend about the pivot and does not move the hit area.
  Rect GetCanvasRect() const;

  bool ContainsCanvasPoint(Vector2 canvasPoint) const { return GetCanvasRect().Contains(canvasPoint); }
};

}  // namespace engine
