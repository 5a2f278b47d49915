#pragma once
// Sequences: C++20 coroutines that run on a component across frames.
//
//   engine::Sequence Splash::Run() {
//     co_await engine::WaitSeconds(1);
//     panel->SetActive(false);
//     co_await engine::NextFrame();
//   }
//   StartSequence(Run());
//
// A started sequence runs at once up to its first wait. It resumes in the frame step its wait
// names (see World::Frame) and stops for good when its component's object is destroyed or
// deactivated. Disabling only the component does not stop it.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until };

struct WaitState {
  WaitKind kind = WaitKind::None;
  double deadline = 0;            // Seconds: scaled time; SecondsRealtime: unscaled time
  std::int64_t suspendFrame = 0;  // frame in which the wait began
  std::uint64_t suspendTick = 0;  // scheduler step in which the wait began
  std::function<bool()> until;    // Until: resume once it returns true
};

class Sequence {
 public:
  struct promise_type {
    WaitState wait;
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  // Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Sequence(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Identifies one started sequence, for StopSequence.
struct SequenceId {
  std::uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const SequenceId&) const = default;
};

namespace detail {
// Fills in the wait of the suspending sequence; defined in the scheduler.
void BeginWait(Sequence::promise_type& promise, WaitKind kind, double seconds, std::function<bool()> until);
}  // namespace detail

struct BasicWait {
  WaitKind kind;
  double seconds = 0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) { detail::BeginWait(h.promise(), kind, seconds, std::move(until)); }
  void await_resume() const noexcept {}
};

// Scaled game seconds (stretched by the time scale).
inline BasicWait WaitSeconds(double s) { return {WaitKind::Seconds, s, {}}; }
// Real seconds, regardless of the time scale.
inline BasicWait WaitSecondsRealtime(double s) { return {WaitKind::SecondsRealtime, s, {}}; }
// Resumes in the next frame, after the updates.
inline BasicWait NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// Resumes at the end of this frame, after drawing.
inline BasicWait EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
// Resumes in the first later frame in which `condition` holds.
inline BasicWait WaitUntil(std::function<bool()> condition) { return {WaitKind::Until, 0, std::move(condition)}; }

}  // namespace engine
