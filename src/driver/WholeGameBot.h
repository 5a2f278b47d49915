#pragma once
// The player around the levels: it looks at what the game shows every tenth of a second and,
// after a person's pause, taps what a player would, by the button's name and through the same
// press as a script's `press`. In the menu it buys in the store (and puts on the card it won) or
// in the menu shop when the gold allows, now and then puts on in the store something it already
// owns, and presses PLAY; after a level it answers the offers (watch or decline by its policy),
// uses every chest unlock, equips what it unlocks and goes back to the menu; it lets advertisements play out on the
// game clock (closing an interstitial once it may, and now and then a rewarded one early). The shots themselves are the
// level bot's (content::AutoplayBot) through the touch input.

#include <string>
#include <vector>

#include "system/CallbackList.h"

namespace driver {

class HeadlessDriver;
class WholeGamePolicy;

class WholeGameBot {
 public:
  WholeGameBot(HeadlessDriver& game, WholeGamePolicy& policy);
  ~WholeGameBot();
  WholeGameBot(const WholeGameBot&) = delete;
  WholeGameBot& operator=(const WholeGameBot&) = delete;
  // After a restart: the same bot plays on in the new game.
  void Attach(HeadlessDriver& game);

  // Between two frames: one look, at most one tap.
  void Act();

  // A new level began: the menu visit and the level's own choices start afresh.
  void LevelStarted();
  // What it chose since the last call (the menu before a level, then the level and its
  // offers), in order; repeats in a row as one entry with a count.
  std::vector<std::string> TakeChoices();
  // What it bought and put on since the last call, in order.
  std::vector<std::string> TakeGot();
  // What the game did wrong in front of the bot since the last call (a tap that did not do what
  // the screen offered), or empty.
  std::string TakeFault();
  // The level skip's advertisement played to its end: the level counts as skipped.
  bool levelSkipWatched() const { return levelSkipWatched_; }
  // The names of what is shown now, for a message about a run that stopped moving.
  std::string DescribeScreen() const;

 private:
  double Now() const;
  bool Shown(const char* name) const;
  // True once `what` has been on screen for the pause the policy drew when it appeared.
  bool Looked(const std::string& what);
  bool Tap(const char* name, const std::string& choice = {});
  // A tap that asks for an advertisement.
  bool TapWatch(const char* name, const std::string& choice);
  // False when the offer behind `name` is back without the advertisement its watch asked for.
  bool AdCameAfterWatch(const char* name);
  void Choose(std::string choice);
  void Got(std::string what) { got_.push_back(std::move(what)); }
  void WatchAdvertisement();
  void InLevel();
  void AfterLevel();
  void InMenu();
  void InShop();
  // In the menu: opens the store when the gold buys a card there, or now and then to put on
  // something owned; true when it tapped the store open.
  bool ShopInStore();
  void InStore();
  // The store visit's step where it chooses what to do, once the pages are filled.
  void PlanStoreVisit();

  HeadlessDriver* game_;
  WholeGamePolicy& policy_;
  double nextLook_ = 0;
  std::string looking_;  // the screen the pause runs for
  double lookedAt_ = 0;
  std::vector<std::string> choices_;
  std::vector<int> counts_;
  std::string watchTappedOn_;  // the watch button last tapped, until an advertisement shows
  engine::CallbackToken rewardToken_;

  // The advertisement on screen.
  bool adSeen_ = false;
  bool adCloseEarly_ = false;
  double adCloseAt_ = 0;
  bool skipLevelPressed_ = false;
  bool levelSkipWatched_ = false;
  double skipLevelPressedAt_ = 0;

  // Decisions taken once per showing.
  bool stageSkipDecided_ = false;
  bool loseDecided_ = false;
  bool addMoreDecided_ = false;
  bool addMoreWanted_ = false;

  // The menu visit.
  bool goldBonusAsked_ = false;
  bool shopDone_ = false;
  bool storeDone_ = false;
  bool wantSkin_ = false, wantBall_ = false;
  std::string buyingShelf_;  // "skin" or "ball" while a draw it paid for shows
  std::string ownedBefore_;  // the shelf's flags before a draw, to name what it won

  // The store visit: buy on a sale page and put the card won on, or put an owned card on.
  enum class StoreStep { Plan, Buy, Reveal, PutOn, Close };
  StoreStep storeStep_ = StoreStep::Close;
  int storePage_ = -1;                    // the page it goes to
  std::string storeCard_, storeItem_;     // the card to tap and the item it holds
  std::vector<std::string> storeBefore_;  // the items the page's cards held owned before a buy
  bool storeBuy_ = false;                 // the visit is for a buy, else for putting on
  std::vector<std::string> got_;
  std::string fault_;
};

}  // namespace driver
