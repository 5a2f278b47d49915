#pragma once
// Pulses a button or icon of the interface, even while the game's time is slowed or stopped.

#include "engine/Component.h"

class ScalebigbongScript : public engine::Component {
 public:
  float ScaleSize = 1.5f;

 protected:
  void Start() override;
};
