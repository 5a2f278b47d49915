#include "level/MoveObstacle.h"

#include <cmath>

#include "system/Log.h"
#include "engine/World.h"

namespace {

using Type = MetaData::Enumrations::ObstacleType;

constexpr float kTwoPi = 6.2831855f;
constexpr float kStep = 0.05f;           // progress of one circle step
constexpr float kLookAhead = 0.05f;      // degrees ahead on the circle the obstacle faces
constexpr float kLineTurnTime = 0.5f;    // seconds
constexpr float kCircleTurnTime = 0.2f;  // seconds

}  // namespace

void MoveObstacle::Start() {
  height_ = transform().position().y;
  self_ = engine::Handle<MoveObstacle>(this);
  switch (ObjectType) {
    case Type::Static:
      break;
    case Type::MoveLine:
      StartLine();
      break;
    case Type::MoveCircule:
      StartCircle();
      break;
  }
}

void MoveObstacle::StartLine() {
  if (!Point1 || !Point2) {
    engine::Log::Warning("MoveObstacle on \"" + gameObject().name() +
                         "\": a line needs Point1 and Point2; it stays put");
    return;
  }
  // The markers usually sit under the obstacle; free them so they stay where the designer put them.
  Point1->transform().SetParent(nullptr);
  Point2->transform().SetParent(nullptr);
  const engine::Vector3 p1 = Point1->transform().position();
  const engine::Vector3 p2 = Point2->transform().position();
  _point1 = {p1.x, height_, p1.z};
  _point2 = {p2.x, height_, p2.z};
  world().Destroy(Point1.Get());
  world().Destroy(Point2.Get());
  transform().SetPosition(_point1);
  Leg(_point2, false);
}

void MoveObstacle::Leg(engine::Vector3 target, bool towardsPoint1Next) {
  if (!isGoalkeeper) TurnTowards(target, kLineTurnTime);
  engine::TweenMove(transform(), target, MoveTime).SetEase(AnimationEase).OnComplete([self = self_, towardsPoint1Next] {
    if (!self) return;
    if (towardsPoint1Next)
      self->Leg(self->_point2, false);
    else
      self->Leg(self->_point1, true);
  });
}

void MoveObstacle::StartCircle() {
  if (!Center) {
    engine::Log::Warning("MoveObstacle on \"" + gameObject().name() + "\": a circle needs a Center; it stays put");
    return;
  }
  const engine::Vector3 c = Center->transform().position();
  _center = {c.x, height_, c.z};
  radious = engine::Vector3::Distance(transform().position(), _center);
  circumference = radious * kTwoPi;
  if (!(radious > 1e-4f) || !(MoveTime > 0) || !std::isfinite(MoveTime)) {
    // A step would last for ever or no time at all.
    engine::Log::Warning("MoveObstacle on \"" + gameObject().name() +
                         "\": a circle needs a radius and a MoveTime above 0; it stays put");
    return;
  }
  // The own height is added back in every step.
  _center.y = 0;
  i = 0;
  transform().SetPosition(OnCircle(startAngle));
  Step(i);
}

engine::Vector3 MoveObstacle::OnCircle(float angleDeg) const {
  const float rad = angleDeg * engine::math::kDeg2Rad;
  return _center + engine::Vector3{std::cos(rad) * radious, height_, std::sin(rad) * radious};
}

void MoveObstacle::Step(float progress) {
  if (progress < 0) progress += 360;
  progress = std::fmod(progress, 360.0f);
  i = progress;
  const float theta = startAngle + i / MoveTime * 360;
  TurnTowards(OnCircle(clockwise ? theta - kLookAhead : theta + kLookAhead), kCircleTurnTime);
  engine::TweenMove(transform(), OnCircle(theta), MoveTime / (circumference / kStep)).OnComplete([self = self_] {
    if (self) self->Step(self->clockwise ? self->i - kStep : self->i + kStep);
  });
}

void MoveObstacle::TurnTowards(engine::Vector3 target, float duration) {
  const engine::Vector3 direction = target - transform().position();
  // Already there: there is no direction to face, keep the current one.
  if (direction.SqrMagnitude() < 1e-12f) return;
  engine::Tween& turn =
      engine::TweenRotate(transform(), engine::Quaternion::LookRotation(direction).EulerAngles(), duration);
  // A circle step is far shorter than a turn, so turns pile up on the obstacle and each frame only
  // the newest started one decides its facing. All turns last equally long and every new turn is
  // made after the previous one has applied this frame, so from now on that previous turn
  // overwrites anything older in every frame before the new one reads where it starts: the one
  // before it can go without changing a single value, and the pile stays two deep.
  olderTurn_.Kill();
  olderTurn_ = lastTurn_;
  lastTurn_ = turn.Ref();
}
