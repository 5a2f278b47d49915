/*
 * Creates the physics world on waking and passes the world's fixed steps to it until destroyed.
 */
#include "engine/PhysicsHost.h"

#include "engine/World.h"

namespace engine {

void PhysicsHost::Awake() {
  physics_ = std::make_unique<PhysicsWorld>();
  world().SetFixedStepper(this);
}

void PhysicsHost::FixedStep(float dt) {
  if (physics_) physics_->FixedStep(dt);
}

// Unregisters only itself, so a stepper set later by another object stays.
void PhysicsHost::OnDestroy() {
  if (world().fixedStepper() == this) world().SetFixedStepper(nullptr);
  physics_.reset();
}

}  // namespace engine
