/*
 * Lays out, as a flat list of rectangles with text, colour and an action, what the service kits
 * show over the game. Build redoes the whole list from the kits' state, appending the banner
 * first, then the advertisement, then the permission dialog, so list order is also stacking order.
 * HitTest walks that list backwards to find what a tap means, and Apply passes the resulting
 * action to the kit concerned. The layout is a snapshot: a change in a kit shows only after the
 * next Build.
 */
#include "frontend/ServiceOverlay.h"

#include <algorithm>
#include <cmath>

#include "kits/AdKit.h"
#include "system/Application.h"
#include "kits/PushKit.h"

namespace frontend {

namespace {

// Sizes are given on the game's 1080 x 1920 reference screen and scaled like its canvases.
float Unit(float w, float h) { return std::min(w / 1080.0f, h / 1920.0f); }

// The engine's rectangles start at their bottom-left corner, so half the size is taken off the
// centre.
engine::Rect Centred(float cx, float cy, float width, float height) {
  return {cx - width / 2, cy - height / 2, width, height};
}

// Font sizes never drop below 8 pixels, so text survives tiny windows: at unit 0.5 a 34 becomes
// 17, but at unit 0.1 it would round to 3 and is raised to 8.
int Px(float referencePx, float unit) { return std::max(8, static_cast<int>(std::lround(referencePx * unit))); }

constexpr engine::Color kInk{0.12f, 0.13f, 0.16f, 1};
constexpr engine::Color kMuted{0.42f, 0.44f, 0.50f, 1};
constexpr engine::Color kAccent{0.16f, 0.47f, 0.96f, 1};

}  // namespace

void ServiceOverlay::Build(const engine::AdKit& ads, const engine::PushKit& push, int width, int height) {
  items_.clear();
  // Banner sets this only when it finds a visible banner, so without the reset OnBanner would go
  // on claiming taps for a strip that has gone.
  banner_.reset();
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  Banner(ads, w, h);
  if (ads.IsShowing()) Advertisement(ads, w, h);
  if (push.PromptPending()) PushDialog(w, h);
  // A banner alone does not count, so the game stays playable around it.
  modal_ = ads.IsShowing() || push.PromptPending();
}

void ServiceOverlay::Banner(const engine::AdKit& ads, float w, float h) {
  const float u = Unit(w, h);
  for (const engine::AdKit::Banner& b : ads.Banners()) {
    if (!b.visible) continue;
    // A 320 x 50 banner, as phones show it, centred on the bottom (or top) edge.
    const float bw = std::min(w, 960.0f * u), bh = 150.0f * u;
    // The y axis points up, so the top edge is h and the strip hangs one height below it; any
    // other position puts it at 0.
    const float y = b.position == engine::BannerPosition::TopCenter ? h - bh : 0;
    const engine::Rect r{(w - bw) / 2, y, bw, bh};
    banner_ = r;
    items_.push_back({r, b.background, "", "", 0, false, OverlayAction::None});
    items_.push_back(
        {{r.x, r.yMax() - 2 * u, r.width, 2 * u}, {0.8f, 0.8f, 0.82f, 1}, "", "", 0, false, OverlayAction::None});
    items_.push_back({{r.x + 20 * u, r.y, 90 * u, r.height}, kMuted, "", "Ad", Px(34, u), true, OverlayAction::None});
    items_.push_back({{r.x + 110 * u, r.y, r.width - 130 * u, r.height},
                      kInk,
                      "",
                      "Your game could be advertised here",
                      Px(40, u),
                      false,
                      OverlayAction::None});
    return;  // one banner at a time, as the game makes one
  }
}

// Build calls this only while an advertisement is showing, which the unchecked dereference below
// relies on.
void ServiceOverlay::Advertisement(const engine::AdKit& ads, float w, float h) {
  const engine::AdKit::Showing s = *ads.CurrentShowing();
  const float u = Unit(w, h);
  const bool rewarded = s.format == engine::AdFormat::Rewarded;
  // The game shows faintly through, but nothing behind can be touched.
  items_.push_back({{0, 0, w, h}, {0.05f, 0.06f, 0.09f, 0.86f}, "", "", 0, false, OverlayAction::None});

  // The items on the card are offset from its edges in reference units. With the 900-unit height,
  // measured from the card's foot, the heading spans 750 to 860, the title 620 to 740, the ring
  // 248 to 508, the caption 110 to 200 and the progress bar 60 to 76, so changing one offset or
  // the height can make neighbours overlap.
  const engine::Rect card = Centred(w / 2, h / 2, std::min(w * 0.9f, 900.0f * u), 900.0f * u);
  items_.push_back({card, {0.97f, 0.97f, 0.99f, 1}, "button", "", 0, false, OverlayAction::None});
  const float top = card.yMax();
  items_.push_back({{card.x, top - 150 * u, card.width, 110 * u},
                    kMuted,
                    "",
                    "ADVERTISEMENT",
                    Px(40, u),
                    true,
                    OverlayAction::None});
  items_.push_back({{card.x, top - 280 * u, card.width, 120 * u},
                    kInk,
                    "",
                    rewarded ? "Rewarded video" : "Sponsored break",
                    Px(64, u),
                    true,
                    OverlayAction::None});

  // Rounds up so the countdown reaches 0 only when the time is really over: 2.3 s left shows 3.
  // The tiny subtraction keeps floating-point residue from adding a second, so 2.0000001 shows 2.
  const int seconds = static_cast<int>(std::ceil(s.Remaining() - 1e-6));
  const engine::Rect ring = Centred(w / 2, card.y + card.height * 0.42f, 260 * u, 260 * u);
  items_.push_back({ring, kAccent, "circle", "", 0, false, OverlayAction::None});
  items_.push_back({ring, {1, 1, 1, 1}, "", std::to_string(seconds), Px(120, u), true, OverlayAction::None});
  const std::string caption =
      rewarded ? (seconds > 0 ? "Reward in " + std::to_string(seconds) + " s" : "Reward earned")
               : (seconds > 0 ? "Back to the game in " + std::to_string(seconds) + " s" : "Back to the game");
  items_.push_back(
      {{card.x, card.y + 110 * u, card.width, 90 * u}, kMuted, "", caption, Px(44, u), false, OverlayAction::None});

  // How much has played, along the card's foot.
  const float fraction = s.duration > 0 ? static_cast<float>(std::clamp(s.elapsed / s.duration, 0.0, 1.0)) : 1.0f;
  const engine::Rect bar{card.x + 60 * u, card.y + 60 * u, card.width - 120 * u, 16 * u};
  items_.push_back({bar, {0.86f, 0.87f, 0.90f, 1}, "", "", 0, false, OverlayAction::None});
  // Drawn over the grey track from the same left edge. On the reference screen the track is 780
  // wide, so 7.5 s of 30 gives a fraction of 0.25 and a fill of 195.
  items_.push_back({{bar.x, bar.y, bar.width * fraction, bar.height}, kAccent, "", "", 0, false, OverlayAction::None});

  // The close button: a phone puts it in the top corner; an interstitial shows it after a second.
  const engine::Rect close = Centred(w - 110 * u, h - 110 * u, 120 * u, 120 * u);
  if (s.Closable()) {
    items_.push_back({close, {1, 1, 1, 0.9f}, "circle", "", 0, false, OverlayAction::CloseAd});
    // The letter lies over the circle with the same rectangle, so it is the item HitTest meets
    // first and must carry CloseAd too; with None it would swallow the tap.
    items_.push_back({close, kInk, "", "X", Px(56, u), true, OverlayAction::CloseAd});
    if (rewarded && seconds > 0)
      items_.push_back({{close.x - 420 * u, close.y, 400 * u, close.height},
                        {1, 1, 1, 0.75f},
                        "",
                        "Close: no reward",
                        Px(36, u),
                        false,
                        OverlayAction::None});
  }
}

// The full-screen dimmer carries no action and is appended after any advertisement, so while the
// dialog is up that advertisement's close button cannot be reached.
void ServiceOverlay::PushDialog(float w, float h) {
  const float u = Unit(w, h);
  items_.push_back({{0, 0, w, h}, {0, 0, 0, 0.45f}, "", "", 0, false, OverlayAction::None});
  const engine::Rect card = Centred(w / 2, h / 2, std::min(w * 0.86f, 820.0f * u), 520.0f * u);
  items_.push_back({card, {0.96f, 0.96f, 0.97f, 1}, "button", "", 0, false, OverlayAction::None});
  const std::string product = engine::Application::productName();
  // Measured from the foot of the 520-unit card, this text spans 290 to 470, the smaller one 170
  // to 280, and the buttons fill the lowest 140.
  items_.push_back({{card.x + 40 * u, card.yMax() - 230 * u, card.width - 80 * u, 180 * u},
                    kInk,
                    "",
                    "\"" + product + "\" would like to send you notifications",
                    Px(50, u),
                    true,
                    OverlayAction::None});
  items_.push_back({{card.x + 40 * u, card.yMax() - 350 * u, card.width - 80 * u, 110 * u},
                    kMuted,
                    "",
                    "Notifications may include alerts, sounds and badges.",
                    Px(38, u),
                    false,
                    OverlayAction::None});
  const float rowH = 140 * u;
  items_.push_back(
      {{card.x, card.y + rowH, card.width, 2 * u}, {0.8f, 0.8f, 0.83f, 1}, "", "", 0, false, OverlayAction::None});
  // Starts one unit left of the middle, so the two-unit divider straddles the line where the
  // buttons meet.
  items_.push_back({{card.x + card.width / 2 - u, card.y, 2 * u, rowH},
                    {0.8f, 0.8f, 0.83f, 1},
                    "",
                    "",
                    0,
                    false,
                    OverlayAction::None});
  items_.push_back(
      {{card.x, card.y, card.width / 2, rowH}, kAccent, "", "Don't Allow", Px(46, u), false, OverlayAction::DenyPush});
  items_.push_back({{card.x + card.width / 2, card.y, card.width / 2, rowH},
                    kAccent,
                    "",
                    "Allow",
                    Px(46, u),
                    true,
                    OverlayAction::AllowPush});
}

// The search stops at the first item containing the point even when its action is None, so
// appending a decorative item over a button disables the button there.
OverlayAction ServiceOverlay::HitTest(engine::Vector2 p) const {
  // The topmost item under the tap decides: a dialog's card keeps the taps from what it covers.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if (it->rect.Contains(p)) return it->action;
  return OverlayAction::None;
}

// The result for a real action is whatever the kit reports, so a tap that the kit does not act on
// can still come back false.
bool ServiceOverlay::Apply(OverlayAction action, engine::AdKit& ads, engine::PushKit& push) {
  switch (action) {
    case OverlayAction::None:
      return false;
    case OverlayAction::CloseAd:
      return ads.Close();
    case OverlayAction::AllowPush:
      return push.Answer(true);
    case OverlayAction::DenyPush:
      return push.Answer(false);
  }
  // Reached only if `action` holds a value outside the enumerators.
  return false;
}

}  // namespace frontend
