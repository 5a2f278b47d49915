/*
 * Converts poses between local and world space and edits the parent and child links. The local
 * values are what is stored; the world values are a cache that MarkDirty invalidates down the
 * subtree and Recompute refills, parents first, when something reads it. The world-space setters
 * convert into the parent's space and pass through the local setters, so their changes also reach
 * MarkDirty.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace engine {

void Transform::MarkDirty() {
  if (dirty_) return;  // not read since the last change: the flag is already up
  dirty_ = true;
  if (changeFlag_) *changeFlag_ = 1;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::Recompute() const {
  if (parent_) {
    // The parent must be fresh before its cached fields are read below. With an unrotated parent
    // at (10, 0, 0) of scale 2, a local position of (1, 0, 0) gives (12, 0, 0).
    parent_->Refresh();
    worldPosition_ =
        parent_->worldPosition_ + parent_->worldRotation_ * Vector3::Scale(parent_->worldScale_, localPosition_);
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    worldScale_ = Vector3::Scale(parent_->worldScale_, localScale_);
  } else {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  dirty_ = false;
}

void Transform::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quaternion world) {
  SetLocalRotation(parent_ ? (parent_->rotation().Inverse() * world).Normalized() : world);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  Refresh();
  return worldPosition_ + worldRotation_ * Vector3::Scale(worldScale_, local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  // Recurses to the root, then undoes one level per return in the reverse order of Recompute:
  // offset, rotation, scale. An axis scaled to nearly zero yields 0, not infinity.
  const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vector3 unrotated = localRotation_.Inverse() * (inParent - localPosition_);
  // Dividing by a scale of exactly 1 changes no bit, and most objects are unscaled.
  auto safeDiv = [](float v, float s) { return s == 1.0f ? v : std::fabs(s) > 1e-9f ? v / s : 0.0f; };
  return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
          safeDiv(unrotated.z, localScale_.z)};
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float deg) {
  const Quaternion q = Quaternion::AngleAxis(deg, axis);
  SetPosition(point + q * (position() - point));
  // SetPosition left the world rotation alone, so this still turns the original one.
  SetRotation((q * rotation()).Normalized());
}

void Transform::LookAt(Vector3 worldTarget, Vector3 up) {
  SetRotation(Quaternion::LookRotation(worldTarget - position(), up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a loop
  // Read before Detach, which changes what both calls return.
  const Vector3 p = position();
  const Quaternion r = rotation();
  Detach();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  dirty_ = false;  // force the walk: the whole subtree now hangs from a new parent
  MarkDirty();
  if (worldPositionStays) {
    SetPosition(p);
    SetRotation(r);
  }
  // Active state is inherited, so it is worked out again under the new parent; a root counts as
  // having an active one.
  owner_->RefreshActive(parent_ ? parent_->owner_->activeInHierarchy() : true);
}

void Transform::Detach() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  // MarkDirty stops at a raised flag. Lowering it first makes an already dirty transform report
  // the change too.
  dirty_ = false;
  MarkDirty();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    // For "a/b" the head is "a", then "b" with nothing left. An empty path returns this transform,
    // and the first of several equal names wins.
    const std::string_view head = path.substr(0, slash);
    const Transform* next = nullptr;
    for (const Transform* c : current->children_)
      if (c->owner_->name() == head) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

}  // namespace engine
