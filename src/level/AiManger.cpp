#include "level/AiManger.h"

#include <string>

#include "core/MetaData.h"
#include "level/GameManger.h"
#include "level/LevelEvents.h"
#include "level/PlayerInput.h"
#include "level/ShotCurve.h"
#include "level/ShotFlight.h"
#include "level/SoundManger.h"
#include "system/Log.h"
#include "engine/Physics.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"

using engine::Vector3;
using Tags = MetaData::Strings::Tags;

namespace {

// Same body handling as the player's ball: placed by its Transform, spinning only in flight.
constexpr auto kAimConstraints = engine::RigidbodyConstraints::FreezeAll;
constexpr auto kFlightConstraints = engine::RigidbodyConstraints::FreezePosition;
// The bend search runs from straight out to this bend on either side.
constexpr float kLargestBend = 1.2f;

}  // namespace

void AiManger::Awake() {
  GameEnd = false;
  const int level = engine::PrefsStore::Current().GetInt(std::string(MetaData::Strings::Keys::CurrentLevel), 0);
  const int count = static_cast<int>(AiSettings.size());
  if (level < 5) {
    sellectedAiSetting = 0;
  } else {
    // The first record is kept for the early levels; later ones draw among the others.
    sellectedAiSetting = engine::Random::Global().Range(1, count);
    if (count < 2)
      engine::Log::Warning("AiManger: level " + std::to_string(level) + " needs at least two opponent records, found " +
                           std::to_string(count) + "; using the first");
  }
}

const MetaData::SpecialClasses::AiData& AiManger::Data() const {
  static const MetaData::SpecialClasses::AiData none{};
  if (AiSettings.empty()) return none;
  const int last = static_cast<int>(AiSettings.size()) - 1;
  const int index = sellectedAiSetting < 0 ? 0 : (sellectedAiSetting > last ? last : sellectedAiSetting);
  return AiSettings[static_cast<std::size_t>(index)].Data;
}

void AiManger::Initialize(Vector3 startpostion, Vector3 EndPostion) {
  if (GameEnd || !enabled()) return;
  if (BallBody) BallBody->SetConstraints(kAimConstraints);
  setStartPostions(startpostion, EndPostion);
  PrebareForShot();
}

void AiManger::setStartPostions(Vector3 startPos, Vector3 EndPos) {
  if (BallTrail) {
    BallTrail->SetEnabled(false);
    BallTrail->Clear();  // no streak from the old spot to the new tee
  }
  if (BallObject) BallObject->transform().SetPosition(startPos);
  if (SkinObject)
    SkinObject->transform().SetPosition(startPos +
                                        (GameManger::instance ? GameManger::instance->skinOffset : Vector3::Zero()));
  StartSequence(ReenableTrail());

  const Vector3 ball = BallObject ? BallObject->transform().position() : startPos;
  PlayerInput::RestMarkers(*this, PlayerInput::LayCurve(ball, startPos, EndPos, GoalDirction));
}

engine::Sequence AiManger::ReenableTrail() {
  // The opponent waits longer than the player before it may move again.
  co_await engine::WaitSeconds(1.0);
  if (!enabled()) co_return;
  if (BallTrail) BallTrail->SetEnabled(true);
  stopMove = false;
}

void AiManger::PrebareForShot() {
  AiInput = 0;
  currentPathArray.assign(pointsCount, Vector3::Zero());
  isShooting = false;
  stopMove = true;
  BoardChecked = false;
  foundPath = false;
  const auto& data = Data();
  MakeMistakeThisShot = engine::Random::Global().Value() < data.MistakePercentageRate;
  currentWaitTime = data.waitTime;
}

void AiManger::MoveState(bool moveAble) { stopMove = !moveAble; }

void AiManger::RunMove() {
  isShooting = false;
  stopMove = false;
  if (BallTrail) {
    BallTrail->SetEnabled(false);
    BallTrail->Clear();
  }
  if (BallObject) BallObject->transform().SetPosition(point1StartPostion);
  StartSequence(ReenableTrail());
  PrebareForShot();
}

void AiManger::Update() {
  if (!BoardChecked) {
    if (currentWaitTime <= 0)
      GetInput();
    else
      currentWaitTime -= engine::Time::deltaTime();
  }
  if ((foundPath || BoardChecked) && !isShooting && currentWaitTime <= 0) {
    const auto& data = Data();
    const float noise = engine::Random::Global().Range(-data.ShotSensitivity, data.ShotSensitivity);
    MovePoints(AiInput + noise * (1 - data.GoodShotPercentageRate));
    StartShot();
  }
  if (startRotate && BallBody) BallBody->SetAngularVelocity(Vector3::Right() * RotateSpeed);
}

void AiManger::GetInput() {
  if (LoopRoadAddition <= 0) LoopRoadAddition = 0.05f;  // a step of zero would never end the search
  SearchBend(LoopRoadAddition, [this](float bend) {
    AiInput = bend;
    MovePoints(bend);
    CheckPath();
    return foundPath;
  });
  BoardChecked = true;
}

AiManger::SearchResult AiManger::SearchBend(float step, const std::function<bool(float bend)>& tryBend) {
  if (step <= 0) step = 0.05f;
  SearchResult result;
  // Straightest first and, at equal bend, the positive side first.
  for (float m = 0; m <= kLargestBend; m += step) {
    for (const float bend : {m, -m}) {
      result.input = bend;
      if (tryBend(bend)) {
        result.found = true;
        return result;
      }
    }
  }
  return result;
}

void AiManger::MovePoints(float screenInput) {
  if (!HasMarkers()) return;
  // The opponent's drag units are not tied to the screen.
  const float s = 2 * screenInput;
  const PlayerInput::CurvePoints rest{point1StartPostion, point2StartPostion, point3StartPostion, point4StartPostion};
  PlayerInput::BendPoints(s, Sens, MidPointsMaxDistance, LastPointsMaxDistance, rest, point2->transform(),
                          point3->transform(), point4->transform());
}

void AiManger::CheckPath() {
  if (!HasMarkers()) return;
  const std::array<Vector3, 4> points{point1->transform().position(), point2->transform().position(),
                                      point3->transform().position(), point4->transform().position()};
  if (PathAccepted(points, MakeMistakeThisShot, currentPathArray)) foundPath = true;
}

bool AiManger::PathAccepted(const std::array<Vector3, 4>& points, bool planMiss, std::vector<Vector3>& samples) {
  if (samples.size() != static_cast<std::size_t>(pointsCount)) samples.assign(pointsCount, Vector3::Zero());
  for (int k = 0; k < pointsCount; ++k)
    samples[static_cast<std::size_t>(k)] = ShotCurve::Point(points[0], points[1], points[2], points[3],
                                                            static_cast<float>(k) / static_cast<float>(pointsCount));

  for (int j = 0; j + 1 < pointsCount; ++j) {
    const Vector3 from = samples[static_cast<std::size_t>(j)];
    const Vector3 segment = samples[static_cast<std::size_t>(j + 1)] - from;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(from, segment, hit, segment.Magnitude()) || !hit.gameObject) continue;
    // An obstacle ends the check: the curve is no good, unless a miss was planned.
    if (hit.gameObject->CompareTag(Tags::ObstacleTag)) return planMiss;
    if (hit.gameObject->CompareTag(Tags::GoalTag) && !planMiss) return true;
    // Anything else (goal boards, moving obstacles, pick-ups) neither accepts nor rejects.
  }
  return false;
}

void AiManger::StartShot() {
  if (!HasMarkers()) return;
  isShooting = true;
  StartSequence(ShotBall(point1->transform().position(), point2->transform().position(), point3->transform().position(),
                         point4->transform().position()));
}

engine::Sequence AiManger::ShotBall(Vector3 _point1, Vector3 _point2, Vector3 _point3, Vector3 _point4) {
  if (SkinsManger && SkinsManger->animator) SkinsManger->animator->SetTrigger("Shot");
  co_await engine::WaitSeconds(0.5);

  if (BallBody) BallBody->SetConstraints(kFlightConstraints);
  if (SoundManger::instance) SoundManger::instance->PlaySound(MetaData::Enumrations::SoundsEnum::ShotBall);
  startRotate = true;
  ShotFlight flight(LevelEvents::Side::Ai, {_point1, _point2, _point3, _point4});
  while (!stopMove) {
    const bool more = flight.Step(BallObject.Get(), shotTime);
    co_await engine::EndOfFrame();
    if (!more) break;
  }
  if (stopMove) {
    // Stopped by a contact or the level's end: whoever stopped it places the ball again.
    startRotate = false;
    co_return;
  }
  // A flight that met nothing: back to the tee and the same bend again, without a new search.
  co_await engine::WaitSeconds(0.5);
  if (BallTrail) {
    BallTrail->SetEnabled(false);
    BallTrail->Clear();
  }
  if (BallObject) BallObject->transform().SetPosition(point1StartPostion);
  co_await engine::WaitSeconds(0.5);
  if (BallTrail) BallTrail->SetEnabled(true);
  isShooting = false;
  startRotate = false;
}
