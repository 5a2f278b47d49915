#include "WholeGameBot.h"

#include <algorithm>

#include "HeadlessDriver.h"
#include "WholeGamePolicy.h"
#include "app/GameManager.h"
#include "app/MinePlayer.h"
#include "core/MetaData.h"
#include "level/GameManger.h"
#include "menu/MainMenuManger.h"
#include "platform/AdKit.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/PrefsStore.h"
#include "platform/PushKit.h"
#include "platform/ServiceKits.h"
#include "platform/World.h"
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
constexpr const char* kScreens[] = {"StartPanel",  "ShopPanel",    "SettingsPanel",   "RateUsPanel", "GamePlayPanel",
                                    "WinPanel",    "LosePanel",    "CollectMissedUI", "SurpiseBoxUI", "UnLuckUI",
                                    "BestRewardUI", "SkipButton"};

int Gold() { return GameManager::Player ? GameManager::Player->Gold : 0; }

std::string Store(std::string_view key) { return engine::PrefsStore::Current().GetString(std::string(key)); }

}  // namespace

WholeGameBot::WholeGameBot(HeadlessDriver& game, WholeGamePolicy& policy) : game_(&game), policy_(policy) {
  rewardToken_ = AdKitBridge::Notices().Add([this](const AdNotice& n) {
    if (n.what == "reward" && skipLevelPressed_) levelSkipWatched_ = true;
  });
}

WholeGameBot::~WholeGameBot() { AdKitBridge::Notices().Remove(rewardToken_); }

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

std::vector<std::string> WholeGameBot::TakeChoices() {
  std::vector<std::string> out;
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

double WholeGameBot::Now() const { return game_->world().time().unscaledTime; }

bool WholeGameBot::Shown(const char* name) const { return game_->world().Find(name) != nullptr; }

bool WholeGameBot::Looked(const std::string& what) {
  if (looking_ != what) {
    looking_ = what;
    lookedAt_ = Now() + policy_.Pause();
  }
  return Now() >= lookedAt_;
}

bool WholeGameBot::Tap(const char* name, const std::string& choice) {
  if (!Shown(name) || !game_->Press(name).empty()) return false;  // not there, or not interactable yet
  looking_.clear();  // the next screen gets its own look
  if (!choice.empty()) Choose(choice);
  return true;
}

bool WholeGameBot::TapWatch(const char* name, const std::string& choice) {
  if (!Tap(name, choice)) return false;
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
  nextLook_ = Now() + kLookSeconds;
  engine::ServiceKits& kits = engine::ServiceKits::Current();
  if (kits.adKit().IsShowing()) {
    WatchAdvertisement();
    return;
  }
  adSeen_ = false;
  if (kits.pushKit().PromptPending()) {
    if (!Looked("push")) return;
    const bool allow = policy_.AllowPush();
    kits.pushKit().Answer(allow);
    looking_.clear();
    Choose(allow ? "notifications allowed" : "notifications denied");
    return;
  }
  const std::string& scene = game_->world().activeSceneName();
  if (scene == Scenes::InGame) {
    GameManger* level = GameManger::instance;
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
  if (!adSeen_) {
    adSeen_ = true;
    watchTappedOn_.clear();
    adCloseEarly_ = rewarded && policy_.CloseEarly();
    // An interstitial is closed as soon as it lets a person; a rewarded one closed early goes a
    // second or two in.
    adCloseAt_ = Now() + (rewarded ? 1 : 0) + policy_.Pause();
  }
  if (rewarded && !adCloseEarly_) return;  // watched to its end on the game clock
  if (Now() < adCloseAt_ || !showing->Closable()) return;
  if (kit.Close()) Choose(rewarded ? "advertisement closed early" : "interstitial closed");
}

void WholeGameBot::InLevel() {
  if (!Shown("SkipButton")) {
    stageSkipDecided_ = false;
    return;
  }
  if (stageSkipDecided_ || !Looked("SkipButton")) return;
  stageSkipDecided_ = true;
  looking_.clear();
  if (policy_.SkipForAd()) TapWatch("SkipButton", "stage skip watched");
}

void WholeGameBot::AfterLevel() {
  if (Shown("UnLuckUI")) {
    if (!Looked("UnLuckUI")) return;
    if (Shown("SelectButton")) {
      const std::string item = GameManger::instance ? GameManger::instance->virtualItem.ItemID : std::string();
      Tap("SelectButton", "equipped " + item);
      return;
    }
    if (AdCameAfterWatch("UnLuckButtonOk") && policy_.WatchOffer()) {
      TapWatch("UnLuckButtonOk", "unlock offer watched");
      return;
    }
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
        skipLevelPressed_ = true;
        skipLevelPressedAt_ = Now();
        return;
      }
    }
    if (skipLevelPressed_ && Now() - skipLevelPressedAt_ < kSkipAdWaitSeconds) return;
    Tap("ButtonGoMainMenu");
  }
  // The surprise box moves on by itself.
}

void WholeGameBot::InMenu() {
  MainMenuManger* menu = MainMenuManger::instance;
  if (!menu || !menu->started()) return;
  if (Shown("RateUsPanel")) {
    if (Looked("RateUsPanel")) Tap("ButtonRateUsLater", "rate us later");
    return;
  }
  if (Shown("ShopPanel")) {
    InShop();
    return;
  }
  if (Shown("SettingsPanel")) {
    if (Looked("SettingsPanel")) Tap("ButtonBackToMain");
    return;
  }
  if (!Shown("ButtonStartTheGame") || !Looked("StartPanel")) return;

  const bool skinsLeft = !menu->Candidates(IteamsType::Skin).empty();
  const bool ballsLeft = !menu->Candidates(IteamsType::Ball).empty();
  int cheapest = -1;
  if (skinsLeft) cheapest = menu->SkinPrice;
  if (ballsLeft) cheapest = cheapest < 0 ? menu->BallPrice : std::min(cheapest, menu->BallPrice);
  if (!goldBonusAsked_ && cheapest >= 0 && Gold() < cheapest) {
    // Short of a draw: the gold bonus is one more offered advertisement.
    goldBonusAsked_ = true;
    if (policy_.WatchOffer() && TapWatch("ButtonAddReward", "gold bonus watched")) return;
  }
  if (!storeDone_) {
    storeDone_ = true;
    if (ShopInStore()) return;
  }
  if (!shopDone_) {
    shopDone_ = true;
    wantSkin_ = skinsLeft && Gold() >= menu->SkinPrice;
    wantBall_ = ballsLeft && Gold() >= menu->BallPrice;
    if ((wantSkin_ || wantBall_) && Tap("ButtonOpenShop")) return;
  }
  Tap("ButtonStartTheGame");
}

void WholeGameBot::InShop() {
  MainMenuManger& menu = *MainMenuManger::instance;
  if (menu.drawRunning() || !Looked("ShopPanel")) return;
  if (!buyingShelf_.empty()) {
    // The draw has shown its winner: name it by the flag that turned to '1'.
    const bool ball = buyingShelf_ == "ball";
    const std::string after = Store(ball ? Keys::OwnedBalls : Keys::OwnedSkins);
    for (std::size_t i = 0; i < after.size(); ++i)
      if (after[i] == '1' && (i >= ownedBefore_.size() || ownedBefore_[i] != '1'))
        Choose("bought " + buyingShelf_ + " " + std::to_string(i));
    buyingShelf_.clear();
  }
  const bool skins = Shown("SkinShopPanel"), balls = Shown("BallShopPanel");
  const auto buy = [&](const char* button, const char* shelf, IteamsType type, int price) {
    if (Gold() < price || menu.Candidates(type).empty()) return false;
    ownedBefore_ = Store(type == IteamsType::Ball ? Keys::OwnedBalls : Keys::OwnedSkins);
    if (!Tap(button)) return false;
    buyingShelf_ = shelf;
    return true;
  };
  if (skins && wantSkin_) {
    wantSkin_ = false;
    if (buy("ButtonBuySkin", "skin", IteamsType::Skin, menu.SkinPrice)) return;
  }
  if (skins && wantBall_) {
    if (Tap("NextButton")) return;
    wantBall_ = false;
  }
  if (balls && wantBall_) {
    wantBall_ = false;
    if (buy("ButtonBuyBall", "ball", IteamsType::Ball, menu.BallPrice)) return;
  }
  Tap("ButtonCloseShop");
}

bool WholeGameBot::ShopInStore() {
  // The store screen ("ButtonOpenStore" in the menu) is not part of this build yet. When it is,
  // its purchases go here, through its buttons as the shop's above: open it, buy what the gold
  // allows, equip what it gave, close it; true while it has something left to do.
  return false;
}

}  // namespace driver
