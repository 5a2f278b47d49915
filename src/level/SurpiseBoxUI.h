#pragma once
// The surprise box after a win: its bar shows the way to the next gift level (every nextGift-th
// level). Reaching one fills the bar and opens the blueprint unlock offer; otherwise, after a
// short pause, the player goes on to the win panel, or to the best reward chest with three
// balloons.

#include "engine/Button.h"
#include "engine/Handle.h"
#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Text.h"

class ScalebigbongScript;

class SurpiseBoxUI : public engine::Component {
 public:
  engine::Handle<engine::Image> sliderImage;
  engine::Handle<engine::Text> sliderText;
  engine::Handle<engine::Button> getGiftButton;

  void CalclateSlider();
  void EnableWinnerUI();
  void MoveToWin();
  void OnEarndReward();
  // The gift button's action: none. The offer opens through the filled bar only; the button is
  // drawn as a picture, not as something to press.
  void WatchAdsAndGetGift() {}

  int percent() const { return percent_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetPercent(int value);
  bool calculated_ = false;
  int percent_ = 0;
};
