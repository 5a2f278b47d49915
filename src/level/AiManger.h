#pragma once
// The opponent: the player's curve and flight, with the bend found by a search that checks each
// candidate curve with ray casts, and sometimes a planned miss.

#include <array>
#include <functional>
#include <vector>

#include "level/LevelAssets.h"
#include "level/SkinsManger.h"
#include "engine/GameObject.h"
#include "engine/Rigidbody.h"
#include "engine/TrailRenderer.h"

class AiManger : public engine::Component {
 public:
  std::vector<::AiSettings> AiSettings;  // the designer's records; the first serves levels 0 to 4
  int sellectedAiSetting = 0;
  float LoopRoadAddition = 0.05f;
  float shotTime = 1;
  float MidPointsMaxDistance = 4;
  float LastPointsMaxDistance = 1;
  float Sens = 0.6f;
  engine::Handle<engine::GameObject> BallObject;
  engine::Handle<engine::GameObject> SkinObject;
  engine::Handle<::SkinsManger> SkinsManger;
  engine::Handle<engine::TrailRenderer> BallTrail;
  engine::Handle<engine::Rigidbody> BallBody;
  engine::Handle<engine::GameObject> point1, point2, point3, point4;
  engine::Vector3 point1StartPostion, point2StartPostion, point3StartPostion, point4StartPostion;
  engine::Vector3 GoalDirction;
  static constexpr int pointsCount = 20;
  static constexpr float RotateSpeed = 100;
  std::vector<engine::Vector3> currentPathArray;
  float AiInput = 0;
  float currentWaitTime = 0;
  bool isShooting = false;
  bool stopMove = false;
  bool startRotate = false;
  bool GameEnd = false;
  bool BoardChecked = false;
  bool foundPath = false;
  bool MakeMistakeThisShot = false;

  void Initialize(engine::Vector3 startpostion, engine::Vector3 EndPostion);
  void setStartPostions(engine::Vector3 startPos, engine::Vector3 EndPos);
  void PrebareForShot();
  void MoveState(bool moveAble);
  void RunMove();
  void GetInput();
  void MovePoints(float screenInput);
  void CheckPath();
  void StartShot();
  engine::Sequence ShotBall(engine::Vector3 _point1, engine::Vector3 _point2, engine::Vector3 _point3,
                            engine::Vector3 _point4);
  const MetaData::SpecialClasses::AiData& Data() const;

  // The bend search, shared with the tools that aim as the opponent does (the autoplay bot, the
  // level checker). Tries the bends 0, +step, -step, +2 step, ... up to 1.2; `tryBend` lays the
  // curve for a bend and says whether that curve will do. Gives the first bend accepted, or the
  // last one tried when none was. A step of 0 or less searches with 0.05.
  struct SearchResult {
    float input = 0;
    bool found = false;
  };
  static SearchResult SearchBend(float step, const std::function<bool(float bend)>& tryBend);
  // Whether a curve will do: sampled at `pointsCount` points (t = 1 left out) into `samples`, each
  // segment cast against the physics world. A good shot wants the goal as the first tagged hit, a
  // planned miss any standing obstacle; goal boards, moving obstacles and pick-ups are not seen.
  static bool PathAccepted(const std::array<engine::Vector3, 4>& points, bool planMiss,
                           std::vector<engine::Vector3>& samples);

 protected:
  void Awake() override;
  void Update() override;

 private:
  engine::Sequence ReenableTrail();
  bool HasMarkers() const { return point1 && point2 && point3 && point4; }
};
