#pragma once
#include <vector>

#include "engine/Math.h"

namespace engine {

class GameObject;

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // points from the other object towards the receiving one
};

// What a component's OnCollisionEnter receives: the other object and where they touched.
struct Collision {
  GameObject* gameObject = nullptr;  // the other object
  std::vector<ContactPoint> contacts;
  Vector3 relativeVelocity;
};

}  // namespace engine
