#pragma once
// The promo-code window and its reward panel, built under the main menu's canvas. Both start
// hidden; the menu's promo button shows the window.

#include "engine/World.h"

class PromoCodeUI;
class PromoCodeRewardScript;

namespace content {

struct PromoWindows {
  PromoCodeUI* window = nullptr;            // object "PromoCodeUI"
  PromoCodeRewardScript* reward = nullptr;  // object "PromoReward", drawn above the window
};

// Objects, by the naming rule: "PromoCodeUI" with "InputText", "ContantText", "TakePromoButton"
// and "PromoCloseButton"; "PromoReward" with the slots "ListPromoItems0".. (each with "Icon<i>"
// and "ValueText<i>") and "PromoRewardCloseButton". The two close buttons are shown together,
// so their names say whose they are.
PromoWindows BuildPromoWindows(engine::World& world, engine::Transform& parent);

// Reward slots on the panel: a campaign pays every entry, and shows this many.
inline constexpr int kPromoRewardSlots = 4;

}  // namespace content
