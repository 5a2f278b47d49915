#pragma once
// The store screen of scene "Main": a ring of pages of item cards (characters and balls sold
// for gold, gift items won with blueprint pieces, the item rewards of the balloon chests). A
// revealed card is put on by a tap, which also re-dresses the menu's preview. Reached from
// elsewhere as the menu's `storeUI2`.

#include <string>
#include <vector>

#include "core/MetaData.h"
#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "rewards/BestRewardItemScript.h"

class Store2UIScript : public engine::Component {
 public:
  engine::Handle<engine::Button> closeButton, rightButton, leftButton;
  engine::Handle<engine::Text> goldText;
  int index = 0;
  std::vector<engine::Handle<engine::GameObject>> storeUIList;  // the pages, in ring order
  std::vector<engine::Handle<BestRewardItemScript>> characterList, shieldList, balloonList, giftList;
  engine::Handle<engine::Image> CurrentCharacter1, CurrentCharacter3, CurrentCharacter4, CurrentShield4;
  std::string defultSprite, selectSprite;  // card faces: plain, the current item's

  // The store of this scene (the menu's `storeUI2`), or null.
  static Store2UIScript* Current();

  void SetValueGold();
  void FullStoreList();
  void FullBalloonList();
  void FullGiftList();
  void SetReward(BestRewardItemScript& rwd);
  void SetRewardBalloon(BestRewardItemScript& rwd);
  void SetCurrentShieldSkin();
  void SetCurrentSkinBallSprite();
  void LeftOnClick();
  void RightOnClick();
  void CloseOnClick();
  void DisableAllUIStore();

  // A card's tap: `type` becomes the current character (or ball), the cards are marked again
  // and the menu's preview is re-dressed at once.
  static void PutOn(MetaData::TypeItem type, bool character);

  bool filled() const { return filled_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void ShowPage();
  bool filled_ = false;
};
