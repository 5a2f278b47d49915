#pragma once
// The panel that shows what a redeemed promo code paid, one slot per reward entry.

#include <vector>

#include "menu/ItemPromoScript.h"
#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/Handle.h"

class PromoCodeRewardScript : public engine::Component {
 public:
  std::vector<engine::Handle<ItemPromoScript>> listPromoItems;  // the slots, in order
  engine::Handle<engine::Button> closeButton;

  void CloseOnClick();

 protected:
  // Bound at creation rather than at the first showing, so the close button works from the
  // very frame the panel appears.
  void Awake() override;
  void OnDestroy() override;
};
