/*
 * Moves a store page's highlight: Tick clears the cards' faces, refreshes listButton with the
 * locked cards and lights either the caller's choice or a random one.
 */
#include "menu/GiftScript.h"

#include "engine/Random.h"

std::vector<engine::Handle<BestRewardItemScript>> GiftScript::LockedCards() const {
  std::vector<engine::Handle<BestRewardItemScript>> locked;
  for (const auto& card : rewardList)
    if (card && !card->isOpen && !card->VI.ItemID.empty()) locked.push_back(card);
  return locked;
}

BestRewardItemScript* GiftScript::Tick(BestRewardItemScript* lit) {
  for (const auto& card : rewardList)
    if (card) card->SetBackground(defualtReward);
  listButton = LockedCards();
  // A caller's card wins over the draw; with nothing locked and none given, lit stays null.
  if (!lit && !listButton.empty())
    lit = listButton[static_cast<std::size_t>(engine::Random::Global().Range(0, static_cast<int>(listButton.size())))]
              .Get();
  if (lit) lit->SetBackground(selectReward);
  ++repateRate;
  return lit;
}

BestRewardItemScript* GiftScript::AnimationSelect() { return Tick(nullptr); }
