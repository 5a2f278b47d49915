#pragma once
// One slot of the best reward chest (and one item card of the store): a lock cover while
// closed, the reward once open, drawn as an amount or as an item picture.

#include <memory>
#include <string>

#include "core/VandrelCore.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "rewards/BalloonReward.h"

class BestRewardItemScript : public engine::Component {
 public:
  VandrelCore::VirtualItem VI;                   // the store's catalog card; not read by the chest
  std::shared_ptr<BalloonReward> balloonReward;  // the entry shown; none on an unused slot
  engine::Handle<engine::GameObject> lockObject, rewardObject, vcObject, viObject;
  engine::Handle<engine::Image> iconImage;
  engine::Handle<engine::Text> vcText;
  // The slot's own face, which the chest's highlight switches between its two pictures.
  engine::Handle<engine::Image> background;
  bool isOpen = false;

  bool HoldsClosedReward() const { return balloonReward && !isOpen; }
  // Drawn closed or open as it stands.
  void DrawOpen(bool open);
  void SetBackground(const std::string& sprite);
};
