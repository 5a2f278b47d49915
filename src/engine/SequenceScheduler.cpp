/*
 * Drives coroutines through their waits. Start runs a sequence up to its first wait, BeginWait
 * notes in the promise what it is waiting for, and the two resume passes compare that note with
 * the clock and the tick counter. A finished sequence loses its coroutine at once, but its entry
 * stays in the list until Compact.
 */
#include "engine/SequenceScheduler.h"

#include <algorithm>
#include <exception>

#include "system/Log.h"
#include "engine/World.h"

namespace engine {

namespace {
// Waits end on the first frame whose time has reached the deadline; the slack absorbs the
// rounding of summed frame times (30 frames of 1/60 s must count as 0.5 s).
constexpr double kTimeSlack = 1e-6;
}  // namespace

// Logging without rethrowing lets the coroutine go on to its final suspend point, where Resume
// finds it done and finishes it.
void Sequence::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Sequence failed: ") + e.what());
  } catch (...) {
    Log::Error("Sequence failed: unknown error");
  }
}

// Deadlines count from the start of the current frame: a 0.5 s wait begun in a frame that started
// at 2.0 s ends at 2.5 s.
void detail::BeginWait(Sequence::promise_type& promise, WaitKind kind, double seconds, std::function<bool()> until) {
  World& world = World::Current();
  const TimeState& t = world.time();
  WaitState& w = promise.wait;
  w.kind = kind;
  w.suspendFrame = t.frameCount;
  w.suspendTick = world.sequences().tick();
  w.until = std::move(until);
  w.deadline = kind == WaitKind::Seconds           ? t.time + seconds
               : kind == WaitKind::SecondsRealtime ? t.unscaledTime + seconds
                                                   : 0;
}

SequenceScheduler::~SequenceScheduler() { StopAll(); }

SequenceId SequenceScheduler::Start(Component& owner, Sequence sequence) {
  Sequence::Handle h = sequence.Release();
  if (!h) return {};
  auto entry = std::make_unique<Entry>();
  entry->id = SequenceId{nextId_++};
  entry->handle = h;
  entry->owner = &owner;
  // The sequence may start others while it runs and make entries_ grow; each Entry has its own
  // allocation, so this reference survives that.
  Entry& e = *entry;
  entries_.push_back(std::move(entry));
  const SequenceId id = e.id;
  Resume(e);
  return id;
}

void SequenceScheduler::Resume(Entry& e) {
  e.executing = true;
  e.handle.promise().wait.kind = WaitKind::None;
  e.handle.resume();
  e.executing = false;
  // A stop requested while the sequence ran takes effect here, because a coroutine may only be
  // destroyed while suspended.
  if (e.cancelled || e.handle.done()) Finish(e);
}

// Leaves the entry in place and only marks the list dirty, since erasing here would shift entries_
// under a loop walking it.
void SequenceScheduler::Finish(Entry& e) {
  if (e.handle) e.handle.destroy();
  e.handle = {};
  e.cancelled = true;
  dirty_ = true;
}

void SequenceScheduler::Stop(SequenceId id) {
  for (auto& e : entries_)
    if (e->id == id && e->handle) {
      if (e->executing)
        e->cancelled = true;  // finished once it suspends
      else
        Finish(*e);
    }
}

void SequenceScheduler::StopAllOf(const Component* owner) {
  for (auto& e : entries_)
    if (e->owner == owner && e->handle) {
      if (e->executing)
        e->cancelled = true;
      else
        Finish(*e);
    }
}

void SequenceScheduler::StopAll() {
  for (auto& e : entries_)
    if (e->handle && !e->executing) Finish(*e);
  Compact();
}

void SequenceScheduler::ResumeTimed() {
  ++tick_;
  const std::int64_t frame = time_.frameCount;
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[i];
    if (!e.handle || e.cancelled || e.executing) continue;
    WaitState& w = e.handle.promise().wait;
    // A wait begun in frame 10 is first tested in frame 11, even one of zero seconds.
    if (w.suspendFrame >= frame) continue;  // waits always last into a later frame
    bool ready = false;
    switch (w.kind) {
      case WaitKind::NextFrame:
        ready = true;
        break;
      case WaitKind::Seconds:
        ready = time_.time + kTimeSlack >= w.deadline;
        break;
      case WaitKind::SecondsRealtime:
        ready = time_.unscaledTime + kTimeSlack >= w.deadline;
        break;
      case WaitKind::Until:
        // A missing condition counts as true. One that throws a std::exception ends its sequence
        // instead of being asked again next frame.
        try {
          ready = !w.until || w.until();
        } catch (const std::exception& ex) {
          Log::Error(std::string("Sequence condition failed: ") + ex.what());
          Finish(e);
        }
        break;
      case WaitKind::None:
      case WaitKind::EndOfFrame:
        break;
    }
    if (ready && e.handle) Resume(e);
  }
  Compact();
}

void SequenceScheduler::ResumeEndOfFrame() {
  const std::uint64_t pass = ++tick_;
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[i];
    if (!e.handle || e.cancelled || e.executing) continue;
    const WaitState& w = e.handle.promise().wait;
    // Comparing ticks rather than frames lets a wait end in the frame it began: begun at tick 7,
    // it ends in pass 8, while one begun during pass 8 is held for a later pass.
    if (w.kind == WaitKind::EndOfFrame && w.suspendTick < pass) Resume(e);
  }
  Compact();
}

std::size_t SequenceScheduler::Running() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->handle && !e->cancelled; }));
}

void SequenceScheduler::Compact() {
  if (!dirty_) return;
  dirty_ = false;
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->handle && !e->executing; });
}

}  // namespace engine
