/*
 * Draws a slot closed or open, updating isOpen even when its handles are unset, since
 * HoldsClosedReward reads it.
 */
#include "rewards/BestRewardItemScript.h"

void BestRewardItemScript::DrawOpen(bool open) {
  isOpen = open;
  if (lockObject) lockObject->SetActive(!open);
  if (rewardObject) rewardObject->SetActive(open);
}

void BestRewardItemScript::SetBackground(const std::string& sprite) {
  if (background) background->sprite = sprite;
}
