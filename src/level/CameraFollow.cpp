#include "level/CameraFollow.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Time.h"

void CameraFollow::MoveNextPoint(engine::Vector3 point) {
  // The camera keeps its lane across x: only the stage's height and depth count.
  StartSequence(Glide(engine::Vector3{0, point.y, point.z} + offset));
}

engine::Sequence CameraFollow::Glide(engine::Vector3 goal) {
  constexpr float kArrived = 0.1f;
  for (;;) {
    const engine::Vector3 current = transform().position();
    if (engine::Vector3::Distance(current, goal) <= kArrived) {
      transform().SetPosition(goal);
      co_return;
    }
    transform().SetPosition(
        engine::Vector3::Lerp(current, goal, std::min(1.0f, engine::Time::deltaTime() * followSpeed)));
    co_await engine::EndOfFrame();
  }
}
