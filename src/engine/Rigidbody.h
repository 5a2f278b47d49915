#pragma once
// A body moved by the physics world. Frozen on every position axis (or kinematic) it is placed
// by game code through its Transform and only reports contacts; otherwise Bullet integrates it
// and writes its pose back to the Transform after each fixed step.

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

class btRigidBody;

namespace engine {

class PhysicsWorld;

// Which motions of a body are held still; flags combined with |. The designer data names them
// ("FreezeAll", ["FreezePositionY", "FreezeRotation"]).
enum class RigidbodyConstraints : std::uint32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool HasAll(RigidbodyConstraints value, RigidbodyConstraints bits) { return (value & bits) == bits; }

class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(Vector3 w);

  float mass() const { return mass_; }
  void SetMass(float mass);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool value);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool value);
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints constraints);

  // Placed by its Transform rather than integrated: kinematic, or frozen on all position axes.
  bool IsPlaced() const { return isKinematic_ || HasAll(constraints_, RigidbodyConstraints::FreezePosition); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  void Leave();
  void SettingsChanged();

  float mass_ = 1;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  // Kept here while placed or unregistered; Bullet holds the live values while it integrates.
  Vector3 velocity_;
  Vector3 angularVelocity_;

  PhysicsWorld* physics_ = nullptr;
  btRigidBody* body_ = nullptr;  // owned by the physics world
};

}  // namespace engine
