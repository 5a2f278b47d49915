/*
 * Forwards a component's requests to its world: enabled changes to the World itself, sequences and
 * delayed calls to the world's schedulers, with this component as their owner so they can be
 * stopped together. Apart from isActiveAndEnabled, which copes with a null owner, calls that reach
 * the world need the component attached to an object.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/InvokeScheduler.h"
#include "system/Log.h"
#include "engine/SequenceScheduler.h"
#include "engine/World.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy() && !destroyed_; }

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Before Awake, or on an inactive object, only the flag changes and no hook is due.
  if (awoken_ && owner_->activeInHierarchy() && !destroyed_) owner_->world().SetLive(this, value);
}

SequenceId Component::StartSequence(Sequence sequence) {
  // enabled_ is not asked: a disabled component on an active object may still start a sequence.
  if (!owner_->activeInHierarchy() || destroyed_) {
    Log::Warning("Sequence not started: object \"" + owner_->name() + "\" is inactive");
    return {};
  }
  return world().sequences().Start(*this, std::move(sequence));
}

void Component::StopSequence(SequenceId id) { world().sequences().Stop(id); }
void Component::StopAllSequences() { world().sequences().StopAllOf(this); }

InvokeId Component::InvokeRepeating(std::function<void()> fn, float delay, float rate) {
  return world().invokes().Add(*this, std::move(fn), delay, rate);
}
void Component::CancelInvoke(InvokeId id) { world().invokes().Cancel(id); }
void Component::CancelInvoke() { world().invokes().CancelAllOf(this); }

}  // namespace engine
