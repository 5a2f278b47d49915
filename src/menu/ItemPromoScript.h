#pragma once
// One slot of the promo reward panel: the reward's picture and its amount.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Image.h"
#include "platform/Text.h"

class ItemPromoScript : public engine::Component {
 public:
  engine::Handle<engine::Image> Icon;
  engine::Handle<engine::Text> ValueText;
};
