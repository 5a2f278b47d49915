#pragma once
// Turns a sideways finger drag into the curved flight of the player's ball: four control points
// laid along the stage's shot line, bent by the drag, previewed while the finger is down and flown
// at a fixed duration when it lifts.

#include <vector>

#include "level/SkinsManger.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/Rigidbody.h"
#include "engine/TrailRenderer.h"

class PlayerInput : public engine::Component {
 public:
  engine::Handle<engine::GameObject> SkinObject;
  engine::Handle<engine::GameObject> BallObject;
  engine::Handle<::SkinsManger> SkinsManger;
  float shotTime = 1;
  float MidPointsMaxDistance = 4;
  float LastPointsMaxDistance = 1;
  float Sens = 0.6f;
  engine::Handle<engine::GameObject> point1, point2, point3, point4;
  int pointsCount = 20;
  engine::Handle<engine::LineRenderer> PathlineRenderer;
  static constexpr float RotateSpeed = 100;
  bool stopMove = false;
  bool isShooting = false;
  bool startRotate = false;
  bool GameEnd = false;
  engine::Vector2 startPostion;
  engine::Vector2 current;
  std::vector<engine::Vector3> PathPoints;
  engine::Handle<engine::TrailRenderer> BallTrail;
  engine::Handle<engine::Rigidbody> BallBody;
  engine::Vector3 point1StartPostion, point2StartPostion, point3StartPostion, point4StartPostion;
  engine::Vector3 GoalDirction;

  void Initialize(engine::Vector3 startPostion, engine::Vector3 EndPostion);
  void setStartPostions(engine::Vector3 startPos, engine::Vector3 EndPos);
  void MoveState(bool moveAble);
  void RunMove();
  void StartShot();
  engine::Sequence ShotBall(engine::Vector3 _point1, engine::Vector3 _point2, engine::Vector3 _point3,
                            engine::Vector3 _point4);
  void GetInput();
  void MovePoints(float screenInput);
  void ShowPath();
  void PlayerPressedBegan();
  void PlayerPressedEnded();

  // The rest layout of the curve and its bending, shared with the opponent, which flies the same
  // curve with its own drag units.
  struct CurvePoints {
    engine::Vector3 p1, p2, p3, p4;
  };
  // Rest points for a ball at `ball` aiming from `startPos` at `EndPos`; `direction` gets the
  // normalised shot direction.
  static CurvePoints LayCurve(engine::Vector3 ball, engine::Vector3 startPos, engine::Vector3 EndPos,
                              engine::Vector3& direction);
  // Puts a side's four markers (when all exist) on the rest points and records those as the
  // stage's rest positions; both sides have the same fields.
  template <class Side>
  static void RestMarkers(Side& side, const CurvePoints& rest) {
    if (side.point1 && side.point2 && side.point3 && side.point4) {
      side.point1->transform().SetPosition(rest.p1);
      side.point2->transform().SetPosition(rest.p2);
      side.point3->transform().SetPosition(rest.p3);
      side.point4->transform().SetPosition(rest.p4);
    }
    side.point1StartPostion = rest.p1;
    side.point2StartPostion = rest.p2;
    side.point3StartPostion = rest.p3;
    side.point4StartPostion = rest.p4;
  }
  // Bends the markers for a drag of `s` drag units.
  static void BendPoints(float s, float sens, float midMax, float lastMax, const CurvePoints& rest,
                         engine::Transform& p2, engine::Transform& p3, engine::Transform& p4);

 protected:
  void Update() override;

 private:
  engine::Sequence ReenableTrail();
  bool HasMarkers() const { return point1 && point2 && point3 && point4; }
};
