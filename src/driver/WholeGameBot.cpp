/*
 * Plays the whole game through its buttons, with a policy making the choices. Act is called again
 * and again; a look deals with an advertisement first, then the notification prompt, then the
 * level or the menu, depending on the scene. Nothing in it blocks: what was decided or begun is
 * kept in members such as the decision flags, looking_ and storeStep_, and the next look goes on
 * from there. LevelStarted clears the decisions made once a level, and Attach drops what belonged
 * to the clock and screen of an earlier game. Choices, gains and the first fault pile up until the
 * Take methods hand them over.
 */
#include "driver/WholeGameBot.h"

#include <algorithm>
#include <utility>

#include "driver/HeadlessDriver.h"
#include "driver/WholeGamePolicy.h"
#include "app/Catalog.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "core/MetaData.h"
#include "level/GameManger.h"
#include "menu/CharacterUIScript.h"
#include "menu/MainMenuManger.h"
#include "menu/Store2UIScript.h"
#include "kits/AdKit.h"
#include "engine/Button.h"
#include "engine/GameObject.h"
#include "system/PrefsStore.h"
#include "kits/PushKit.h"
#include "kits/ServiceKits.h"
#include "engine/World.h"
#include "services/AdKitBridge.h"

namespace driver {

namespace {

using Scenes = MetaData::Strings::Scenes;
using Keys = MetaData::Strings::Keys;
using IteamsType = MetaData::Enumrations::IteamsType;

// How often the bot looks at the screen: a person's reaction, and cheap for long runs.
constexpr double kLookSeconds = 0.1;
// After the level skip's button, the advertisement is waited for this long before the bot takes
// the menu button instead (none was ready).
constexpr double kSkipAdWaitSeconds = 2;

// The screens and panels named in a message about a run that stopped moving.
constexpr const char* kScreens[] = {"StartPanel",   "ShopPanel",  "SettingsPanel",   "RateUsPanel",  "GamePlayPanel",
                                    "WinPanel",     "LosePanel",  "CollectMissedUI", "SurpiseBoxUI", "UnLuckUI",
                                    "BestRewardUI", "SkipButton", "StoreUI2"};

// Without a player this is 0, so nothing with a price looks affordable.
int Gold() { return GameManager::Player ? GameManager::Player->Gold : 0; }

std::string Store(std::string_view key) { return engine::PrefsStore::Current().GetString(std::string(key)); }

std::string PageName(int page) { return "StoreUIList" + std::to_string(page); }

// The item a store card puts on when tapped: its catalog item, or the chest prize it shows.
std::string CardItem(const BestRewardItemScript& card) {
  if (!card.VI.ItemID.empty()) return card.VI.ItemID;
  // A prize that is no item, or whose name is not known, gives an empty string, and PlanStoreVisit
  // passes over such a card.
  if (card.balloonReward && card.balloonReward->IsItem())
    return std::string(MetaData::ToName(card.balloonReward->VI).value_or(""));
  return {};
}

// The cards of one store page: they sit right under it.
std::vector<BestRewardItemScript*> PageCards(const Store2UIScript& store, int page) {
  std::vector<BestRewardItemScript*> out;
  // storePage_ is -1 while no page is chosen, so a page out of range gives no cards instead of a
  // bad index.
  if (page < 0 || page >= static_cast<int>(store.storeUIList.size())) return out;
  const engine::GameObject* pageObject = store.storeUIList[static_cast<std::size_t>(page)].Get();
  if (!pageObject) return out;
  // The loop goes over pointers to the four lists, so none of them is copied. A card belongs to
  // the page when its direct parent is the page's own transform, compared by address.
  for (const auto* list : {&store.characterList, &store.shieldList, &store.giftList, &store.balloonList})
    for (const auto& card : *list)
      if (card && card->transform().parent() == &pageObject->transform()) out.push_back(card.Get());
  return out;
}

// Compares with both the character and the ball in use, since the item may be either. Without a
// player nothing is worn.
bool Worn(const std::string& item) {
  MinePlayer* player = GameManager::Player.get();
  return player && (player->GetCurrantPlayer().ItemID == item || player->GetCurrantBall().ItemID == item);
}

// What a player knows before opening the store: whether it still sells something they lack.
bool StoreSellsSomethingNew() {
  const MinePlayer* player = GameManager::Player.get();
  if (!player) return false;
  try {
    const auto& items = Catalog::Items();
    return std::any_of(items.begin(), items.end(), [&](const VandrelCore::VirtualItem& item) {
      // Only items priced in gold count. One that is not yet owned is enough for a yes.
      return item.VC == MetaData::VirtualCurrency::Gold && !player->IsOwned(item.ItemID);
    });
  } catch (const std::exception&) {
    return false;  // no catalog: the store's pages are empty (the game said so when it built them)
  }
}

}  // namespace

WholeGameBot::WholeGameBot(HeadlessDriver& game, WholeGamePolicy& policy) : game_(&game), policy_(policy) {
  // A reward counts as the level skip only after that button was pressed, so rewards from the
  // other offers do not set the flag. The listener holds `this`, so the destructor has to remove
  // it.
  rewardToken_ = AdKitBridge::Notices().Add([this](const AdNotice& n) {
    if (n.what == "reward" && skipLevelPressed_) levelSkipWatched_ = true;
  });
}

WholeGameBot::~WholeGameBot() { AdKitBridge::Notices().Remove(rewardToken_); }

// Times kept from the old game mean nothing on the new clock: a nextLook_ of 500 would leave Act
// idle until the new game got there. The decisions made once a level are not touched here,
// LevelStarted resets those.
void WholeGameBot::Attach(HeadlessDriver& game) {
  game_ = &game;
  // The new game's clock starts at zero.
  nextLook_ = 0;
  looking_.clear();
  adSeen_ = false;
  watchTappedOn_.clear();
}

void WholeGameBot::LevelStarted() {
  skipLevelPressed_ = levelSkipWatched_ = false;
  stageSkipDecided_ = loseDecided_ = addMoreDecided_ = false;
  goldBonusAsked_ = shopDone_ = storeDone_ = false;
  wantSkin_ = wantBall_ = false;
}

// The exchange leaves an empty list behind, so each entry is handed over once.
std::vector<std::string> WholeGameBot::TakeGot() { return std::exchange(got_, {}); }

std::string WholeGameBot::TakeFault() { return std::exchange(fault_, {}); }

std::vector<std::string> WholeGameBot::TakeChoices() {
  std::vector<std::string> out;
  // choices_ and counts_ run side by side, one count for each choice, and have to be changed
  // together. A choice made once is written without a count.
  for (std::size_t i = 0; i < choices_.size(); ++i)
    out.push_back(counts_[i] > 1 ? choices_[i] + " x" + std::to_string(counts_[i]) : choices_[i]);
  choices_.clear();
  counts_.clear();
  return out;
}

void WholeGameBot::Choose(std::string choice) {
  // Repeats in a row read as one entry with a count ("chest slot opened x3").
  if (!choices_.empty() && choices_.back() == choice) {
    ++counts_.back();
    return;
  }
  choices_.push_back(std::move(choice));
  counts_.push_back(1);
}

// nextLook_, lookedAt_, adCloseAt_ and skipLevelPressedAt_ are all set from this clock and
// compared with it. A time from another clock must not be mixed in.
double WholeGameBot::Now() const { return game_->world().time().unscaledTime; }

bool WholeGameBot::Shown(const char* name) const { return game_->world().Find(name) != nullptr; }

// The first call with a new name draws a pause, and calls with the same name return true once it
// has passed. Asking for a different name starts over, so code that asks for two names in turn on
// every look could wait forever.
bool WholeGameBot::Looked(const std::string& what) {
  if (looking_ != what) {
    looking_ = what;
    lookedAt_ = Now() + policy_.Pause();
  }
  return Now() >= lookedAt_;
}

bool WholeGameBot::Tap(const char* name, const std::string& choice) {
  // An empty answer from Press means that the tap went through. After a failed one looking_ is
  // kept, so the next look tries again without a new pause.
  if (!Shown(name) || !game_->Press(name).empty()) return false;  // not there, or not interactable yet
  looking_.clear();                                               // the next screen gets its own look
  if (!choice.empty()) Choose(choice);
  return true;
}

bool WholeGameBot::TapWatch(const char* name, const std::string& choice) {
  if (!Tap(name, choice)) return false;
  // Remembered so that AdCameAfterWatch can tell whether an advertisement followed.
  // WatchAdvertisement clears it as soon as one is seen.
  watchTappedOn_ = name;
  return true;
}

bool WholeGameBot::AdCameAfterWatch(const char* name) {
  // The same offer back with no advertisement seen since its watch button: none was ready.
  if (watchTappedOn_ != name) return true;
  watchTappedOn_.clear();
  Choose("no advertisement ready");
  return false;
}

std::string WholeGameBot::DescribeScreen() const {
  engine::World& w = game_->world();
  std::string s = "scene " + w.activeSceneName();
  for (const char* name : kScreens)
    if (Shown(name)) s += std::string(", ") + name;
  if (engine::ServiceKits::Current().adKit().IsShowing()) s += ", an advertisement";
  return s;
}

void WholeGameBot::Act() {
  if (Now() < nextLook_) return;
  // Counted from now and not from the previous due time, so a long frame is not followed by
  // several looks in a row.
  nextLook_ = Now() + kLookSeconds;
  engine::ServiceKits& kits = engine::ServiceKits::Current();
  if (kits.adKit().IsShowing()) {
    WatchAdvertisement();
    return;
  }
  // Reset when no advertisement is on screen, so the next one gets its own decision and closing
  // time.
  adSeen_ = false;
  if (kits.pushKit().PromptPending()) {
    if (!Looked("push")) return;
    const bool allow = policy_.AllowPush();
    kits.pushKit().Answer(allow);
    // Cleared so that another prompt, or the screen behind this one, gets a pause of its own.
    looking_.clear();
    Choose(allow ? "notifications allowed" : "notifications denied");
    return;
  }
  const std::string& scene = game_->world().activeSceneName();
  if (scene == Scenes::InGame) {
    GameManger* level = GameManger::instance;
    // The scene can be active while its manager is not there. This look is then dropped and the
    // next one tries again.
    if (!level) return;
    if (!level->GameEnd)
      InLevel();
    else
      AfterLevel();
  } else if (scene == Scenes::Main) {
    InMenu();
  }
}

void WholeGameBot::WatchAdvertisement() {
  engine::AdKit& kit = engine::ServiceKits::Current().adKit();
  const std::optional<engine::AdKit::Showing> showing = kit.CurrentShowing();
  if (!showing) return;
  const bool rewarded = showing->format == engine::AdFormat::Rewarded;
  // Decided once for each advertisement. Drawing again on every look would ask the policy many
  // times and keep moving the closing time ahead.
  if (!adSeen_) {
    adSeen_ = true;
    watchTappedOn_.clear();
    adCloseEarly_ = rewarded && policy_.CloseEarly();
    // An interstitial is closed as soon as it lets a person; a rewarded one closed early goes a
    // second or two in.
    adCloseAt_ = Now() + (rewarded ? 1 : 0) + policy_.Pause();
  }
  if (rewarded && !adCloseEarly_) return;  // watched to its end on the game clock
  // Both have to hold: the bot's own moment has come, and the advertisement allows closing. With a
  // pause of 0.5 s, a rewarded one first seen at 10 s is due at 11.5 s and an interstitial at 10.5
  // s.
  if (Now() < adCloseAt_ || !showing->Closable()) return;
  if (kit.Close()) Choose(rewarded ? "advertisement closed early" : "interstitial closed");
}

void WholeGameBot::InLevel() {
  if (!Shown("SkipButton")) {
    // The button has gone, so its next appearance is a new offer with a new decision.
    stageSkipDecided_ = false;
    return;
  }
  if (stageSkipDecided_ || !Looked("SkipButton")) return;
  // Set before the policy is asked, so that a no also holds for as long as the button stays.
  stageSkipDecided_ = true;
  looking_.clear();
  if (policy_.SkipForAd()) TapWatch("SkipButton", "stage skip watched");
}

void WholeGameBot::AfterLevel() {
  // The panels are tested in a fixed order, and the first one shown takes the whole look. A panel
  // that lies over another must therefore be tested before it.
  if (Shown("UnLuckUI")) {
    if (!Looked("UnLuckUI")) return;
    if (Shown("SelectButton")) {
      // Read before the tap, so the entry names the item as it was offered.
      const std::string item = GameManger::instance ? GameManger::instance->virtualItem.ItemID : std::string();
      if (Tap("SelectButton")) Got("put on " + item + " (unlock offer)");
      return;
    }
    // The order matters: when no advertisement came after the last watch tap, the policy is not
    // asked and the offer is declined below.
    if (AdCameAfterWatch("UnLuckButtonOk") && policy_.WatchOffer()) {
      TapWatch("UnLuckButtonOk", "unlock offer watched");
      return;
    }
    // Both buttons decline the offer, and the policy just picks which one is used.
    Tap(policy_.Pick(2) == 0 ? "UnLuckButtonCancle" : "UnLuckButtonExit", "unlock offer declined");
    return;
  }
  if (Shown("CollectMissedUI")) {
    if (!Looked("CollectMissedUI")) return;
    if (AdCameAfterWatch("CollectMissedButtonOk") && policy_.WatchOffer())
      TapWatch("CollectMissedButtonOk", "key offer watched");
    else
      Tap("CollectMissedButtonCancle", "key offer declined");
    return;
  }
  if (Shown("BestRewardUI")) {
    // Every unlock is used; the highlight of one must end before the next is taken.
    if (Shown("UnLockButton")) {
      if (Looked("UnLockButton")) Tap("UnLockButton", "chest slot opened");
      return;
    }
    if (Shown("AddMoreButton") && !addMoreDecided_) {
      if (!Looked("AddMoreButton")) return;
      // Offered once a level. On later looks the bot goes straight on to the button that ends the
      // chest screen, also when no advertisement followed the tap.
      addMoreDecided_ = true;
      looking_.clear();
      if (policy_.WatchOffer() && TapWatch("AddMoreButton", "three more unlocks watched")) return;
      Choose("three more unlocks declined");
    }
    if (Shown("NothanksButton") && Looked("NothanksButton")) Tap("NothanksButton");
    return;
  }
  if (Shown("WinPanel")) {
    if (Looked("WinPanel")) Tap("ButtonGoMainMenu");
    return;
  }
  if (Shown("LosePanel")) {
    if (!Looked("LosePanel")) return;
    if (!loseDecided_) {
      loseDecided_ = true;
      if (policy_.SkipForAd() && TapWatch("ButtonSkipLevel", "level skip watched")) {
        // Makes the listener from the constructor count a reward that comes from now on as the
        // level skip.
        skipLevelPressed_ = true;
        skipLevelPressedAt_ = Now();
        return;
      }
    }
    // While an advertisement is showing Act does not get here, so this wait is for one that has
    // not appeared. After a press at 30 s the menu button is free to be tapped from 32 s.
    if (skipLevelPressed_ && Now() - skipLevelPressedAt_ < kSkipAdWaitSeconds) return;
    Tap("ButtonGoMainMenu");
  }
  // The surprise box moves on by itself.
}

void WholeGameBot::InMenu() {
  MainMenuManger* menu = MainMenuManger::instance;
  // The menu's prices and candidates are read further down, so nothing is done until it has
  // started.
  if (!menu || !menu->started()) return;
  if (Shown("RateUsPanel")) {
    if (Looked("RateUsPanel")) Tap("ButtonRateUsLater", "rate us later");
    return;
  }
  if (Shown("ShopPanel")) {
    InShop();
    return;
  }
  if (Shown("StoreUI2")) {
    InStore();
    return;
  }
  if (Shown("SettingsPanel")) {
    if (Looked("SettingsPanel")) Tap("ButtonBackToMain");
    return;
  }
  // Reached when none of the panels above is open, so the start screen is what the bot sees.
  if (!Shown("ButtonStartTheGame") || !Looked("StartPanel")) return;

  const bool skinsLeft = !menu->Candidates(IteamsType::Skin).empty();
  const bool ballsLeft = !menu->Candidates(IteamsType::Ball).empty();
  // -1 stands for nothing left to buy, which also rules out the gold bonus below. With a skin at
  // 500 and a ball at 300 still to win, the result is 300, or the store's price if that is lower
  // and the store has something new.
  int cheapest = -1;
  if (skinsLeft) cheapest = menu->SkinPrice;
  if (ballsLeft) cheapest = cheapest < 0 ? menu->BallPrice : std::min(cheapest, menu->BallPrice);
  if (Store2UIScript::Current() && StoreSellsSomethingNew())
    cheapest = cheapest < 0 ? CharacterUIScript::kPrice : std::min(cheapest, CharacterUIScript::kPrice);
  if (!goldBonusAsked_ && cheapest >= 0 && Gold() < cheapest) {
    // Short of a draw or a store card: the gold bonus is one more offered advertisement.
    goldBonusAsked_ = true;
    if (policy_.WatchOffer() && TapWatch("ButtonAddReward", "gold bonus watched")) return;
  }
  if (!storeDone_) {
    // Set before the visit, so coming back to the menu leads on to the shop and then to the next
    // level instead of into the store again.
    storeDone_ = true;
    if (ShopInStore()) return;
  }
  if (!shopDone_) {
    shopDone_ = true;
    // Worked out after the store visit, with the gold that is left. Each is compared with the full
    // amount, so both can be true when the gold covers one: with 500 gold and prices of 300 both
    // are wanted, and `buy` refuses the second at 200.
    wantSkin_ = skinsLeft && Gold() >= menu->SkinPrice;
    wantBall_ = ballsLeft && Gold() >= menu->BallPrice;
    if ((wantSkin_ || wantBall_) && Tap("ButtonOpenShop")) return;
  }
  Tap("ButtonStartTheGame");
}

void WholeGameBot::InShop() {
  // InMenu has checked that there is a menu, so the pointer can be used here without a test.
  MainMenuManger& menu = *MainMenuManger::instance;
  if (menu.drawRunning() || !Looked("ShopPanel")) return;
  if (!buyingShelf_.empty()) {
    // The draw has shown its winner: name it by the flag that turned to '1'.
    const bool ball = buyingShelf_ == "ball";
    // The stored text has one character for each item, '1' meaning owned. From "1001" to "1011"
    // the new one is item 2. An index past the end of the old text counts as not owned before.
    const std::string after = Store(ball ? Keys::OwnedBalls : Keys::OwnedSkins);
    for (std::size_t i = 0; i < after.size(); ++i)
      if (after[i] == '1' && (i >= ownedBefore_.size() || ownedBefore_[i] != '1'))
        Got("bought " + buyingShelf_ + " " + std::to_string(i) + " in the shop");
    buyingShelf_.clear();
  }
  const bool skins = Shown("SkinShopPanel"), balls = Shown("BallShopPanel");
  const auto buy = [&](const char* button, const char* shelf, IteamsType type, int price) {
    if (Gold() < price || menu.Candidates(type).empty()) return false;
    // The flags must be copied before the tap, since the comparison above needs the state before
    // the draw. buyingShelf_ is set only after a tap that worked, and it is what makes a later
    // look search for the winner.
    ownedBefore_ = Store(type == IteamsType::Ball ? Keys::OwnedBalls : Keys::OwnedSkins);
    if (!Tap(button)) return false;
    buyingShelf_ = shelf;
    return true;
  };
  if (skins && wantSkin_) {
    // Cleared before the try, so a refused purchase is not repeated on the next look.
    wantSkin_ = false;
    if (buy("ButtonBuySkin", "skin", IteamsType::Skin, menu.SkinPrice)) return;
  }
  if (skins && wantBall_) {
    // wantBall_ stays set after this tap, because the next look has to find it when the ball shelf
    // is open. If the tap fails the ball is given up and the shop is closed.
    if (Tap("NextButton")) return;
    wantBall_ = false;
  }
  if (balls && wantBall_) {
    wantBall_ = false;
    if (buy("ButtonBuyBall", "ball", IteamsType::Ball, menu.BallPrice)) return;
  }
  Tap("ButtonCloseShop");
}

// Returns true when the store was opened, and InStore then carries out the visit. The policy is
// asked about putting something on only when there is nothing to buy.
bool WholeGameBot::ShopInStore() {
  if (!Store2UIScript::Current()) return false;
  storeBuy_ = Gold() >= CharacterUIScript::kPrice && StoreSellsSomethingNew();
  if (!storeBuy_ && !policy_.PutOnOwned()) return false;
  // The plan is made later, in InStore, from the cards as they are once the store is on screen.
  storeStep_ = StoreStep::Plan;
  storePage_ = -1;
  storeCard_.clear();
  storeItem_.clear();
  if (Tap("ButtonOpenStore")) return true;
  storeStep_ = StoreStep::Close;
  return false;
}

void WholeGameBot::PlanStoreVisit() {
  const Store2UIScript& store = *Store2UIScript::Current();
  const int pages = static_cast<int>(store.storeUIList.size());
  // Close is the default, so an early return below ends the visit.
  storeStep_ = StoreStep::Close;
  if (storeBuy_) {
    // A sale page with a card still locked, drawn by the policy when both have one.
    std::vector<int> sale;
    for (int page = 0; page < pages; ++page) {
      // A page is on sale when it has a CharacterUIScript, and the other pages are passed over.
      // The page pointer is used without a test, so the list must hold no empty entry.
      if (!store.storeUIList[static_cast<std::size_t>(page)]->GetComponent<CharacterUIScript>()) continue;
      const auto cards = PageCards(store, page);
      if (std::any_of(cards.begin(), cards.end(),
                      [](const BestRewardItemScript* c) { return !c->VI.ItemID.empty() && !c->isOpen; }))
        sale.push_back(page);
    }
    if (sale.empty()) return;
    // The policy's pick is used as an index right away, so it has to lie from 0 to one below the
    // size. The list is not empty here.
    storePage_ = sale[static_cast<std::size_t>(policy_.Pick(static_cast<int>(sale.size())))];
    storeStep_ = StoreStep::Buy;
    return;
  }
  // A revealed card, on any page, of something not worn now.
  struct Option {
    int page;
    std::string card, item;
  };
  std::vector<Option> options;
  for (int page = 0; page < pages; ++page)
    for (const BestRewardItemScript* card : PageCards(store, page))
      if (const std::string item = CardItem(*card); card->isOpen && !item.empty() && !Worn(item))
        options.push_back({page, card->gameObject().name(), item});
  if (options.empty()) return;
  const Option& o = options[static_cast<std::size_t>(policy_.Pick(static_cast<int>(options.size())))];
  storePage_ = o.page;
  // The names are copied, since `options` ends with this method and the card is tapped on a later
  // look.
  storeCard_ = o.card;
  storeItem_ = o.item;
  storeStep_ = StoreStep::PutOn;
}

void WholeGameBot::InStore() {
  Store2UIScript* store = Store2UIScript::Current();
  if (!store || !Looked("StoreUI2")) return;
  if (storeStep_ == StoreStep::Plan) PlanStoreVisit();
  // Turns one page a look, with a new pause after each turn because Tap clears looking_. The steps
  // other than Close have a page chosen, so the name is valid.
  if (storeStep_ != StoreStep::Close && !Shown(PageName(storePage_).c_str())) {
    // The pages are a ring: "LeftButton" turns to the next one.
    Tap("LeftButton");
    return;
  }
  // The seller is looked up again on each look, and it is null when no page was chosen or the page
  // sells nothing.
  const CharacterUIScript* seller =
      storePage_ >= 0 ? store->storeUIList[static_cast<std::size_t>(storePage_)]->GetComponent<CharacterUIScript>()
                      : nullptr;
  switch (storeStep_) {
    case StoreStep::Plan:
      return;
    case StoreStep::Buy:
      // Notes what is owned on this page before the tap, because Reveal finds the won card by
      // comparing with it. If the tap fails the visit ends.
      storeBefore_.clear();
      for (const BestRewardItemScript* card : PageCards(*store, storePage_))
        if (GameManager::Player && GameManager::Player->IsOwned(card->VI.ItemID))
          storeBefore_.push_back(card->VI.ItemID);
      storeStep_ = seller && Tap("BuyButton") ? StoreStep::Reveal : StoreStep::Close;
      return;
    case StoreStep::Reveal: {
      if (seller && seller->Buying()) return;  // the highlight still hops
      // The card won: its item is owned now and was not before the buy.
      for (const BestRewardItemScript* card : PageCards(*store, storePage_)) {
        const std::string& item = card->VI.ItemID;
        // If A was owned before and A and C are now, C is the card that was won. When nothing new
        // is owned storeCard_ stays empty, which is reported below as a refused buy.
        if (!item.empty() && GameManager::Player && GameManager::Player->IsOwned(item) &&
            std::find(storeBefore_.begin(), storeBefore_.end(), item) == storeBefore_.end()) {
          storeCard_ = card->gameObject().name();
          storeItem_ = item;
        }
      }
      looking_.clear();  // a look at the card before the tap
      if (storeCard_.empty()) {
        Choose("store buy refused");
        storeStep_ = StoreStep::Close;
        return;
      }
      Got("bought " + storeItem_ + " in the store");
      storeStep_ = StoreStep::PutOn;
      return;
    }
    case StoreStep::PutOn:
      // Tapped on a later look than the reveal. If the tap does not go through the store is closed
      // without a fault. A fault is noted when the tap worked but the item is not worn, and the
      // first one is kept until TakeFault.
      if (Tap(storeCard_.c_str())) {
        if (Worn(storeItem_))
          Got("put on " + storeItem_);
        else if (fault_.empty())
          fault_ = "a tap on the store's revealed card " + storeCard_ + " did not put " + storeItem_ + " on";
      }
      storeStep_ = StoreStep::Close;
      return;
    case StoreStep::Close:
      // The step stays at Close, so the tap is tried again on later looks until the store has gone
      // from the screen.
      Tap("CloseButton");
      return;
  }
}

}  // namespace driver
