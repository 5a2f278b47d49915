#pragma once
// Glides the camera to the stage the player moves to, staying on its lane across the x axis.

#include "engine/Component.h"
#include "engine/Math.h"

class CameraFollow : public engine::Component {
 public:
  float followSpeed = 5;
  engine::Vector3 offset{2.33f, 7.14f, -8.12f};

  // Starts a glide towards (0, point.y, point.z) + offset.
  void MoveNextPoint(engine::Vector3 point);

 private:
  engine::Sequence Glide(engine::Vector3 goal);
};
