#pragma once
// Keeps a gold counter current on any screen that carries one: the economy's change
// notification refreshes it for exactly as long as the counter exists.

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Text.h"

class HeaderScript : public engine::Component {
 public:
  engine::Handle<engine::Text> goldText;

  void SetGoldText();

 protected:
  void Awake() override;
  void OnDestroy() override;
};
