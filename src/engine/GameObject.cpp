/*
 * Attaches components and spreads active-state changes down the tree. SetActive flips the object's
 * own flag, and RefreshActive combines it with the parent's state, then wakes or stops the
 * components before moving on to the children.
 */
#include "engine/GameObject.h"

#include "engine/SequenceScheduler.h"
#include "engine/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : world_(&world), transform_(*this), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::Attach(std::shared_ptr<Component> component) {
  Component* c = component.get();
  c->owner_ = this;
  components_.push_back(std::move(component));
  world_->Register(c);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* parent = transform_.parent();
  RefreshActive(parent ? parent->gameObject().activeInHierarchy() : true);
}

void GameObject::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // An object switched off by its own flag stays inactive when its parent wakes, so its whole
  // subtree is skipped.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Index loops: a hook may add components or children while we walk.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed_) continue;
    if (now) {
      world_->Wake(c);
    } else {
      world_->sequences().StopAllOf(c);
      world_->SetLive(c, false);
    }
  }
  // Passes the member rather than now, since a hook above may have toggled this object again.
  for (std::size_t i = 0; i < transform_.children_.size(); ++i)
    transform_.children_[i]->owner_->RefreshActive(activeInHierarchy_);
}

}  // namespace engine
