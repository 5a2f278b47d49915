#pragma once
// A scene object: name, tag, active flag, transform and components. Objects are created and
// owned by the World; game code holds raw pointers only for the length of a call and Handles
// across frames.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Transform.h"

namespace engine {

class World;

class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(World& world, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The tag of an object nobody tagged.
  static constexpr std::string_view UntaggedTag = "Untagged";
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Deactivating calls OnDisable and stops the sequences of every component below; reactivating
  // calls OnEnable (and Awake, the first time).
  void SetActive(bool active);

  // Marked for destruction at the end of the frame (the object still works until then).
  bool IsDestroying() const { return destroying_; }
  bool persistent() const { return persistent_; }  // survives scene loads

  template <class T, class... Args>
  requires std::is_base_of_v<Component, T> T* AddComponent(Args&&... args) {
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    return out;
  }
  // This object first, then its children depth first, in order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }

  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
  Handle<GameObject> handle() { return Handle<GameObject>(this); }

 private:
  friend class World;
  friend class Transform;

  void Attach(std::shared_ptr<Component> component);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.children()) child->gameObject().CollectInChildren<T>(out, includeInactive);
  }
  // Recomputes activeInHierarchy below this object and runs the hooks of what changed.
  void RefreshActive(bool parentActive);

  World* world_;
  Transform transform_;
  std::string name_;
  std::string tag_{UntaggedTag};
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool persistent_ = false;
  std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace engine
