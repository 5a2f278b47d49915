#pragma once
// Tumbles an object by a fixed turn per frame, whatever the frame rate.

#include "engine/Component.h"
#include "engine/Math.h"

class RandomFallRotate : public engine::Component {
 public:
  engine::Vector3 rotateAxes;  // degrees per physics step about each local axis

 protected:
  void Update() override;

 private:
  engine::EulerMemo turn_;  // the same turn every frame
};
