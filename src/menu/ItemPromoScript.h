#pragma once
// One slot of the promo reward panel: the reward's picture and its amount.

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Image.h"
#include "engine/Text.h"

class ItemPromoScript : public engine::Component {
 public:
  engine::Handle<engine::Image> Icon;
  engine::Handle<engine::Text> ValueText;
};
