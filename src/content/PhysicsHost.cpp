/*
 * Creates a physics world on Awake and steps it from the world's fixed step.
 */
#include "content/PhysicsHost.h"

#include "platform/World.h"

namespace content {

void PhysicsHost::Awake() {
  physics_ = std::make_unique<engine::PhysicsWorld>();
  world().SetFixedStepper(this);
}

void PhysicsHost::FixedStep(float dt) {
  if (physics_) physics_->FixedStep(dt);
}

void PhysicsHost::OnDestroy() {
  // Clears the stepper only while it is still this host, so a later registration survives.
  if (world().fixedStepper() == this) world().SetFixedStepper(nullptr);
  physics_.reset();
}

}  // namespace content
