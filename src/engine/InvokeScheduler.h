#pragma once
// Delayed and repeating calls owned by components ("call this in 2 s, then every 0.5 s").

#include <cstdint>
#include <functional>
#include <deque>

#include "engine/Component.h"

namespace engine {

struct TimeState;

class InvokeScheduler {
 public:
  explicit InvokeScheduler(const TimeState& time) : time_(time) {}

  InvokeId Add(const Component& owner, std::function<void()> fn, float delay, float rate);
  void Cancel(InvokeId id);
  void CancelAllOf(const Component* owner);
  // Frame step 5: fires each call that is due, at most once per frame.
  void Fire();
  std::size_t Pending() const;

 private:
  struct Entry {
    InvokeId id;
    const Component* owner;
    std::function<void()> fn;
    double due;
    float rate;
    std::int64_t createdFrame = 0;
    bool cancelled = false;
  };
  const TimeState& time_;
  std::deque<Entry> entries_;
  std::uint64_t nextId_ = 1;
};

}  // namespace engine
