#pragma once
// A prop that spins about its up direction at a speed drawn once, and pulses in size.

#include "engine/Component.h"
#include "engine/Math.h"

class RotateObject : public engine::Component {
 public:
  float MinSpeed = 200;
  float MaxSpeed = 250;
  float currentSpeed = 0;   // degrees per second
  float animationTime = 3;  // seconds per half of a pulse
  float TargetSize = 1;     // scale factor at the peak of a pulse
  engine::Vector3 startSize;

 protected:
  void Start() override;
  void Update() override;

 private:
  void Grow();
  void Shrink();

  engine::EulerMemo spin_;  // an upright prop turns by the same angles every frame
};
