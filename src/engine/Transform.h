#pragma once
// Position, rotation and scale of an object, local to its parent, with children in order.
// World values are derived on demand by walking up the parents (our hierarchies are shallow).

#include <string_view>
#include <cstdint>
#include <vector>

#include "engine/Math.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
  }
  void SetLocalRotation(Quaternion q) {
    localRotation_ = q;
    MarkDirty();
  }
  void SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
  }
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 deg) { SetLocalRotation(Quaternion::Euler(deg)); }

  Vector3 position() const {
    Refresh();
    return worldPosition_;
  }
  Quaternion rotation() const {
    Refresh();
    return worldRotation_;
  }
  Vector3 lossyScale() const {
    Refresh();
    return worldScale_;
  }
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetPosition(Vector3 world);
  void SetRotation(Quaternion world);
  void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }

  void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }
  // Rotates by Euler degrees about the object's own axes.
  void Rotate(Vector3 eulerDeg) { Rotate(Quaternion::Euler(eulerDeg)); }
  void Rotate(Quaternion localTurn) { SetLocalRotation(localRotation_ * localTurn); }
  void RotateAround(Vector3 point, Vector3 axis, float deg);
  void LookAt(Vector3 worldTarget, Vector3 up = Vector3::Up());

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }

  Transform* parent() const { return parent_; }
  // Re-parents; keeps the world pose when `worldPositionStays` (the usual case for game code).
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  // A direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  Transform& root();
  bool IsChildOf(const Transform& other) const;
  // A byte set to 1 whenever the world values may have changed since they were last read, for a
  // system that must hear of every move without visiting every transform it follows (the
  // physics world), and that reads the values and clears the byte; null for none. The byte must
  // outlive this transform's use of it: whoever sets it also clears it.
  void SetChangeFlag(std::uint8_t* flag) { changeFlag_ = flag; }
  std::uint8_t* changeFlag() const { return changeFlag_; }

 private:
  friend class GameObject;
  friend class World;
  void Detach();
  // World values are cached; a change marks this transform and everything below it. A clean
  // transform always has clean parents, so a dirty one never hides below a clean one.
  void MarkDirty();
  void Refresh() const {
    if (dirty_) Recompute();
  }
  void Recompute() const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
  mutable bool dirty_ = true;
  std::uint8_t* changeFlag_ = nullptr;
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
  mutable Vector3 worldScale_ = Vector3::One();
};

}  // namespace engine
