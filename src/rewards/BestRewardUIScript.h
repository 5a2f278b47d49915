#pragma once
// The best reward chest: one chest of the reward list as a row of slots, opened one balloon at a
// time after a short highlight, three more unlocks once for a rewarded advertisement, then back
// to the level's win panel. In scene "Main" the same screen serves the store: it shows the
// balloons, the unlock text and the gold, and leaving hides the store.
//
// The screens it leads to are wired by the scene builder as callbacks, so this folder needs no
// level or menu header.

#include <functional>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "rewards/BestRewardItemScript.h"

class BestRewardUIScript : public engine::Component {
 public:
  engine::Handle<engine::Image> iconBestReward;
  engine::Handle<engine::Text> goldText;  // optional
  engine::Handle<engine::Text> unlockText;
  engine::Handle<engine::Button> unLockButton, addMoreButton, nothanksButton, closeButton;
  std::vector<engine::Handle<BestRewardItemScript>> rewardList;
  int countUnLock = 3;
  bool onceMove = false;
  std::string selectReward, defualtReward;  // slot faces: highlighted, plain
  int repateRate = 0;
  std::vector<engine::Handle<BestRewardItemScript>> listButton;
  std::vector<engine::Handle<engine::Image>> balloonList;
  std::string selectBallon, defualtBallon;  // balloon markers: holding an unlock, empty

  // Wired by the scene: in "InGame" the level's win panel and its balloon row, in "Main" the
  // store screen. Any may be left unset.
  std::function<void()> showWinPanel;
  std::function<void()> hideStore;
  std::function<void()> lowerLevelBalloon;  // one balloon fewer in the level's row, stored
  std::function<void()> resetLevelBalloons;

  void SetValueGold();
  void SetBalloon();
  void Buttons();
  void UnLockOnClick();
  void AnimationSelect();
  void RandomSelectReward();
  bool CheckIfAllOpen() const;
  void FullRewarded();
  void FullRewarded(int getCurrent);
  void SetReward(BestRewardItemScript& slot);
  void AddMoveOnClick();
  void ResetCountBalloon();
  void NoThanksOnClick();
  void ShowNoThanks();
  void MoveToWin();

  // True while the highlight runs (the slot to open is already decided and paid).
  bool Highlighting() const { return static_cast<bool>(highlight_); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool InMain() const;
  bool InGame() const;
  bool AnyClosedSlot() const;
  // One unlock used, with what it cost in the store: a balloon, else an extra unlock.
  void SpendUnlock();
  void UpdateUnlockText();
  void StopHighlight();
  void Unsubscribe();

  // The unlock text's "of": three, or more when a visit starts with leftover extra unlocks.
  int unlocksShownOf_ = 3;
  engine::InvokeId highlight_;
  engine::InvokeId noThanks_;
  engine::Handle<BestRewardItemScript> opening_;  // decided at the press, shown when the highlight ends
};
