#pragma once
// The blueprint unlock offer: one piece of a locked item per rewarded advertisement, then select
// to wear it.

#include "level/MessageUI.h"
#include "engine/Image.h"

class UnluckUIScript : public MessageUI {
 public:
  engine::Handle<engine::Image> RewardImage;
  engine::Handle<engine::Button> SelectButton;
};
