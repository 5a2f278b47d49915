/*
 * Fills pages of item cards from the catalog and the balloon chest rewards, marks the cards of the
 * current character and ball, and steps through the pages as a ring. The first OnEnable runs the
 * three fill methods and then SetCurrentShieldSkin, which needs filled cards to compare with the
 * player's items. Catalog items are drawn by SetReward, chest entries by SetRewardBalloon. PutOn
 * is the way in for the card click handlers: it changes the player first, then has marks and
 * pictures rebuilt from the player. No selection is stored here; it is read from the player each
 * time.
 */
#include "menu/Store2UIScript.h"

#include <string>

#include "app/Catalog.h"
#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "core/ImageContainer.h"
#include "core/MetaData.h"
#include "menu/MainMenuManger.h"
#include "system/Log.h"
#include "engine/MeshRenderer.h"
#include "rewards/VandrelRewardController.h"

namespace {

using TypeItem = MetaData::TypeItem;

const ImageContainer* Pictures() { return GameManager::instance ? GameManager::instance->ImageContainer : nullptr; }

// The picture of a character or of a ball; the item id itself when the scene has no pictures.
std::string SkinPicture(const std::string& id) {
  const ImageContainer* p = Pictures();
  return p && !p->skinListSprite.empty() ? p->RetrunSkinSprite(id) : id;
}
std::string BallPicture(const std::string& id) {
  const ImageContainer* p = Pictures();
  return p && !p->shieldListSprite.empty() ? p->RetrunShieldSprite(id) : id;
}

// A type without a name gives an empty string, which the marking below treats as no match.
std::string Name(TypeItem type) { return std::string(MetaData::ToName(type).value_or("")); }

void Show(const engine::Handle<engine::GameObject>& o, bool shown) {
  if (o) o->SetActive(shown);
}

// The sprite is written only when the image is shown, so a hidden image keeps its last picture.
void ShowPicture(const engine::Handle<engine::Image>& image, bool shown, const std::string& sprite = {}) {
  if (!image) return;
  image->gameObject().SetActive(shown);
  if (shown) image->sprite = sprite;
}

// An item card left without an item: an empty record, drawn locked, matching no current item.
void Clear(BestRewardItemScript& card) {
  card.VI = {};
  card.balloonReward = nullptr;
  card.DrawOpen(false);
}

}  // namespace

Store2UIScript* Store2UIScript::Current() {
  MainMenuManger* menu = MainMenuManger::instance;
  return menu && menu->storeUI2 ? menu->storeUI2->GetComponent<Store2UIScript>() : nullptr;
}

void Store2UIScript::Awake() {
  // Bound at creation, so a press in the frame the screen first shows already reaches it.
  if (closeButton) closeButton->onClick.Add<&Store2UIScript::CloseOnClick>(this);
  if (rightButton) rightButton->onClick.Add<&Store2UIScript::RightOnClick>(this);
  if (leftButton) leftButton->onClick.Add<&Store2UIScript::LeftOnClick>(this);
}

void Store2UIScript::OnEnable() {
  // The first showing fills every page; later showings keep the cards as they are (a purchase
  // or a selection redraws them).
  if (filled_) return;
  // Set before the fill and never cleared here, so closing and reopening the screen does not
  // rebuild the cards.
  filled_ = true;
  SetValueGold();
  if (EconomyScript::Instance) {
    // Removing before adding keeps a single subscription, so one gold change updates the text
    // once.
    EconomyScript::Instance->EconomyChanged.Remove<&Store2UIScript::SetValueGold>(this);
    EconomyScript::Instance->EconomyChanged.Add<&Store2UIScript::SetValueGold>(this);
  }
  FullStoreList();
  FullBalloonList();
  FullGiftList();
  // Needed although FullStoreList already ends with this call: the balloon and gift pages were
  // still unfilled then, so their marks and pictures could not be right.
  SetCurrentShieldSkin();
}

void Store2UIScript::OnDestroy() {
  // The event belongs to the economy object, which may outlive this screen; a subscription left
  // behind would call into a destroyed component.
  if (EconomyScript::Instance) EconomyScript::Instance->EconomyChanged.Remove<&Store2UIScript::SetValueGold>(this);
}

void Store2UIScript::SetValueGold() {
  if (goldText) goldText->text = std::to_string(GameManager::Player ? GameManager::Player->Gold : 0);
}

void Store2UIScript::FullStoreList() {
  std::size_t characters = 0, shields = 0;
  for (const VandrelCore::VirtualItem& item : Catalog::Items()) {
    if (item.VC != MetaData::VirtualCurrency::Gold) continue;
    // Whatever is sold for gold and is not a skin lands on the ball page.
    auto& list = item.Item == MetaData::VirtualItem::Skin ? characterList : shieldList;
    // A reference, so that next++ advances the page's own counter, from which the clearing loops
    // below continue. With 5 gold skins and 8 character cards, characters ends at 5 and cards 5 to
    // 7 are cleared.
    std::size_t& next = item.Item == MetaData::VirtualItem::Skin ? characters : shields;
    if (next >= list.size()) continue;  // more items than cards: the first ones are shown
    if (BestRewardItemScript* card = list[next++].Get()) {
      card->VI = item;
      SetReward(*card);
    }
  }
  for (; characters < characterList.size(); ++characters)
    if (characterList[characters]) Clear(*characterList[characters]);
  for (; shields < shieldList.size(); ++shields)
    if (shieldList[shields]) Clear(*shieldList[shields]);
  // Refilling a card does not touch its background, so the marks are set again here.
  SetCurrentShieldSkin();
}

void Store2UIScript::FullGiftList() {
  std::size_t next = 0;
  for (const VandrelCore::VirtualItem& item : Catalog::Items()) {
    if (item.VC != MetaData::VirtualCurrency::Blueprint || next >= giftList.size()) continue;
    if (BestRewardItemScript* card = giftList[next++].Get()) {
      card->VI = item;
      SetReward(*card);
    }
  }
  for (; next < giftList.size(); ++next)
    if (giftList[next]) Clear(*giftList[next]);
}

void Store2UIScript::FullBalloonList() {
  std::size_t next = 0;
  if (VandrelRewardController::instance)
    for (const auto& entry : VandrelRewardController::instance->reward) {
      // Rewards that are not items are passed over without using up a card, so the item cards stay
      // contiguous from the front.
      if (!entry || !entry->IsItem() || next >= balloonList.size()) continue;
      if (BestRewardItemScript* card = balloonList[next++].Get()) {
        // Must be set before SetRewardBalloon, which dereferences it without a check.
        card->balloonReward = entry;
        SetRewardBalloon(*card);
      }
    }
  for (; next < balloonList.size(); ++next)
    if (balloonList[next]) Clear(*balloonList[next]);
}

// Draws a catalog card from its VI, which the caller must have set: either the amount object with
// a number or the item object with a picture, never both.
void Store2UIScript::SetReward(BestRewardItemScript& rwd) {
  const VandrelCore::VirtualItem& item = rwd.VI;
  const bool amount = item.Category == MetaData::Category::VirtualCurrency;
  Show(rwd.vcObject, amount);
  Show(rwd.viObject, !amount);
  if (amount) {
    // The catalog's own amount: the card has no reward entry to read one from.
    if (rwd.vcText) rwd.vcText->text = std::to_string(item.Amount);
  } else if (rwd.iconImage) {
    rwd.iconImage->sprite =
        item.Item == MetaData::VirtualItem::Skin ? SkinPicture(item.ItemID) : BallPicture(item.ItemID);
  }
  // Locked is the starting state, so a card that is drawn again for an item the player does not
  // own does not stay open.
  rwd.DrawOpen(false);
  if (GameManager::Player && GameManager::Player->IsOwned(item.ItemID)) rwd.DrawOpen(true);
}

void Store2UIScript::SetRewardBalloon(BestRewardItemScript& rwd) {
  const BalloonReward& entry = *rwd.balloonReward;
  const bool amount = entry.Category == MetaData::Category::VirtualCurrency;
  Show(rwd.vcObject, amount);
  Show(rwd.viObject, !amount);
  if (amount && rwd.vcText) rwd.vcText->text = std::to_string(entry.Value);
  rwd.DrawOpen(false);
  // The picture is set only once the reward's opened key exists; until then the card is drawn
  // locked and its icon is left as it was.
  if (entry.OpenedKeyExists()) {
    rwd.DrawOpen(true);
    const std::string name = Name(entry.VI);
    // The entry carries no skin or ball kind here, so the name decides: one containing "skin"
    // takes a character picture, any other a ball picture.
    if (rwd.iconImage)
      rwd.iconImage->sprite = name.find("skin") != std::string::npos ? SkinPicture(name) : BallPicture(name);
  }
}

// Refreshes the pictures, then gives each card the plain face and the matching ones the selected
// face, so the previous selection loses its mark in the same pass. Without a player the cards keep
// their faces.
void Store2UIScript::SetCurrentShieldSkin() {
  SetCurrentSkinBallSprite();
  if (!GameManager::Player) return;
  const std::string P = GameManager::Player->GetCurrantPlayer().ItemID;
  const std::string B = GameManager::Player->GetCurrantBall().ItemID;
  const auto mark = [&](const std::vector<engine::Handle<BestRewardItemScript>>& list, auto current) {
    for (const auto& card : list) {
      if (!card) continue;
      card->SetBackground(defultSprite);
      if (current(*card)) card->SetBackground(selectSprite);
    }
  };
  // Empty cards hold no id and match nothing.
  const auto is = [](const std::string& id, const std::string& current) { return !id.empty() && id == current; };
  mark(characterList, [&](const BestRewardItemScript& c) { return is(c.VI.ItemID, P); });
  mark(shieldList, [&](const BestRewardItemScript& c) { return is(c.VI.ItemID, B); });
  mark(balloonList, [&](const BestRewardItemScript& c) {
    // Chest entries have a type instead of an item id, so this match relies on the type's name
    // being equal to the catalog's ItemID.
    const std::string name = c.balloonReward ? Name(c.balloonReward->VI) : std::string();
    return is(name, B) || is(name, P);
  });
  // Gift cards can hold characters as well as balls, so they are compared with both current items.
  mark(giftList, [&](const BestRewardItemScript& c) { return is(c.VI.ItemID, P) || is(c.VI.ItemID, B); });
}

void Store2UIScript::SetCurrentSkinBallSprite() {
  if (!GameManager::Player) return;
  const VandrelCore::VirtualItem player = GameManager::Player->GetCurrantPlayer();
  const VandrelCore::VirtualItem ball = GameManager::Player->GetCurrantBall();
  ShowPicture(CurrentCharacter1, true, SkinPicture(player.ItemID));
  const auto any = [](const auto& list, auto pred) {
    for (const auto& card : list)
      if (card && pred(*card)) return true;
    return false;
  };
  // A page that holds the current character (else the current ball) shows its picture.
  const auto pick = [&](const engine::Handle<engine::Image>& image, auto typeOf, const auto& list) {
    // The check for none matters: a balloon card without a reward reports none, and a current item
    // of type none would otherwise match it.
    const auto holds = [&](TypeItem type) {
      return type != TypeItem::none && any(list, [&](const BestRewardItemScript& c) { return typeOf(c) == type; });
    };
    if (holds(player.Type))
      ShowPicture(image, true, SkinPicture(player.ItemID));
    else if (holds(ball.Type))
      ShowPicture(image, true, BallPicture(ball.ItemID));
    else
      ShowPicture(image, false);
  };
  // This page and the next are matched by type rather than by id, each through its own accessor,
  // because gift cards keep the type in VI and balloon cards in their reward entry.
  pick(
      CurrentCharacter3, [](const BestRewardItemScript& c) { return c.VI.Type; }, giftList);
  pick(
      CurrentCharacter4,
      [](const BestRewardItemScript& c) { return c.balloonReward ? c.balloonReward->VI : TypeItem::none; },
      balloonList);
  ShowPicture(CurrentShield4, true, BallPicture(ball.ItemID));
}

void Store2UIScript::DisableAllUIStore() {
  for (const auto& page : storeUIList) Show(page, false);
}

void Store2UIScript::ShowPage() {
  // The range check also covers an empty page list, where RightOnClick leaves index at -1 and
  // nothing is shown.
  if (index >= 0 && index < static_cast<int>(storeUIList.size()))
    Show(storeUIList[static_cast<std::size_t>(index)], true);
}

void Store2UIScript::LeftOnClick() {
  DisableAllUIStore();
  ++index;
  // Wraps past the end: with 4 pages, index 3 becomes 4 and then 0.
  if (index >= static_cast<int>(storeUIList.size())) index = 0;
  ShowPage();
}

void Store2UIScript::RightOnClick() {
  DisableAllUIStore();
  --index;
  // Wraps below zero: with 4 pages, index 0 becomes -1 and then 3.
  if (index < 0) index = static_cast<int>(storeUIList.size()) - 1;
  ShowPage();
}

void Store2UIScript::CloseOnClick() { gameObject().SetActive(false); }

// Static, so the card scripts need no handle to the screen. The player must be changed before the
// store and the menu are refreshed, since the store's marks are read back from the player. A
// missing store or menu only skips its own refresh; the choice is still made.
void Store2UIScript::PutOn(MetaData::TypeItem type, bool character) {
  if (!GameManager::Player) return;
  MainMenuManger* menu = MainMenuManger::instance;
  if (character)
    GameManager::Player->SetCurrantPlayer(type);
  else
    GameManager::Player->SetCurrantShield(type);
  if (Store2UIScript* store = Current()) store->SetCurrentShieldSkin();
  if (!menu) return;
  std::string wears;
  if (character) {
    menu->ButtonChangeCurrentSkin();
    if (menu->playerSkinsManger && menu->playerSkinsManger->SkinRenderer)
      wears = menu->playerSkinsManger->SkinRenderer->material;
  } else {
    menu->ButtonChangeCurrentBall();
    if (menu->CurrentPlayerBall) wears = menu->CurrentPlayerBall->name();
  }
  // What the preview shows now, read back from it, for anyone following the log.
  engine::Log::Info("Store: " + Name(type) + " put on; the preview " + (character ? "character wears " : "ball is ") +
                    (wears.empty() ? std::string("(none)") : wears));
}
