#pragma once
// A floating balloon that bobs up and down and sways about its vertical axis without drifting.

#include "engine/Component.h"

class BalloonScript : public engine::Component {
 public:
  float value = 1;        // sway: length of the swing
  float speed = 30;       // sway: degrees per second per unit of swing
  float valuePos = 0.5f;  // bob: length of the swing
  float speedPos = 1;     // bob: units per second per unit of swing

 protected:
  void Update() override;
};
