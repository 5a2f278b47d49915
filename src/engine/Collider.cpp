/*
 * Turns designer sizes and the object's scale into Bullet shapes, and keeps the physics world
 * informed of them. Enabling registers the collider with the current PhysicsWorld, and from then
 * on a setter that accepts its value has the shape refreshed; disabling or destroying takes it
 * out. CreateShape and SweepRadius both work from absolute sizes with a lower limit, so a negative
 * or zero scale still gives a shape with some thickness.
 */
#include "engine/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/GameObject.h"
#include "system/Log.h"
#include "engine/PhysicsWorld.h"
#include "engine/Rigidbody.h"

namespace engine {

namespace {
// Bullet misbehaves on zero or negative extents; designer data with those still gets a tiny shape.
constexpr float kMinExtent = 0.001f;
// Bullet's usual collision margin, shrunk for thin shapes (a 0.1 goal is thinner than two margins).
constexpr float kMaxMargin = 0.04f;

// The sign is dropped, so a mirrored size of -2 counts as 2, and a size of 0 becomes 0.001.
float Extent(float value) { return std::max(std::fabs(value), kMinExtent); }
float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
// At most half the smallest half extent: a box 0.1 thick has a half extent of 0.05 and gets 0.025,
// while a unit cube gets the full 0.04.
float Margin(float smallestHalfExtent) { return std::min(kMaxMargin, smallestHalfExtent * 0.5f); }
Vector3 BoxHalfExtents(Vector3 size, Vector3 scale) {
  const Vector3 s = Vector3::Scale(size, scale);
  return {Extent(s.x) * 0.5f, Extent(s.y) * 0.5f, Extent(s.z) * 0.5f};
}
}  // namespace

// --- base ----------------------------------------------------------------------------------

void Collider::SetCenter(Vector3 center) {
  center_ = center;
  ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  Rigidbody* body = gameObject().GetComponent<Rigidbody>();
  // The null test matters: two null pointers compare equal, and a collider in no physics world
  // must not count as attached.
  return body && physics_ && body->physics_ == physics_ ? body : nullptr;
}

void Collider::OnEnable() {
  if (PhysicsWorld* physics = PhysicsWorld::Current())
    physics->AddCollider(*this);
  else
    Log::Warning("Collider on \"" + gameObject().name() + "\" has no physics world and will not collide");
}

void Collider::OnDisable() { Leave(); }
void Collider::OnDestroy() { Leave(); }

// Reached from both OnDisable and OnDestroy; a collider that never got a physics world has nothing
// to remove.
void Collider::Leave() {
  if (physics_) physics_->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
  if (physics_) physics_->RefreshCollider(*this);
}

// --- box -----------------------------------------------------------------------------------

void BoxCollider::SetSize(Vector3 size) {
  size_ = size;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 scale) const {
  const Vector3 h = BoxHalfExtents(size_, scale);
  auto shape = std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
  // The margin follows the thinnest side, since Bullet's default could exceed the half extent of a
  // thin box.
  shape->setMargin(Margin(std::min({h.x, h.y, h.z})));
  return shape;
}

float BoxCollider::SweepRadius(Vector3 scale) const {
  const Vector3 h = BoxHalfExtents(size_, scale);
  return std::min({h.x, h.y, h.z});
}

// --- sphere --------------------------------------------------------------------------------

void SphereCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 scale) const {
  return std::make_unique<btSphereShape>(SweepRadius(scale));
}

float SphereCollider::SweepRadius(Vector3 scale) const {
  // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 2, -3) gives
  // 1.5.
  return Extent(radius_ * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z)));
}

// --- capsule -------------------------------------------------------------------------------

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Log::Warning("Capsule direction " + std::to_string(axis) + " on \"" + gameObject().name() +
                 "\" is not an axis (0, 1 or 2); keeping " + std::to_string(direction_));
    return;
  }
  direction_ = axis;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vector3 scale) const {
  const float lengthScale = direction_ == 0   ? std::fabs(scale.x)
                            : direction_ == 1 ? std::fabs(scale.y)
                                              : std::fabs(scale.z);
  // Radius 0.5 and height 2 at scale 1 leave a straight part of 1; height 0.6 would give -0.4,
  // which becomes 0, a plain sphere.
  const float r = SweepRadius(scale);
  // Our height counts both caps; Bullet's counts only the straight part between them.
  const float straight = std::max(0.0f, std::fabs(height_) * lengthScale - 2 * r);
  switch (direction_) {
    case 0:
      return std::make_unique<btCapsuleShapeX>(r, straight);
    case 2:
      return std::make_unique<btCapsuleShapeZ>(r, straight);
    default:
      return std::make_unique<btCapsuleShape>(r, straight);
  }
}

float CapsuleCollider::SweepRadius(Vector3 scale) const {
  // Only the two axes across the long one widen the capsule; scaling along it changes the length
  // in CreateShape instead.
  const float across = direction_ == 0   ? MaxAbs(scale.y, scale.z)
                       : direction_ == 1 ? MaxAbs(scale.x, scale.z)
                                         : MaxAbs(scale.x, scale.y);
  return Extent(radius_ * across);
}

// --- cylinder ------------------------------------------------------------------------------

void CylinderCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CylinderCollider::SetHeight(float height) {
  height_ = height;
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> CylinderCollider::CreateShape(Vector3 scale) const {
  const float r = Extent(radius_ * MaxAbs(scale.x, scale.z));
  // Bullet takes half extents, so height 2 at y scale 1 becomes 1, while the radius goes in whole.
  const float halfHeight = Extent(height_ * scale.y) * 0.5f;
  auto shape = std::make_unique<btCylinderShape>(btVector3(r, halfHeight, r));
  shape->setMargin(Margin(std::min(r, halfHeight)));
  return shape;
}

float CylinderCollider::SweepRadius(Vector3 scale) const {
  // A flat disc is limited by half its height: radius 0.5 and height 0.2 at scale 1 give 0.1.
  return std::min(Extent(radius_ * MaxAbs(scale.x, scale.z)), Extent(height_ * scale.y) * 0.5f);
}

}  // namespace engine
