#pragma once
// A reward list made in the test: chests of three entries (gold and items of the small catalog),
// the controller over it, and the application objects that pay.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/AppFixture.h"
#include "rewards/VandrelRewardController.h"
#include "rewards/VandrelRewardModel.h"

namespace rewardtest {

inline nlohmann::ordered_json Gold(int id, int value) {
  return {{"Id", id}, {"Category", "VirtualCurrency"}, {"VC", "Gold"}, {"Value", value}};
}
inline nlohmann::ordered_json Thing(int id, const char* item, int value, bool best = false) {
  return {{"Id", id}, {"Category", "VirtualItem"}, {"VI", item}, {"isBest", best}, {"Value", value}};
}

// Chest 1: 100 gold, skin5 (headline), 200 gold. Chest 2: 300 gold, ball1 (headline), 400 gold.
inline nlohmann::ordered_json TwoChests(int countLevel = 3, bool random = false) {
  return {{"countLevel", countLevel},
          {"isRandomReward", random},
          {"reward",
           {Gold(1, 100), Thing(1, "skin5", 1, true), Gold(1, 200), Gold(2, 300), Thing(2, "ball1", 2, true),
            Gold(2, 400)}}};
}

struct RewardFixture : apptest::AppFixture {
  VandrelRewardController* controller = nullptr;

  explicit RewardFixture(const nlohmann::ordered_json& model = TwoChests()) {
    FreshProfile();
    world.Build([&] { controller = world.CreateObject("RewardController")->AddComponent<VandrelRewardController>(); });
    // The packaged asset is not this test's business: the controller takes the test's own list.
    controller->reward.clear();
    controller->UseModel(VandrelRewardModel::FromJson(model, "test.json", 3));
  }
  int Gold() { return Player().Gold; }
};

}  // namespace rewardtest
