/*
 * Flattens the enabled canvases into one back-to-front list of widgets and answers taps from that
 * same list. Build sorts the canvases, and Walk visits each one's transforms, parent before
 * children, so later entries lie on top. Topmost reads the list backwards, and both hit tests
 * start from what it finds. The widgets hold plain pointers into the world, so the list must be
 * built again after objects change or go away.
 */
#include "frontend/UiLayout.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace frontend {

CanvasMapping CanvasMapping::For(const engine::Canvas& canvas, int width, int height) {
  const engine::Vector2 ref = canvas.referenceResolution;
  const float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
  CanvasMapping m;
  // The smaller ratio fits the whole reference: 1080 x 1920 in a 1080 x 960 window gets scale 0.5,
  // a width of 540 and a margin of 270 on each side.
  m.scale = std::min(w / std::max(1.0f, ref.x), h / std::max(1.0f, ref.y));
  m.offset = {(w - ref.x * m.scale) / 2, (h - ref.y * m.scale) / 2};
  return m;
}

void UiLayout::Build(engine::World& world, int width, int height) {
  widgets_.clear();
  std::vector<engine::Canvas*> canvases;
  for (engine::Canvas* c : world.FindObjectsOfType<engine::Canvas>())
    if (c->enabled()) canvases.push_back(c);
  // Stable, so canvases with equal sorting order keep the order the world listed them in.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const engine::Canvas* a, const engine::Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (engine::Canvas* c : canvases) Walk(c->transform(), CanvasMapping::For(*c, width, height), {1, 1}, true);
}

void UiLayout::Walk(engine::Transform& t, const CanvasMapping& mapping, engine::Vector2 scale, bool isCanvasRoot) {
  engine::GameObject& o = t.gameObject();
  if (!o.activeInHierarchy()) return;
  // A nested canvas is drawn in its own turn, by its own sorting order.
  if (!isCanvasRoot && o.GetComponent<engine::Canvas>()) return;
  if (!isCanvasRoot) scale = {scale.x * t.localScale().x, scale.y * t.localScale().y};
  if (engine::RectTransform* rt = o.GetComponent<engine::RectTransform>(); rt && rt->enabled() && !isCanvasRoot) {
    UiWidget w;
    w.object = &o;
    w.scale = mapping.scale;
    w.hitRect = mapping.ToScreen(rt->GetCanvasRect());
    // The pivot stays put while the rect scales: x 100, width 200, pivot 0.5 and scale 0.5 give px
    // 200, so the drawn rect starts at 150 and is 100 wide.
    const float px = w.hitRect.x + rt->pivot.x * w.hitRect.width, py = w.hitRect.y + rt->pivot.y * w.hitRect.height;
    w.drawRect = {px + (w.hitRect.x - px) * scale.x, py + (w.hitRect.y - py) * scale.y, w.hitRect.width * scale.x,
                  w.hitRect.height * scale.y};
    if (auto* image = o.GetComponent<engine::Image>(); image && image->enabled()) w.image = image;
    if (auto* text = o.GetComponent<engine::Text>(); text && text->enabled()) w.text = text;
    w.button = o.GetComponent<engine::Button>();
    if (engine::InputField* focused = engine::InputField::Focused();
        focused && w.text && focused->textComponent == w.text)
      w.field = focused;
    const bool takesTaps = o.GetComponent<engine::InputField>() != nullptr;
    if (w.image || w.text || w.button || takesTaps) widgets_.push_back(w);
  }
  for (engine::Transform* child : t.children()) Walk(*child, mapping, scale, false);
}

const UiWidget* UiLayout::Topmost(engine::Vector2 screen) const {
  for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it) {
    const bool takesTaps =
        (it->image && it->image->raycastTarget) || it->button || it->object->GetComponent<engine::InputField>();
    if (takesTaps && it->hitRect.Contains(screen)) return &*it;
  }
  return nullptr;
}

engine::Button* UiLayout::HitTest(engine::Vector2 screen) const {
  const UiWidget* w = Topmost(screen);
  // The topmost taker decides alone: an image with raycastTarget and no button at or above it
  // blocks a button behind it.
  return w ? w->object->GetComponentInParent<engine::Button>() : nullptr;
}

engine::InputField* UiLayout::HitTestField(engine::Vector2 screen) const {
  const UiWidget* w = Topmost(screen);
  return w ? w->object->GetComponentInParent<engine::InputField>() : nullptr;
}

}  // namespace frontend
