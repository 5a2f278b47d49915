/*
 * Handles the tap on a catalog card: Awake binds it to the button, and the card component on the
 * same object supplies the item for Store2UIScript::PutOn.
 */
#include "menu/StoreSkinAndShieldItem.h"

#include "menu/Store2UIScript.h"
#include "engine/Button.h"
#include "engine/GameObject.h"
#include "rewards/BestRewardItemScript.h"

void StoreSkinAndShieldItem::Awake() {
  if (auto* button = gameObject().GetComponent<engine::Button>())
    button->onClick.Add<&StoreSkinAndShieldItem::TakeItemOnClick>(this);
}

void StoreSkinAndShieldItem::TakeItemOnClick() {
  const BestRewardItemScript* card = gameObject().GetComponent<BestRewardItemScript>();
  // Only a revealed card puts its item on.
  if (!card || !card->isOpen || card->VI.Type == MetaData::TypeItem::none) return;
  // Items other than skins are put on as balls.
  Store2UIScript::PutOn(card->VI.Type, card->VI.Item == MetaData::VirtualItem::Skin);
}
