#pragma once
// Owns the physics world of a run and steps it from the world's frame: one object of the
// application, so the game, the tools and the tests get physics the same way.

#include <memory>

#include "engine/Component.h"
#include "engine/PhysicsWorld.h"

namespace engine {

class PhysicsHost : public Component, public FixedStepper {
 public:
  PhysicsWorld* physics() const { return physics_.get(); }
  void FixedStep(float dt) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<PhysicsWorld> physics_;
};

}  // namespace engine
