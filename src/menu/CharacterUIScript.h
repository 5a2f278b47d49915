#pragma once
// The purchase page of the store (characters, or balls): a random locked card of the page for
// 2500 gold, and 350 gold for a rewarded advertisement.
//
// The card won is drawn at the press, and the gold and the item are written together then; the
// 3.5 s highlight that follows only shows the choice and ends on that card. Quitting during the
// highlight therefore loses nothing and gives nothing twice.

#include "menu/GiftScript.h"
#include "engine/Button.h"
#include "engine/Math.h"

class CharacterUIScript : public GiftScript {
 public:
  static constexpr int kPrice = 2500;
  static constexpr int kAdvertisementGold = 350;
  static constexpr float kTickSeconds = 0.5f;
  static constexpr int kLastTick = 6;  // the tick after it (the eighth) reveals the card

  engine::Handle<engine::Button> watchAdsButton, buyButton;
  // The buy button's face while a purchase can run, and while it cannot.
  engine::Color buyColour = engine::Color::White(), buyDisabledColour{0.55f, 0.57f, 0.62f, 1};
  // The advertisement button's face while a video is ready to play; greyed like the buy button
  // while none is.
  engine::Color watchColour = engine::Color::White();

  // Without a ready video the press only asks for one to load: nothing would pay for it.
  void WatchOnClick();
  void OnEarndReward();
  // Refused, with the click only, while a purchase shows, when the gold is short, or when the
  // page has nothing left to win.
  void BuyOnClick();
  void BuyItem();
  // One highlight tick of the running purchase; the last reveals the card won.
  BestRewardItemScript* AnimationSelect();

  bool Buying() const { return static_cast<bool>(winner_); }
  // The buy button's look: usable only while the page has a card left to win.
  void RefreshBuyButton();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void FinishPurchase();
  void StopListening();

  engine::Handle<BestRewardItemScript> winner_;  // decided and saved at the press
  engine::InvokeId ticks_;
};
