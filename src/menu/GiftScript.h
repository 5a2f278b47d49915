#pragma once
// A store page of cards whose highlight hops between the cards still locked. The gift page is
// just this: its items are won with blueprint pieces after a level and are only looked at and
// put on here, so nothing on that page starts the highlight. CharacterUIScript adds the
// purchase and the advertisement.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "rewards/BestRewardItemScript.h"

class GiftScript : public engine::Component {
 public:
  std::vector<engine::Handle<BestRewardItemScript>> rewardList;  // the page's cards
  std::string selectReward, defualtReward;                       // card faces: lit, plain
  std::vector<engine::Handle<BestRewardItemScript>> listButton;  // the locked cards of the last tick
  int repateRate = 0;                                            // ticks so far

  // One tick: every card plain, then one locked card, drawn at random, lit. Returns the card
  // lit, or null when every card is revealed.
  BestRewardItemScript* AnimationSelect();

 protected:
  // The tick with the card to light chosen by the caller (null: drawn at random).
  BestRewardItemScript* Tick(BestRewardItemScript* lit);
  // The cards holding an item not revealed yet, in card order.
  std::vector<engine::Handle<BestRewardItemScript>> LockedCards() const;
};
