#pragma once
// One flight along the shot curve, shared by the player and the opponent: each step puts the ball
// at B(t) for the time flown so far. The first step reports the shot, so a flight stopped before
// it moved the ball is not reported at all.

#include <array>

#include "level/LevelEvents.h"
#include "level/ShotCurve.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

class ShotFlight {
 public:
  ShotFlight(LevelEvents::Side side, std::array<engine::Vector3, 4> points) : side_(side), points_(points) {}

  // Moves the ball one frame on; false once t has passed 1. t is not clamped: the last place
  // written lies a little past the curve's end.
  bool Step(engine::GameObject* ball, float shotTime) {
    if (!reported_) {
      reported_ = true;
      LevelEvents::OnShot().Invoke({side_, points_});
    }
    timer_ += engine::Time::deltaTime();
    const float t = timer_ / shotTime;
    if (ball) ball->transform().SetPosition(ShotCurve::Point(points_[0], points_[1], points_[2], points_[3], t));
    return t <= 1;
  }

 private:
  LevelEvents::Side side_;
  std::array<engine::Vector3, 4> points_;
  float timer_ = 0;
  bool reported_ = false;
};
