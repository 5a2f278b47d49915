#pragma once
// An obstacle of a stage board that stays put, shuttles between two markers (a goalkeeper slides
// without turning) or circles around a centre marker. The motion starts with the object and runs
// as a chain of tweens for as long as the object exists.

#include "core/MetaData.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Tween.h"

class MoveObstacle : public engine::Component {
 public:
  MetaData::Enumrations::ObstacleType ObjectType = MetaData::Enumrations::ObstacleType::Static;
  engine::Handle<engine::GameObject> Center;          // circle centre
  engine::Handle<engine::GameObject> Point1, Point2;  // line ends; removed at start
  float MoveTime = 2;                                 // one line leg; the time scale of a circle
  engine::Ease AnimationEase = engine::Ease::Linear;  // of a line leg
  float startAngle = 0;                               // degrees on the circle at i = 0
  bool clockwise = false;                             // decreasing angle when true
  bool isGoalkeeper = false;                          // keeps its facing on a line

  float radious = 0;
  float circumference = 0;
  float i = 0;  // the circle's progress, kept in [0, 360)
  engine::Vector3 _point1, _point2, _center;

 protected:
  void Start() override;

 private:
  void StartLine();
  void StartCircle();
  // Turns towards `target` (unless a goalkeeper), slides there, then heads for the other end.
  void Leg(engine::Vector3 target, bool towardsPoint1Next);
  void Step(float progress);
  // Where the circle puts the obstacle at `angleDeg`, at its own height.
  engine::Vector3 OnCircle(float angleDeg) const;
  void TurnTowards(engine::Vector3 target, float duration);

  float height_ = 0;                       // the obstacle's own height, kept along the whole motion
  engine::Handle<MoveObstacle> self_;      // what the chained tweens' completions hold on to
  engine::TweenRef lastTurn_, olderTurn_;  // the two newest turns; see TurnTowards
};
