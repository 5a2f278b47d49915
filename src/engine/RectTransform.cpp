/*
 * Works out a widget's rectangle from its anchor, pivot, offset and size by recursing up through
 * the nearest ancestors that carry a Canvas or RectTransform. Nothing is cached, so every call
 * walks that chain again.
 */
#include "engine/RectTransform.h"

#include "engine/Canvas.h"
#include "engine/GameObject.h"

namespace engine {

Rect RectTransform::GetCanvasRect() const {
  Rect parentRect = Rect(0, 0, Canvas::kDefaultReferenceResolution.x, Canvas::kDefaultReferenceResolution.y);
  if (const Canvas* own = gameObject().GetComponent<Canvas>()) return own->rect();
  for (const Transform* t = transform().parent(); t; t = t->parent()) {
    const GameObject& o = t->gameObject();
    if (const Canvas* canvas = o.GetComponent<Canvas>()) {
      parentRect = canvas->rect();
      break;
    }
    if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
      parentRect = rt->GetCanvasRect();
      break;
    }
  }
  const Vector2 anchorPoint{parentRect.x + anchor.x * parentRect.width, parentRect.y + anchor.y * parentRect.height};
  const Vector2 pivotPoint = anchorPoint + anchoredPosition;
  // With a parent 400 wide at x 0 and the default anchor, pivot and size, x is 200 - 50 = 150.
  return {pivotPoint.x - pivot.x * sizeDelta.x, pivotPoint.y - pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y};
}

}  // namespace engine
