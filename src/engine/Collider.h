#pragma once
// Collision shapes. A collider on an object with a Rigidbody becomes part of that body; without
// one it is static, yet follows its Transform (game code slides obstacles and goals around).
// Sizes use the object's world scale at the time the collider registers.

#include <memory>

#include "engine/Component.h"
#include "engine/Math.h"

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 center);
  Rigidbody* attachedRigidbody() const;

  // The Bullet shape for this collider at the given world scale, centred on its own origin.
  virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const = 0;
  // Half the smallest extent: a placed body moving further than this in one step may tunnel.
  virtual float SweepRadius(Vector3 scale) const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Shape values changed: a registered collider rebuilds its Bullet shape.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  void Leave();

  Vector3 center_;
  PhysicsWorld* physics_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vector3 size() const { return size_; }
  void SetSize(Vector3 size);
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
  float SweepRadius(Vector3 scale) const override;

 private:
  Vector3 size_ = Vector3::One();
};

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
  float SweepRadius(Vector3 scale) const override;

 private:
  float radius_ = 0.5f;
};

// `height` includes both caps; `direction` is the long axis: 0 x, 1 y, 2 z.
class CapsuleCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);
  float height() const { return height_; }
  void SetHeight(float height);
  int direction() const { return direction_; }
  void SetDirection(int axis);
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
  float SweepRadius(Vector3 scale) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

// Stands on the local y axis.
class CylinderCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);
  float height() const { return height_; }
  void SetHeight(float height);
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) const override;
  float SweepRadius(Vector3 scale) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2;
};

}  // namespace engine
