/*
 * Runs tweens from creation to release and computes their easing curves. The factory functions
 * reach the current world's manager, where Add fills a slot taken by Make; Advance then takes each
 * tween through its delay, the capture of its start value, its loops and its end. A tween either
 * moves a transform property itself or works through a pair of callbacks. One that finishes or is
 * killed stays listed until the sweep at the end of Advance, which returns its slot, while KillAll
 * returns them at once.
 */
#include "engine/Tween.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/World.h"

namespace engine {

Ease Tween::defaultEase = Ease::OutQuad;

namespace {

// Four arcs of one parabola, shifted so that they meet at height 1. The first reaches 1 at t =
// 1/2.75, and the second dips to 0.75 at t = 1.5/2.75.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  using math::kPi;
  // The ends are returned exactly because some formulas miss them: OutElastic would give about
  // 1.0005 at t = 1.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      // The in-out curves join two halves at (0.5, 0.5). Here t = 0.25 gives 0.125 and t = 0.75
      // gives 0.875.
      return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart:
      return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart:
      return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InBack:
      // Dips below zero before rising, to about -0.088 at t = 0.5, so the result must not be taken
      // as lying within 0 and 1.
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::InBounce:
      // The in form is the out form turned around both axes; the in-out form below plays each at
      // half size.
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::InElastic: {
      constexpr float c4 = (2 * kPi) / 3;
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    }
    case Ease::OutElastic: {
      constexpr float c4 = (2 * kPi) / 3;
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    }
  }
  return t;
}

// Free raises the slot's count, so a ref taken at use 3 finds nothing once the slot is at 4, even
// if a new tween runs there.
Tween* TweenRef::Live() const { return tween_ && tween_->use_ == use_ ? tween_ : nullptr; }

bool TweenRef::IsActive() const {
  const Tween* t = Live();
  return t && t->IsActive();
}

void TweenRef::Kill(bool complete) {
  if (Tween* t = Live()) t->Kill(complete);
}

void Tween::Kill(bool complete) {
  if (!IsActive()) return;
  if (complete) {
    // A tween still waiting has no start value yet, and Finish may need it: a yoyo with two plays
    // ends on it.
    if (!started_) Begin();
    started_ = true;
    Finish();
  } else {
    killed_ = true;
  }
}

void Tween::Begin() {
  switch (property_) {
    case Property::None:
      if (begin_) begin_();
      return;
    case Property::Position:
      fromVector_ = transform_->position();
      return;
    case Property::LocalPosition:
      fromVector_ = transform_->localPosition();
      return;
    case Property::LocalScale:
      fromVector_ = transform_->localScale();
      return;
    case Property::Rotation:
      fromRotation_ = transform_->rotation();
      return;
    case Property::LocalRotation:
      fromRotation_ = transform_->localRotation();
      return;
  }
}

void Tween::Apply(float k) {
  switch (property_) {
    case Property::None:
      if (apply_) apply_(k);
      return;
    case Property::Position:
      // Unclamped, so that easings which overshoot, such as OutBack, can carry the value past its
      // target.
      transform_->SetPosition(Vector3::LerpUnclamped(fromVector_, toVector_, k));
      return;
    case Property::LocalPosition:
      transform_->SetLocalPosition(Vector3::LerpUnclamped(fromVector_, toVector_, k));
      return;
    case Property::LocalScale:
      transform_->SetLocalScale(Vector3::LerpUnclamped(fromVector_, toVector_, k));
      return;
    case Property::Rotation:
      transform_->SetRotation(Quaternion::Slerp(fromRotation_, toRotation_, k));
      return;
    case Property::LocalRotation:
      transform_->SetLocalRotation(Quaternion::Slerp(fromRotation_, toRotation_, k));
      return;
  }
}

void Tween::Finish() {
  // A back-and-forth tween with an even number of plays ends where it began.
  const bool endsAtStart = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
  Apply(endsAtStart ? 0.0f : 1.0f);
  // Set before the callback, so a Kill from inside it finds the tween inactive and cannot complete
  // it twice.
  completed_ = true;
  if (onComplete_) World::Current().Guarded("tween completion", onComplete_);
}

Tween& TweenManager::Make(GameObject* target, float duration) {
  Tween* t;
  if (freeSlots_.empty()) {
    t = &slots_.emplace_back();
  } else {
    t = freeSlots_.back();
    freeSlots_.pop_back();
  }
  // A reused slot keeps only its use count; everything else starts as in a new tween.
  t->targetObject_ = target;
  // The raw pointer identifies the target for Kill, and the handle tells whether it still exists.
  // Advance needs both to tell a tween made without a target from one whose target is gone.
  t->target_ = target ? Handle<GameObject>(target) : Handle<GameObject>();
  t->property_ = Tween::Property::None;
  t->transform_ = nullptr;
  t->duration_ = duration;
  t->delay_ = 0;
  t->elapsed_ = 0;
  t->delayElapsed_ = 0;
  // Advance skips the tween until the frame count has passed this value.
  t->createdFrame_ = time_.frameCount;
  t->loops_ = 1;
  t->loopType_ = LoopType::Restart;
  t->ease_ = Tween::defaultEase;
  t->unscaled_ = false;
  t->started_ = false;
  t->killed_ = false;
  t->completed_ = false;
  tweens_.push_back(t);
  return *t;
}

void TweenManager::Free(Tween* t) {
  // Drops what the callbacks hold now rather than when the slot is next used.
  t->target_.Reset();
  t->begin_ = nullptr;
  t->apply_ = nullptr;
  t->onComplete_.Reset();
  t->onUpdate_.Reset();
  ++t->use_;
  freeSlots_.push_back(t);
}

Tween& TweenManager::Add(GameObject* target, float duration, std::function<void()> begin,
                         std::function<void(float)> apply) {
  Tween& t = Make(target, duration);
  t.begin_ = std::move(begin);
  t.apply_ = std::move(apply);
  return t;
}

Tween& TweenManager::Add(Transform& target, Tween::Property property, Vector3 to, float duration) {
  Tween& t = Make(&target.gameObject(), duration);
  t.property_ = property;
  t.transform_ = &target;
  // Euler degrees become a quaternion once, here, since Apply interpolates rotations by Slerp.
  if (property == Tween::Property::Rotation || property == Tween::Property::LocalRotation)
    t.toRotation_ = Quaternion::Euler(to);
  else
    t.toVector_ = to;
  return t;
}

void TweenManager::Advance() {
  // Fixed before the loop: tweens added by callbacks are appended past it and wait for a later
  // frame.
  const std::size_t n = tweens_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A completion may add tweens and move the list, but not the tweens themselves.
    Tween* const t = tweens_[i];
    if (!t->IsActive() || t->createdFrame_ >= time_.frameCount) continue;
    if (t->targetObject_ && !t->target_) {
      t->killed_ = true;
      continue;
    }
    double dt = t->unscaled_ ? time_.unscaledDeltaTime : time_.deltaTime;
    if (t->delayElapsed_ < t->delay_) {
      t->delayElapsed_ += dt;
      if (t->delayElapsed_ < t->delay_) continue;
      // Time left over from the delay goes to the movement. With a delay of 0.5, a frame that
      // takes the wait from 0.48 to 0.51 advances the tween by 0.01.
      dt = t->delayElapsed_ - t->delay_;
    }
    // Captured after the delay, so the tween departs from wherever the value is by then.
    if (!t->started_) {
      t->started_ = true;
      t->Begin();
    }
    t->elapsed_ += dt;
    const double d = t->duration_;
    // The small margin lets a sum of frame times that lands just short of the end count as
    // finished. A duration of zero finishes at once, whatever the loop count, and never reaches
    // the divisions below.
    if (d <= 0 || (t->loops_ > 0 && t->elapsed_ + 1e-6 >= d * t->loops_)) {
      t->Finish();
      continue;
    }
    // A single play that has not finished is still in its first loop (elapsed < d), the common
    // case, and its quotient is not worth a second division every frame.
    const double loop = t->loops_ == 1 ? 0.0 : std::floor(t->elapsed_ / d);
    // With d = 2 and 3.5 seconds elapsed over several plays, loop is 1 and local is 0.75. A yoyo
    // runs odd loops backwards, which makes it 0.25.
    float local = static_cast<float>((t->elapsed_ - loop * d) / d);
    if (t->loopType_ == LoopType::Yoyo && static_cast<std::int64_t>(loop) % 2 == 1) local = 1 - local;
    t->Apply(Evaluate(t->ease_, local));
    if (t->onUpdate_) World::Current().Guarded("tween update", t->onUpdate_);
  }
  // Frees the finished and killed tweens, keeping the order of the rest.
  std::size_t kept = 0;
  // Covers the whole list, including tweens added during the loop above. The write position never
  // passes the read position, so compacting in place loses nothing.
  for (Tween* t : tweens_) {
    if (t->IsActive())
      tweens_[kept++] = t;
    else
      Free(t);
  }
  tweens_.resize(kept);
}

int TweenManager::Kill(const GameObject* target, bool complete) {
  int killed = 0;
  // Indexed, with the size read anew each time, because a completion may append tweens; those for
  // the same target are killed too. Slots are not freed here, so the list keeps its order and
  // length for an Advance that may be running.
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    Tween* const t = tweens_[i];
    if (t->targetObject_ == target && t->IsActive()) {
      t->Kill(complete);
      ++killed;
    }
  }
  return killed;
}

void TweenManager::KillAll() {
  for (Tween* t : tweens_) {
    t->killed_ = true;
    Free(t);
  }
  tweens_.clear();
}

std::size_t TweenManager::Active() const {
  std::size_t n = 0;
  // Ended tweens can still be listed until the next sweep, so the list's size would count too
  // many.
  for (const auto& t : tweens_) n += t->IsActive() ? 1 : 0;
  return n;
}

namespace {

TweenManager& Tweens() { return World::Current().tweens(); }

}  // namespace

Tween& TweenMove(Transform& t, Vector3 to, float duration) {
  return Tweens().Add(t, Tween::Property::Position, to, duration);
}
Tween& TweenLocalMove(Transform& t, Vector3 to, float duration) {
  return Tweens().Add(t, Tween::Property::LocalPosition, to, duration);
}
Tween& TweenScale(Transform& t, Vector3 to, float duration) {
  return Tweens().Add(t, Tween::Property::LocalScale, to, duration);
}
Tween& TweenScale(Transform& t, float to, float duration) { return TweenScale(t, Vector3{to, to, to}, duration); }
Tween& TweenRotate(Transform& t, Vector3 eulerTo, float duration) {
  return Tweens().Add(t, Tween::Property::Rotation, eulerTo, duration);
}
Tween& TweenLocalRotate(Transform& t, Vector3 eulerTo, float duration) {
  return Tweens().Add(t, Tween::Property::LocalRotation, eulerTo, duration);
}

Tween& TweenFill(Image& image, float to, float duration) {
  Image* target = &image;
  return TweenFloat(
      image.gameObject(), [target] { return target->fillAmount(); }, [target](float v) { target->SetFillAmount(v); },
      to, duration);
}

Tween& TweenFloat(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to,
                  float duration) {
  // Shared by the two callbacks: the first stores the start value when the tween begins, the
  // second reads it on every step. From 2 to 10, k = 0.25 sets 4.
  auto from = std::make_shared<float>();
  return Tweens().Add(
      &owner, duration, [from, get] { *from = get(); }, [from, set, to](float k) { set(*from + (to - *from) * k); });
}

Tween& TweenInt(GameObject& owner, std::function<int()> get, std::function<void(int)> set, int to, float duration) {
  // Works as in TweenFloat, but rounds to the nearest integer with halves away from zero: from 0
  // to 5, k = 0.5 sets 3.
  auto from = std::make_shared<int>();
  return Tweens().Add(
      &owner, duration, [from, get] { *from = get(); },
      [from, set, to](float k) { set(static_cast<int>(std::lround(*from + (to - *from) * static_cast<double>(k)))); });
}

}  // namespace engine
