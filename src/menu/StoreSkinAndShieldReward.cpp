/*
 * Gives one card two click behaviours, chosen by the active scene at the moment of the tap.
 * Outside the main scene the tap is forwarded to the chest's unlock and ends there; in it, the
 * card's revealed reward goes to Store2UIScript::PutOn.
 */
#include "menu/StoreSkinAndShieldReward.h"

#include <string>

#include "core/MetaData.h"
#include "level/GameManger.h"
#include "menu/Store2UIScript.h"
#include "engine/Button.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "rewards/BestRewardItemScript.h"
#include "rewards/BestRewardUIScript.h"

void StoreSkinAndShieldReward::Awake() {
  if (auto* button = gameObject().GetComponent<engine::Button>())
    button->onClick.Add<&StoreSkinAndShieldReward::TakeItemOnClick>(this);
}

void StoreSkinAndShieldReward::TakeItemOnClick() {
  if (world().activeSceneName() != MetaData::Strings::Scenes::Main) {
    // The level's chest: a tap on a slot is a press of its unlock, while that can be pressed.
    BestRewardUIScript* chest = GameManger::instance ? GameManger::instance->bestRewardUI.Get() : nullptr;
    // The same conditions a direct press would need, so a tap cannot unlock while the button is
    // hidden or disabled.
    if (chest && chest->unLockButton && chest->unLockButton->gameObject().activeInHierarchy() &&
        chest->unLockButton->interactable)
      chest->UnLockOnClick();
    return;
  }
  const BestRewardItemScript* card = gameObject().GetComponent<BestRewardItemScript>();
  if (!card || !card->isOpen || !card->balloonReward || card->balloonReward->VI == MetaData::TypeItem::none) return;
  const MetaData::TypeItem type = card->balloonReward->VI;
  // Same name rule as in SetRewardBalloon, so picture and action agree.
  const bool character = std::string(MetaData::ToName(type).value_or("")).find("skin") != std::string::npos;
  Store2UIScript::PutOn(type, character);
}
