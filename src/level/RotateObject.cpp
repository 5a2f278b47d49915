#include "level/RotateObject.h"

#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Tween.h"

void RotateObject::Start() {
  startSize = transform().localScale();
  currentSpeed = engine::Random::Global().Range(MinSpeed, MaxSpeed);
  Grow();
}

void RotateObject::Update() {
  // The axis is the world up of the object applied in its own space, as the props were tuned.
  transform().Rotate(spin_(transform().up() * currentSpeed * engine::Time::deltaTime()));
}

void RotateObject::Grow() {
  engine::Handle<RotateObject> self(this);
  engine::TweenScale(transform(), startSize * TargetSize, animationTime)
      .SetEase(engine::Ease::Linear)
      .OnComplete([self] {
        if (self) self->Shrink();
      });
}

void RotateObject::Shrink() {
  engine::Handle<RotateObject> self(this);
  engine::TweenScale(transform(), startSize, animationTime).SetEase(engine::Ease::Linear).OnComplete([self] {
    if (self) self->Grow();
  });
}
