#pragma once
// Base of every behaviour attached to a GameObject. The world calls the hooks in the frame order
// written down in World.h; a hook that throws ends only that call and is logged.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/Collision.h"
#include "engine/Sequence.h"

namespace engine {

class GameObject;
class Transform;
class World;

struct InvokeId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const InvokeId&) const = default;
};

class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  // Whether Start has run (a screen that sets itself up in Start is ready from then on).
  bool started() const { return started_; }
  void SetEnabled(bool value);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Starts a sequence on this component; it runs at once up to its first wait. Refused (with a
  // log line) while the object is inactive, as nothing would ever resume it.
  SequenceId StartSequence(Sequence sequence);
  void StopSequence(SequenceId id);
  void StopAllSequences();

  // Calls `fn` after `delay` scaled seconds, then every `rate` seconds (rate <= 0: once).
  // Repeating calls live as long as the component, whatever its enabled or active state.
  InvokeId InvokeRepeating(std::function<void()> fn, float delay, float rate);
  InvokeId Invoke(std::function<void()> fn, float delay) { return InvokeRepeating(std::move(fn), delay, 0); }
  void CancelInvoke(InvokeId id);
  void CancelInvoke();  // all of this component's

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base version only notes that this kind of component has no per-frame work, so the
  // world stops calling it; an override must not call it.
  virtual void Update() { wantsUpdate_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}

 private:
  friend class GameObject;
  friend class World;

  GameObject* owner_ = nullptr;
  std::uint64_t order_ = 0;  // creation order, for the update pass
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // OnEnable has run without a matching OnDisable
  bool destroyed_ = false;
  bool held_ = false;        // added during a Build: wakes when the build completes
  bool wantsUpdate_ = true;  // false once the base Update ran: nothing to do per frame
};

}  // namespace engine
