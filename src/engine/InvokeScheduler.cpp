/*
 * Keeps a list of timed calls and runs the due ones from Fire(). Cancelling only marks an entry;
 * marked entries are removed after the firing loop, so indexes stay valid while callbacks add or
 * cancel calls.
 */
#include "engine/InvokeScheduler.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/World.h"

namespace engine {

InvokeId InvokeScheduler::Add(const Component& owner, std::function<void()> fn, float delay, float rate) {
  const InvokeId id{nextId_++};
  entries_.push_back(Entry{id, &owner, std::move(fn), time_.time + std::max(0.0f, delay), rate, time_.frameCount});
  return id;
}

void InvokeScheduler::Cancel(InvokeId id) {
  for (auto& e : entries_)
    if (e.id == id) e.cancelled = true;
}

void InvokeScheduler::CancelAllOf(const Component* owner) {
  for (auto& e : entries_)
    if (e.owner == owner) e.cancelled = true;
}

void InvokeScheduler::Fire() {
  // Index loop over a deque: a call may add more calls without moving existing ones.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    // A call never fires in the frame that added it, even with zero delay.
    if (e.cancelled || e.createdFrame >= time_.frameCount || time_.time + 1e-6 < e.due) continue;
    // Rescheduled before the call, so the callback can cancel itself. Counting from the due time
    // avoids drift: 2.0 with rate 0.5 gives 2.5, however late it fired.
    if (e.rate > 0)
      e.due += e.rate;
    else
      e.cancelled = true;
    World::Current().Guarded("repeating call", e.fn);
  }
  std::erase_if(entries_, [](const Entry& e) { return e.cancelled; });
}

std::size_t InvokeScheduler::Pending() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.cancelled; }));
}

}  // namespace engine
