#pragma once
// Tweens: a value moved to a target over a duration with an easing, loops, scaled or unscaled
// time and a completion callback. A tween dies with its target object.
//
//   engine::TweenFill(bar, 1.0f, 0.5f).OnComplete([this] { Next(); });
//
// A tween starts advancing in the frame after the one that made it, captures its start value
// then, and completes in the first frame at which its whole duration has passed. Completions of
// tweens finishing in the same frame fire in the order the tweens were made.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {

class GameObject;
class Transform;
class Image;
struct TimeState;

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
};

// Eased progress for t in [0, 1]; 0 and 1 map to 0 and 1 for every ease.
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

class Tween;

// A tween kept for later (to kill it, or ask whether it runs); inactive once the tween is gone.
// It names a slot of the tween manager and the use of that slot it was taken from, so a ref
// outlives its tween safely (the slot may by then hold another tween) but not its world.
class TweenRef {
 public:
  TweenRef() = default;
  bool IsActive() const;
  void Kill(bool complete = false);

 private:
  friend class Tween;
  TweenRef(Tween* t, std::uint32_t use) : tween_(t), use_(use) {}
  Tween* Live() const;

  Tween* tween_ = nullptr;
  std::uint32_t use_ = 0;
};

// A callback kept inside the tween. Captures of a few words (a handle and a flag, as chained
// tweens have) live in the tween itself, where std::function would allocate for anything that is
// not trivially copyable; larger ones go to the heap.
class TweenCallback {
 public:
  TweenCallback() = default;
  TweenCallback(const TweenCallback&) = delete;
  TweenCallback& operator=(const TweenCallback&) = delete;
  ~TweenCallback() { Reset(); }

  template <class F>
  void Set(F&& f) {
    using Fn = std::decay_t<F>;
    Reset();
    if constexpr (std::is_pointer_v<Fn> || std::is_same_v<Fn, std::function<void()>>) {
      if (!f) return;
    }
    if constexpr (sizeof(Fn) <= sizeof(buffer_) && alignof(Fn) <= alignof(std::max_align_t)) {
      new (buffer_) Fn(std::forward<F>(f));
      call_ = [](void* p) { (*static_cast<Fn*>(p))(); };
      destroy_ = [](void* p) { static_cast<Fn*>(p)->~Fn(); };
    } else {
      *reinterpret_cast<Fn**>(buffer_) = new Fn(std::forward<F>(f));
      call_ = [](void* p) { (**static_cast<Fn**>(p))(); };
      destroy_ = [](void* p) { delete *static_cast<Fn**>(p); };
    }
  }
  void Reset() {
    if (destroy_) destroy_(buffer_);
    call_ = nullptr;
    destroy_ = nullptr;
  }
  explicit operator bool() const { return call_ != nullptr; }
  void operator()() { call_(buffer_); }

 private:
  alignas(std::max_align_t) unsigned char buffer_[32];
  void (*call_)(void*) = nullptr;
  void (*destroy_)(void*) = nullptr;
};

class Tween {
 public:
  // The game-wide easing of tweens that do not choose one.
  static Ease defaultEase;

  // The transform property a tween moves itself; None: the tween's callbacks move its value.
  enum class Property : std::uint8_t { None, Position, LocalPosition, LocalScale, Rotation, LocalRotation };

  Tween& SetEase(Ease e) {
    ease_ = e;
    return *this;
  }
  // `loops` plays in all; -1 plays for ever (and never completes).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
    loops_ = loops == 0 ? 1 : loops;
    loopType_ = type;
    return *this;
  }
  // true: advance by real time, ignoring the time scale (menus while the game is paused).
  Tween& SetUpdate(bool unscaled) {
    unscaled_ = unscaled;
    return *this;
  }
  Tween& SetDelay(float seconds) {
    delay_ = seconds;
    return *this;
  }
  template <class F>
  Tween& OnComplete(F&& fn) {
    onComplete_.Set(std::forward<F>(fn));
    return *this;
  }
  template <class F>
  Tween& OnUpdate(F&& fn) {
    onUpdate_.Set(std::forward<F>(fn));
    return *this;
  }
  // Stops the tween where it is; with `complete`, jumps to the end and fires the completion.
  void Kill(bool complete = false);

  bool IsActive() const { return !killed_ && !completed_; }
  TweenRef Ref() { return TweenRef(this, use_); }
  bool IsComplete() const { return completed_; }
  float duration() const { return duration_; }
  float elapsed() const { return static_cast<float>(elapsed_); }

 private:
  friend class TweenManager;
  friend class TweenRef;

  void Begin();
  void Apply(float k);
  void Finish();

  GameObject* targetObject_ = nullptr;
  Handle<GameObject> target_;
  Property property_ = Property::None;
  Transform* transform_ = nullptr;
  Vector3 fromVector_, toVector_;
  Quaternion fromRotation_, toRotation_;
  std::function<void()> begin_;       // captures the start value
  std::function<void(float)> apply_;  // applies eased progress (may lie outside 0..1)
  TweenCallback onComplete_, onUpdate_;
  float duration_ = 0;
  float delay_ = 0;
  double elapsed_ = 0;
  double delayElapsed_ = 0;
  std::int64_t createdFrame_ = 0;
  std::uint32_t use_ = 0;  // bumped each time the slot is freed, which ends its refs
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  Ease ease_ = defaultEase;
  bool unscaled_ = false;
  bool started_ = false;
  bool killed_ = false;
  bool completed_ = false;
};

class TweenManager {
 public:
  explicit TweenManager(const TimeState& time) : time_(time) {}

  // The general form: `apply` receives the eased progress; `begin` runs when the tween starts.
  Tween& Add(GameObject* target, float duration, std::function<void()> begin, std::function<void(float)> apply);
  // The transform form, the common one, with no callbacks to make or call; a rotation's `to` is
  // in Euler degrees.
  Tween& Add(Transform& target, Tween::Property property, Vector3 to, float duration);

  // Frame step 6.
  void Advance();
  // Kills the tweens of `target` (no completions unless `complete`).
  int Kill(const GameObject* target, bool complete = false);
  void KillAll();
  std::size_t Active() const;

 private:
  Tween& Make(GameObject* target, float duration);
  void Free(Tween* t);

  const TimeState& time_;
  // The slots never move, so tweens, the references the factories hand out and refs stay valid
  // while completions add tweens; a freed slot is reused by the next tween made.
  std::deque<Tween> slots_;
  std::vector<Tween*> freeSlots_;
  std::vector<Tween*> tweens_;  // in the order they were made
};

// Factories on the current world's tween manager.
Tween& TweenMove(Transform& t, Vector3 to, float duration);
Tween& TweenLocalMove(Transform& t, Vector3 to, float duration);
Tween& TweenRotate(Transform& t, Vector3 eulerTo, float duration);
Tween& TweenLocalRotate(Transform& t, Vector3 eulerTo, float duration);
Tween& TweenScale(Transform& t, Vector3 to, float duration);
Tween& TweenScale(Transform& t, float to, float duration);
Tween& TweenFill(Image& image, float to, float duration);
// Float and integer values reached through a getter and a setter; `owner` bounds the lifetime.
Tween& TweenFloat(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to,
                  float duration);
Tween& TweenInt(GameObject& owner, std::function<int()> get, std::function<void(int)> set, int to, float duration);

}  // namespace engine
