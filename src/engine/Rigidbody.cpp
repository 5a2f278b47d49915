/*
 * Holds a body's settings and velocities and passes them on to the physics world. Velocities go
 * straight to Bullet while it integrates the body, whereas a changed setting is stored first and
 * the world is then asked to refresh the body. Enabling joins the current world; disabling,
 * destruction and the destructor share one way out.
 */
#include "engine/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "engine/GameObject.h"
#include "system/Log.h"
#include "engine/PhysicsWorld.h"

namespace engine {

namespace {
Vector3 ToVector(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Bullet ignores frozen axes for forces but not for a velocity set directly.
btVector3 Masked(Vector3 v, const btVector3& factor) { return btVector3(v.x, v.y, v.z) * factor; }
}  // namespace

Rigidbody::~Rigidbody() { Leave(); }

Vector3 Rigidbody::velocity() const {
  return body_ && !body_->isKinematicObject() ? ToVector(body_->getLinearVelocity()) : velocity_;
}

// The stored copy keeps the full vector, while Bullet gets it with frozen axes zeroed: (3, 2, 0)
// with a linear factor of (1, 0, 1) arrives as (3, 0, 0).
void Rigidbody::SetVelocity(Vector3 v) {
  velocity_ = v;
  if (body_ && !body_->isKinematicObject()) {
    body_->setLinearVelocity(Masked(v, body_->getLinearFactor()));
    // A sleeping body would not move with its new velocity until something else woke it.
    body_->activate(true);
  }
}

Vector3 Rigidbody::angularVelocity() const {
  return body_ && !body_->isKinematicObject() ? ToVector(body_->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  angularVelocity_ = w;
  if (body_ && !body_->isKinematicObject()) {
    body_->setAngularVelocity(Masked(w, body_->getAngularFactor()));
    body_->activate(true);
  }
}

void Rigidbody::SetMass(float mass) {
  // Written as a negation so that NaN is refused along with zero and negative masses.
  if (!(mass > 0)) {
    Log::Warning("Rigidbody mass on \"" + gameObject().name() + "\" must be positive; keeping the old one");
    return;
  }
  mass_ = mass;
  SettingsChanged();
}

void Rigidbody::SetUseGravity(bool value) {
  if (useGravity_ == value) return;
  useGravity_ = value;
  SettingsChanged();
}

void Rigidbody::SetIsKinematic(bool value) {
  if (isKinematic_ == value) return;
  isKinematic_ = value;
  SettingsChanged();
}

void Rigidbody::SetDrag(float drag) {
  drag_ = drag < 0 ? 0 : drag;
  SettingsChanged();
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = drag < 0 ? 0 : drag;
  SettingsChanged();
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
  if (constraints_ == constraints) return;
  constraints_ = constraints;
  SettingsChanged();
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* physics = PhysicsWorld::Current())
    physics->AddRigidbody(*this);
  else
    Log::Warning("Rigidbody on \"" + gameObject().name() + "\" has no physics world and will not move");
}

void Rigidbody::OnDisable() { Leave(); }
void Rigidbody::OnDestroy() { Leave(); }

void Rigidbody::Leave() {
  if (physics_) physics_->RemoveRigidbody(*this);
}

// Without a world the setters only store their values.
void Rigidbody::SettingsChanged() {
  if (physics_) physics_->RefreshRigidbody(*this);
}

}  // namespace engine
