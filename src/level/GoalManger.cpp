#include "level/GoalManger.h"

#include "system/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"

void GoalManger::Start() {
  StartPosition = transform().position();
  if (moving) GoToTarget();
}

void GoalManger::GoToTarget() {
  // The marker is read anew on every trip, so a marker that moves takes the goal along.
  if (!TargetPostion) {
    engine::Log::Warning("GoalManger on \"" + gameObject().name() + "\": no TargetPostion to glide to; the goal stops");
    return;
  }
  engine::Handle<GoalManger> self(this);
  engine::TweenMove(transform(), TargetPostion->transform().position(), MoveTime)
      .SetEase(engine::Ease::Linear)
      .OnComplete([self] {
        if (self) self->GoBack();
      });
}

void GoalManger::GoBack() {
  engine::Handle<GoalManger> self(this);
  engine::TweenMove(transform(), StartPosition, MoveTime).SetEase(engine::Ease::Linear).OnComplete([self] {
    if (self) self->GoToTarget();
  });
}
