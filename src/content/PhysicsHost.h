#pragma once
// Owns the physics world of a run and steps it from the world's frame: one object of the
// application, so the game, the tools and the tests get physics the same way.

#include <memory>

#include "platform/Component.h"
#include "platform/PhysicsWorld.h"

namespace content {

class PhysicsHost : public engine::Component, public engine::FixedStepper {
 public:
  engine::PhysicsWorld* physics() const { return physics_.get(); }
  void FixedStep(float dt) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<engine::PhysicsWorld> physics_;
};

}  // namespace content
