#pragma once
// What the simulated service kits put over the game in the window, as a phone would: the
// full-screen advertisement (a plain card that says it is one, a countdown and a close button),
// the banner strip at the bottom of the screen, and the system dialog asking for notification
// permission. The layout is plain data (tested without a window); the UI renderer draws it and
// the window's taps go to it first.

#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/RectTransform.h"

namespace engine {
class AdKit;
class PushKit;
}  // namespace engine

namespace frontend {

enum class OverlayAction { None, CloseAd, AllowPush, DenyPush };

struct OverlayItem {
  engine::Rect rect;  // screen pixels, origin bottom-left
  engine::Color colour;
  std::string sprite;  // empty: a plain rectangle
  std::string text;    // drawn centred in `rect` when not empty
  int fontPx = 0;
  bool bold = false;
  OverlayAction action = OverlayAction::None;
};

class ServiceOverlay {
 public:
  // Rebuilds the items from the kits' state for a screen of `width` x `height` pixels.
  void Build(const engine::AdKit& ads, const engine::PushKit& push, int width, int height);
  const std::vector<OverlayItem>& items() const { return items_; }
  // Whether the overlay takes every tap (an advertisement or the dialog is up).
  bool modal() const { return modal_; }
  // Whether a tap at `p` lands on the banner strip, which shows over the game.
  bool OnBanner(engine::Vector2 p) const { return banner_ && banner_->Contains(p); }
  // The action of the topmost item under `p`.
  OverlayAction HitTest(engine::Vector2 p) const;
  // Carries `action` out on the kits; true when something happened.
  static bool Apply(OverlayAction action, engine::AdKit& ads, engine::PushKit& push);

 private:
  void Advertisement(const engine::AdKit& ads, float w, float h);
  void Banner(const engine::AdKit& ads, float w, float h);
  void PushDialog(float w, float h);

  std::vector<OverlayItem> items_;
  std::optional<engine::Rect> banner_;
  bool modal_ = false;
};

}  // namespace frontend
