#pragma once
// A goal that glides to a marker and back, for ever, when `moving` is set.

#include "engine/GameObject.h"
#include "engine/Math.h"

class GoalManger : public engine::Component {
 public:
  bool moving = false;
  float MoveTime = 5;  // seconds per way
  engine::Handle<engine::GameObject> TargetPostion;
  engine::Vector3 StartPosition;

 protected:
  void Start() override;

 private:
  void GoToTarget();
  void GoBack();
};
