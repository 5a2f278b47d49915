#include "level/RandomFallRotate.h"

#include "engine/GameObject.h"
#include "engine/Time.h"

void RandomFallRotate::Update() {
  // The fixed step, not the frame's duration: the designers tuned the turn per frame.
  transform().Rotate(turn_(rotateAxes * engine::Time::fixedDeltaTime()));
}
