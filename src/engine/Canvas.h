#pragma once
// Root of a UI tree. Widgets below it are laid out in reference pixels; the frontend scales the
// reference rect to the window, and draws canvases in sortingOrder (higher on top).

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"

namespace engine {

class Canvas : public Component {
 public:
  static constexpr Vector2 kDefaultReferenceResolution{1080, 1920};  // portrait phone

  Vector2 referenceResolution = kDefaultReferenceResolution;
  int sortingOrder = 0;

  Rect rect() const { return {0, 0, referenceResolution.x, referenceResolution.y}; }
};

}  // namespace engine
