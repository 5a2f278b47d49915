#pragma once
// The reward track widget of the main menu: a bar of passes towards the reward at
// "CurrentIndexReward", and a button that plays a rewarded advertisement for one pass. It
// follows the controller's three notices while it lives.

#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Image.h"
#include "engine/Text.h"

class RewardUIView : public engine::Component {
 public:
  engine::Handle<engine::Image> fillAmountImage;
  engine::Handle<engine::Text> currentAmountText;
  engine::Handle<engine::Button> getRewardButton;

  void OnGetRewardButtonClick();
  void OnPassReward();
  void ReadyToRewarded();
  void OnIncreaseFillLevel();
  void ResetUI();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnAdClosed();
  void Unsubscribe();
  bool listening_ = false;
};
