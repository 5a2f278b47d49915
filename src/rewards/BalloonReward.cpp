/*
 * Looks up a reward's opened key and pays its prize; paying never checks or writes that key, so
 * the caller must prevent a second payment.
 */
#include "rewards/BalloonReward.h"

#include "app/EconomyScript.h"
#include "system/Log.h"
#include "system/PrefsStore.h"

bool BalloonReward::OpenedKeyExists() const { return engine::PrefsStore::Current().HasKey(OpenedKey()); }

void PayReward(const BalloonReward& reward) {
  if (!EconomyScript::Instance) {
    engine::Log::Error("PayReward: no economy; reward " + reward.OpenedKey() + " not paid");
    return;
  }
  if (reward.IsItem()) {
    const auto name = MetaData::ToName(reward.VI);
    if (!name) {
      engine::Log::Error("PayReward: reward " + reward.OpenedKey() + " names no item");
      return;
    }
    EconomyScript::Instance->GivePlayerItem(std::string(*name), true);
  } else {
    // Amount plays no part: Value 50 with Amount 3 gives 50 gold.
    EconomyScript::Instance->GiveGold(reward.Value, true);
  }
}
