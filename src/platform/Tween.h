#pragma once
// Tweens: a value moved to a target over a duration with an easing, loops, scaled or unscaled
// time and a completion callback. A tween dies with its target object.
//
//   engine::TweenFill(bar, 1.0f, 0.5f).OnComplete([this] { Next(); });
//
// A tween starts advancing in the frame after the one that made it, captures its start value
// then, and completes in the first frame at which its whole duration has passed. Completions of
// tweens finishing in the same frame fire in the order the tweens were made.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Handle.h"
#include "platform/Math.h"

namespace engine {

class GameObject;
class Transform;
class Image;
struct TimeState;

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  InElastic, OutElastic,
};

// Eased progress for t in [0, 1]; 0 and 1 map to 0 and 1 for every ease.
float Evaluate(Ease ease, float t);

enum class LoopType { Restart, Yoyo };

class Tween;

// A tween kept for later (to kill it, or ask whether it runs); empty once the tween is gone.
class TweenRef {
 public:
  TweenRef() = default;
  explicit TweenRef(std::weak_ptr<Tween> t) : tween_(std::move(t)) {}
  bool IsActive() const;
  void Kill(bool complete = false);

 private:
  std::weak_ptr<Tween> tween_;
};

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  // The game-wide easing of tweens that do not choose one.
  static Ease defaultEase;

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
  Tween& OnComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return *this;
  }
  Tween& OnUpdate(std::function<void()> fn) {
    onUpdate_ = std::move(fn);
    return *this;
  }
  // Stops the tween where it is; with `complete`, jumps to the end and fires the completion.
  void Kill(bool complete = false);

  bool IsActive() const { return !killed_ && !completed_; }
  TweenRef Ref() { return TweenRef(weak_from_this()); }
  bool IsComplete() const { return completed_; }
  float duration() const { return duration_; }
  float elapsed() const { return static_cast<float>(elapsed_); }

 private:
  friend class TweenManager;
  void Finish();

  GameObject* targetObject_ = nullptr;
  Handle<GameObject> target_;
  std::function<void()> begin_;           // captures the start value
  std::function<void(float)> apply_;      // applies eased progress (may lie outside 0..1)
  std::function<void()> onComplete_, onUpdate_;
  float duration_ = 0;
  float delay_ = 0;
  double elapsed_ = 0;
  double delayElapsed_ = 0;
  std::int64_t createdFrame_ = 0;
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

  // Frame step 6.
  void Advance();
  // Kills the tweens of `target` (no completions unless `complete`).
  int Kill(const GameObject* target, bool complete = false);
  void KillAll();
  std::size_t Active() const;

 private:
  const TimeState& time_;
  std::vector<std::shared_ptr<Tween>> tweens_;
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
Tween& TweenFloat(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to, float duration);
Tween& TweenInt(GameObject& owner, std::function<int()> get, std::function<void(int)> set, int to, float duration);

}  // namespace engine
