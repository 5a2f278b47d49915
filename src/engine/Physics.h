#pragma once
// Scene queries against the current physics world, as game code calls them.

#include <limits>

#include "engine/Math.h"
#include "engine/PhysicsWorld.h"

namespace engine {

class Collider;
class GameObject;

struct RaycastHit {
  GameObject* gameObject = nullptr;
  Collider* collider = nullptr;
  Vector3 point;
  Vector3 normal;
  float distance = 0;
};

class Physics {
 public:
  // The first (closest) collider hit within maxDistance; false with no physics world, a zero
  // direction or nothing in reach. Transforms are read as they are now.
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity()) {
    PhysicsWorld* physics = PhysicsWorld::Current();
    return physics && physics->Raycast(origin, direction, hit, maxDistance);
  }
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity()) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance);
  }
};

}  // namespace engine
