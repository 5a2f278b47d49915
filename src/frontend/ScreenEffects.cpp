/*
 * Turns pick-ups into short-lived sprites that fly to a counter, and wobbles the surprise box
 * while its percentage text reads full. A flight keeps just its kind, starting point and start
 * time; each Update drops the finished ones and rebuilds the draw list from the clock, looking the
 * target up in the current layout. The box is altered in the layout itself, so Update has to run
 * after the layout is worked out and before it is drawn.
 */
#include "frontend/ScreenEffects.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "frontend/EffectCurves.h"
#include "engine/GameObject.h"

namespace frontend {
namespace {

constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;
constexpr float kIconSize = 64;  // reference pixels
constexpr int kGlints = 3;       // the sparkles trailing an icon
// Without a counter on the screen (a level shows none for gold) the icon heads for the corner
// the menu's gold counter sits in, in the reference canvas.
constexpr glm::vec2 kCornerReference{90, 1840};
// Compared for exact equality with object names and text, so the spelling and the space before the
// percent sign matter.
constexpr std::string_view kBoxPicture = "SurpiseBoxPicture", kBoxPercent = "SliderText", kBoxFull = "100 %";

float ReferenceScale(int width, int height) {
  // The smaller ratio makes the whole reference canvas fit: 1080 by 2400 gives min(1, 1.25) = 1.
  return std::min(static_cast<float>(width) / kReferenceWidth, static_cast<float>(height) / kReferenceHeight);
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

glm::vec2 Centre(const engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

bool ShowsSprite(const UiWidget& w, std::string_view word) {
  return w.image && w.image->color.a > 0.01f && w.image->sprite.find(word) != std::string::npos;
}

OverlayItem Sprite(glm::vec2 centre, float size, const char* sprite, engine::Color colour) {
  OverlayItem item;
  item.rect = {centre.x - size / 2, centre.y - size / 2, size, size};
  item.colour = colour;
  item.sprite = sprite;
  return item;
}

}  // namespace

ScreenEffects::ScreenEffects() {
  flights_.reserve(16);
  items_.reserve(16 * (kGlints + 1));
}

glm::vec2 ScreenEffects::CounterFor(PickupKind kind, const UiLayout& layout, int width, int height) {
  const UiWidget* counter = nullptr;
  for (const UiWidget& w : layout.widgets()) {
    // The gold counters' coins ("GoldIcon" in the menu's header, "StoreGoldIcon" in the store).
    if (kind == PickupKind::Gold && EndsWith(w.object->name(), "GoldIcon") && ShowsSprite(w, "coin")) counter = &w;
    // The key becomes a balloon of the row: the last full one is the one it just filled.
    if (kind == PickupKind::Key && w.object->name().rfind("Balloon", 0) == 0 && ShowsSprite(w, "balloon")) {
      // The first balloon found stands in until a full one turns up.
      if (!counter || w.image->sprite.find("full") != std::string::npos) counter = &w;
    }
  }
  if (counter) return Centre(counter->drawRect);
  const float s = ReferenceScale(width, height);
  // The scaled canvas is centred, so the spare space is split between both sides: at 1080 by 2400
  // the margin is (0, 240) and the corner lands at (90, 2080).
  const glm::vec2 margin((static_cast<float>(width) - kReferenceWidth * s) / 2,
                         (static_cast<float>(height) - kReferenceHeight * s) / 2);
  return margin + kCornerReference * s;
}

void ScreenEffects::Update(const std::vector<TakenPickup>& taken, UiLayout& layout, double now, int width, int height) {
  for (const TakenPickup& p : taken)
    if (p.onScreen) flights_.push_back({p.kind, p.screen, now});
  // Dropping finished flights before drawing keeps the ring's k below 1, so its alpha can't go
  // negative.
  std::erase_if(flights_,
                [&](const Flight& f) { return now - f.start >= effects::kFlightSeconds + effects::kArrivalSeconds; });
  items_.clear();
  const float unit = ReferenceScale(width, height);
  for (const Flight& f : flights_) {
    const float t = static_cast<float>(now - f.start);
    const glm::vec2 to = CounterFor(f.kind, layout, width, height);
    const float size = kIconSize * unit;
    if (t >= effects::kFlightSeconds) {
      // Landed: a ring flashes out of the counter and fades.
      const float k = (t - effects::kFlightSeconds) / effects::kArrivalSeconds;
      items_.push_back(Sprite(to, size * (1 + 0.9f * k), "ring", {1, 0.86f, 0.35f, 0.9f * (1 - k)}));
      continue;
    }
    const float progress = t / effects::kFlightSeconds;
    // The farthest glint goes first, so nearer ones and then the icon cover it. At progress 0.2
    // the glints sit at 0.12 and 0.04, and the third has not set off yet.
    for (int g = kGlints; g >= 1; --g) {
      const float behind = progress - 0.08f * static_cast<float>(g);
      if (behind <= 0) continue;
      const float twinkle = 0.75f + 0.25f * std::sin(40 * t + static_cast<float>(g));
      items_.push_back(Sprite(effects::FlightPoint(f.from, to, behind), size * 0.7f * twinkle, "star",
                              {1, 0.88f, 0.3f, 1.0f - 0.2f * static_cast<float>(g)}));
    }
    items_.push_back(Sprite(effects::FlightPoint(f.from, to, progress), size * effects::FlightScale(progress),
                            f.kind == PickupKind::Gold ? "coin" : "key", engine::Color::White()));
  }
  ShakeFullBox(layout, now);
}

void ScreenEffects::ShakeFullBox(UiLayout& layout, double now) {
  UiWidget* box = nullptr;
  bool full = false;
  for (UiWidget& w : layout.widgets()) {
    if (w.image && w.object->name() == kBoxPicture) box = &w;
    if (w.text && w.object->name() == kBoxPercent) full = w.text->text == kBoxFull;
  }
  // Decided after the loop, since the picture and the text may come in either order.
  full = full && box;
  // Only the change to full starts the clock; setting it every frame would hold the wobble at its
  // first moment.
  if (full && !boxFull_) shakeStart_ = now;
  boxFull_ = full;
  if (!full) return;
  const float t = static_cast<float>(now - shakeStart_);
  box->angle = effects::ShakeDegrees(t) * 3.14159265f / 180;
  const float k = effects::ShakeScale(t);
  engine::Rect& r = box->drawRect;
  // Scales about the centre: at k = 1.1 a width of 100 becomes 110 and x moves left by 5. A second
  // pass over the same layout would scale it again.
  r = {r.x - r.width * (k - 1) / 2, r.y - r.height * (k - 1) / 2, r.width * k, r.height * k};
}

}  // namespace frontend
