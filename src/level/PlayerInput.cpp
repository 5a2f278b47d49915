#include "level/PlayerInput.h"

#include <algorithm>
#include <span>

#include "level/GameManger.h"
#include "level/LevelEvents.h"
#include "level/ShotCurve.h"
#include "level/ShotFlight.h"
#include "level/SoundManger.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/World.h"

using engine::Vector3;

namespace {

// While aimed and flown the ball is placed by its Transform, so its position stays frozen; only
// the spin in flight needs free rotation.
constexpr auto kAimConstraints = engine::RigidbodyConstraints::FreezeAll;
constexpr auto kFlightConstraints = engine::RigidbodyConstraints::FreezePosition;
// One drag unit, as a share of the screen width.
constexpr float kDragUnitOfScreenWidth = 0.35f;
// After a reset the ball sits this long, trail off and not aimable, before play goes on.
constexpr double kResetSettleSeconds = 0.5;
// The character's shot animation winds up this long before the ball leaves.
constexpr double kShotWindUpSeconds = 0.5;

Vector3 FigureOffset() { return GameManger::instance ? GameManger::instance->skinOffset : Vector3::Zero(); }

}  // namespace

PlayerInput::CurvePoints PlayerInput::LayCurve(Vector3 ball, Vector3 startPos, Vector3 EndPos, Vector3& direction) {
  // The aim distance is measured at the ball's own height; the direction keeps the climb.
  const float d = Vector3::Distance(ball, Vector3(EndPos.x, ball.y, EndPos.z));
  direction = (EndPos - startPos).Normalized();
  return {ball, ball + direction * (d * ShotCurve::kPoint2), ball + direction * (d * ShotCurve::kPoint3),
          ball + direction * (d * ShotCurve::kPoint4)};
}

void PlayerInput::BendPoints(float s, float sens, float midMax, float lastMax, const CurvePoints& rest,
                             engine::Transform& p2, engine::Transform& p3, engine::Transform& p4) {
  const Vector3 right = Vector3::Right();
  if (s > 0 && s > sens) {
    // Past the inner zone only the end hooks back; the middle stays where the zone left it.
    p4.SetPosition(rest.p4 - right * (lastMax * (s - sens) / (1 - sens)));
  } else if (s < 0 && s < -sens) {
    p4.SetPosition(rest.p4 - right * (lastMax * (s + sens) / (1 - sens)));
  } else {
    const Vector3 offset = right * (midMax * (s / sens));
    p2.SetPosition(rest.p2 + offset);
    p3.SetPosition(rest.p3 + offset);
    p4.SetPosition(rest.p4);
  }
}

void PlayerInput::Initialize(Vector3 startPostion, Vector3 EndPostion) {
  if (GameEnd) return;
  if (SkinsManger && SkinsManger->Canves)
    if (engine::Camera* camera = engine::Camera::main())
      SkinsManger->Canves->transform().LookAt(camera->transform().position());
  startRotate = false;
  stopMove = true;
  isShooting = false;
  if (BallBody) BallBody->SetConstraints(kAimConstraints);
  PathPoints.assign(static_cast<std::size_t>(std::max(0, pointsCount)), Vector3::Zero());
  setStartPostions(startPostion, EndPostion);
}

void PlayerInput::setStartPostions(Vector3 startPos, Vector3 EndPos) {
  if (BallTrail) {
    BallTrail->SetEnabled(false);
    BallTrail->Clear();  // no streak from the old spot to the new tee
  }
  if (BallObject) BallObject->transform().SetPosition(startPos);
  if (SkinObject) SkinObject->transform().SetPosition(startPos + FigureOffset());
  StartSequence(ReenableTrail());

  const Vector3 ball = BallObject ? BallObject->transform().position() : startPos;
  RestMarkers(*this, LayCurve(ball, startPos, EndPos, GoalDirction));
}

engine::Sequence PlayerInput::ReenableTrail() {
  co_await engine::WaitSeconds(kResetSettleSeconds);
  if (!enabled()) co_return;
  if (BallTrail) BallTrail->SetEnabled(true);
  stopMove = false;
}

void PlayerInput::MoveState(bool moveAble) { stopMove = !moveAble; }

void PlayerInput::RunMove() {
  stopMove = false;
  isShooting = false;
  startRotate = false;
  if (BallTrail) {
    BallTrail->SetEnabled(false);
    BallTrail->Clear();
  }
  if (BallObject) BallObject->transform().SetPositionAndRotation(point1StartPostion, engine::Quaternion::Identity());
  StartSequence(ReenableTrail());
}

void PlayerInput::Update() {
  if (!isShooting) {
    GetInput();
    MovePoints(current.x);  // only the sideways drag bends the curve
  }
  if (startRotate && BallBody) BallBody->SetAngularVelocity(Vector3::Right() * RotateSpeed);
}

void PlayerInput::GetInput() {
  if (engine::Input::touchCount() == 0) {
    current = engine::Vector2();
    return;
  }
  const engine::Touch touch = engine::Input::GetTouch(0);
  switch (touch.phase) {
    case engine::TouchPhase::Began:
      startPostion = touch.position;
      PlayerPressedBegan();
      break;
    case engine::TouchPhase::Moved:
      current = touch.position - startPostion;
      ShowPath();
      break;
    case engine::TouchPhase::Ended:
      current = engine::Vector2();
      PlayerPressedEnded();
      break;
    case engine::TouchPhase::Stationary:
    case engine::TouchPhase::Canceled:
      // A cancelled touch keeps the drag for this frame and is gone the next: it never shoots.
      break;
  }
}

void PlayerInput::MovePoints(float screenInput) {
  if (!HasMarkers()) return;
  // A zero-sized window must not give NaN points.
  const float unit = static_cast<float>(std::max(1, engine::Input::screenWidth())) * kDragUnitOfScreenWidth;
  const float s = screenInput / unit;
  const CurvePoints rest{point1StartPostion, point2StartPostion, point3StartPostion, point4StartPostion};
  BendPoints(s, Sens, MidPointsMaxDistance, LastPointsMaxDistance, rest, point2->transform(), point3->transform(),
             point4->transform());
}

void PlayerInput::ShowPath() {
  if (pointsCount <= 0) {
    pointsCount = 20;
    PathPoints.assign(static_cast<std::size_t>(pointsCount), Vector3::Zero());
  }
  if (static_cast<int>(PathPoints.size()) != pointsCount)
    PathPoints.assign(static_cast<std::size_t>(pointsCount), Vector3::Zero());
  if (!HasMarkers()) return;
  const Vector3 p1 = point1->transform().position();
  const Vector3 p2 = point2->transform().position();
  const Vector3 p3 = point3->transform().position();
  const Vector3 p4 = point4->transform().position();
  // The curve's end (t = 1) is left out of the preview.
  for (int k = 0; k < pointsCount; ++k)
    PathPoints[static_cast<std::size_t>(k)] =
        ShotCurve::Point(p1, p2, p3, p4, static_cast<float>(k) / static_cast<float>(pointsCount));
  if (PathlineRenderer) {
    PathlineRenderer->SetPositionCount(static_cast<int>(PathPoints.size()));
    PathlineRenderer->SetPositions(std::span<const Vector3>(PathPoints));
  }
}

void PlayerInput::PlayerPressedBegan() {
  if (PathlineRenderer) PathlineRenderer->SetEnabled(true);
  ShowPath();
}

void PlayerInput::PlayerPressedEnded() {
  if (PathlineRenderer) PathlineRenderer->SetEnabled(false);
  StartShot();
}

void PlayerInput::StartShot() {
  if (!HasMarkers()) return;
  isShooting = true;
  if (BallBody) BallBody->SetConstraints(kFlightConstraints);
  // The flight keeps these even though the markers go back to rest this same frame.
  StartSequence(ShotBall(point1->transform().position(), point2->transform().position(), point3->transform().position(),
                         point4->transform().position()));
}

engine::Sequence PlayerInput::ShotBall(Vector3 _point1, Vector3 _point2, Vector3 _point3, Vector3 _point4) {
  if (SkinsManger && SkinsManger->animator) SkinsManger->animator->SetTrigger("Shot");
  co_await engine::WaitSeconds(kShotWindUpSeconds);

  if (SoundManger::instance) SoundManger::instance->PlaySound(MetaData::Enumrations::SoundsEnum::ShotBall);
  startRotate = true;
  ShotFlight flight(LevelEvents::Side::Player, {_point1, _point2, _point3, _point4});
  while (!stopMove) {
    const bool more = flight.Step(BallObject.Get(), shotTime);
    co_await engine::EndOfFrame();
    if (!more) break;
  }
  if (!stopMove) isShooting = false;  // aiming resumes; the next shot starts from the stage's start
  startRotate = false;
}
