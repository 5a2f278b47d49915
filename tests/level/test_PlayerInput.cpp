#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "level/GameManger.h"
#include "level/LevelEvents.h"
#include "level/PlayerInput.h"
#include "level/ShotCurve.h"
#include "system/PrefsStore.h"
#include "engine/World.h"
#include "support/Frames.h"

using testing_support::StepFrames;

using engine::Vector3;

namespace {

constexpr float kEps = 1e-4f;

// One player on a stage running from the origin to an aim point 10 units ahead, on a screen
// 1000 pixels wide: one drag unit is 350 pixels. The rest curve lies on z at 0, 3.28, 9.33, 10.5.
class PlayerInputTest : public ::testing::Test {
 protected:
  PlayerInputTest() {
    engine::PrefsStore::SetCurrent(store.get());
    world.input().SetScreenSize(1000, 1600);
    world.Build([&] {
      // A stand-in level manager: it only lends its figure offset; switched off, it never sets up a level.
      level = world.CreateObject("Level")->AddComponent<GameManger>();
      level->skinOffset = Vector3(1.5f, 0, 0);
      level->SetEnabled(false);

      engine::GameObject* ball = world.CreateObject("Ball");
      body = ball->AddComponent<engine::Rigidbody>();
      trail = ball->AddComponent<engine::TrailRenderer>();
      engine::GameObject* figure = world.CreateObject("Figure");
      skins = figure->AddComponent<SkinsManger>();
      animator = figure->AddComponent<engine::Animator>();
      skins->animator = animator;
      engine::GameObject* lineObject = world.CreateObject("Line");
      line = lineObject->AddComponent<engine::LineRenderer>();

      input = world.CreateObject("Shot")->AddComponent<PlayerInput>();
      input->BallObject = ball;
      input->SkinObject = figure;
      input->SkinsManger = skins;
      input->BallBody = body;
      input->BallTrail = trail;
      input->PathlineRenderer = line;
      input->point1 = world.CreateObject("p1");
      input->point2 = world.CreateObject("p2");
      input->point3 = world.CreateObject("p3");
      input->point4 = world.CreateObject("p4");
    });
    shotToken = LevelEvents::OnShot().Add([this](const LevelEvents::Shot& s) { shots.push_back(s); });
    Place();
  }
  ~PlayerInputTest() override {
    LevelEvents::OnShot().Remove(shotToken);
    engine::PrefsStore::SetCurrent(nullptr);
  }

  // What the level flow does for each stage.
  void Place() {
    input->Initialize(Vector3(0, 0, 0), Vector3(0, 0, 10));
    input->MoveState(true);
  }
  Vector3 P(int i) const {
    const engine::Handle<engine::GameObject>* points[] = {&input->point1, &input->point2, &input->point3,
                                                          &input->point4};
    return (*points[i - 1])->transform().position();
  }
  Vector3 BallAt() const { return input->BallObject->transform().position(); }
  void Down(float x, float y = 800) {
    world.input().QueueTouchDown({x, y});
    world.Frame();
  }
  void MoveTo(float x, float y = 800) {
    world.input().QueueTouchMove({x, y});
    world.Frame();
  }
  void Up() {
    world.input().QueueTouchUp();
    world.Frame();
  }
  // Frames until the flight ends (bounded, so a flight that never ends fails instead of hanging).
  void FlyOut() {
    for (int i = 0; i < 600 && input->isShooting; ++i) world.Frame();
    ASSERT_FALSE(input->isShooting);
  }

  std::unique_ptr<engine::PrefsStore> store = engine::PrefsStore::OpenInMemory();
  engine::World world;
  GameManger* level = nullptr;
  PlayerInput* input = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::TrailRenderer* trail = nullptr;
  SkinsManger* skins = nullptr;
  engine::Animator* animator = nullptr;
  engine::LineRenderer* line = nullptr;
  std::vector<LevelEvents::Shot> shots;
  engine::CallbackToken shotToken;
};

void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << what;
  EXPECT_NEAR(actual.y, expected.y, kEps) << what;
  EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

TEST_F(PlayerInputTest, PlacementLaysTheRestCurveAndTheFigure) {
  input->Initialize(Vector3(2, 1, 18), Vector3(2, 3, 28));
  ExpectNear(BallAt(), Vector3(2, 1, 18), "ball");
  ExpectNear(input->SkinObject->transform().position(), Vector3(3.5f, 1, 18), "figure at ball + skinOffset");
  // The aim distance is taken at the ball's height (10), the direction keeps the climb.
  const Vector3 dir = Vector3(0, 2, 10).Normalized();
  ExpectNear(input->GoalDirction, dir, "direction");
  ExpectNear(P(1), Vector3(2, 1, 18), "p1");
  ExpectNear(P(2), Vector3(2, 1, 18) + dir * 3.28f, "p2");
  ExpectNear(P(3), Vector3(2, 1, 18) + dir * 9.33f, "p3");
  ExpectNear(P(4), Vector3(2, 1, 18) + dir * 10.5f, "p4");
  ExpectNear(input->point4StartPostion, P(4), "rest p4 recorded");
  EXPECT_EQ(body->constraints(), engine::RigidbodyConstraints::FreezeAll) << "the aimed ball must not fall";
  EXPECT_TRUE(input->stopMove) << "placed, before the level lets it move";
  EXPECT_FALSE(trail->enabled());
  StepFrames(world, 31);  // the trail comes back after half a second and lets the ball move
  EXPECT_TRUE(trail->enabled());
  EXPECT_FALSE(input->stopMove);
}

TEST_F(PlayerInputTest, InitializeDoesNothingOnceTheLevelIsOver) {
  input->GameEnd = true;
  input->Initialize(Vector3(0, 0, 36), Vector3(0, 0, 46));
  ExpectNear(BallAt(), Vector3(0, 0, 0), "ball stays");
  ExpectNear(input->point4StartPostion, Vector3(0, 0, 10.5f), "rest curve stays");
}

struct DragCase {
  const char* name;
  std::vector<float> dragsX;  // finger x offsets from the touch-down point, one per frame
  float p2x, p3x, p4x;        // sideways offsets of the markers afterwards
};

class DragMapping : public PlayerInputTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragMapping, BendsTheMarkers) {
  const DragCase& c = GetParam();
  Down(300);
  for (float dx : c.dragsX) MoveTo(300 + dx);
  EXPECT_NEAR(P(2).x, c.p2x, kEps);
  EXPECT_NEAR(P(3).x, c.p3x, kEps);
  EXPECT_NEAR(P(4).x, c.p4x, kEps);
  // Bending is sideways only.
  EXPECT_NEAR(P(2).z, 3.28f, kEps);
  EXPECT_NEAR(P(4).z, 10.5f, kEps);
}

// 350 px is one drag unit; Sens 0.6 is 210 px; M = 4, L = 1.
INSTANTIATE_TEST_SUITE_P(
    Defaults, DragMapping,
    ::testing::Values(DragCase{"AtSensEdge", {210}, 4, 4, 0}, DragCase{"AtMinusSensEdge", {-210}, -4, -4, 0},
                      DragCase{"HalfTheInnerZone", {105}, 2, 2, 0}, DragCase{"OneUnitRight", {350}, 0, 0, -1},
                      DragCase{"TwoUnitsRight", {700}, 0, 0, -3.5f}, DragCase{"TwoUnitsLeft", {-700}, 0, 0, 3.5f},
                      DragCase{"JumpOutOfTheInnerZone", {105, 700}, 2, 2, -3.5f},
                      DragCase{"BackInsideResetsTheEnd", {700, -105}, -2, -2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerInputTest, VerticalDragAndReleasedFingerLeaveTheRestCurve) {
  Down(300, 200);
  MoveTo(300, 900);
  ExpectNear(P(2), Vector3(0, 0, 3.28f), "vertical drag");
  MoveTo(400, 900);
  ASSERT_GT(P(2).x, 0.5f);
  world.input().QueueTouchCancel();
  StepFrames(world, 2);  // the frame after the cancel has no touch: the markers return to rest
  ExpectNear(P(2), Vector3(0, 0, 3.28f), "no touch");
  ExpectNear(P(4), Vector3(0, 0, 10.5f), "no touch");
}

TEST_F(PlayerInputTest, PreviewHoldsTwentySamplesEndingAtNinetyFivePercent) {
  Down(300);
  EXPECT_TRUE(line->enabled());
  MoveTo(405);  // drawn before this frame's bend: still the straight rest line
  ASSERT_EQ(line->positionCount(), 20);
  for (const Vector3& p : line->positions()) EXPECT_NEAR(p.x, 0, kEps);
  MoveTo(406);  // now shows the bend of the previous frame (s = 0.3, middle points at +2)
  ASSERT_EQ(line->positionCount(), 20);
  const Vector3 p1(0, 0, 0), p2(2, 0, 3.28f), p3(2, 0, 9.33f), p4(0, 0, 10.5f);
  ExpectNear(line->positions().front(), p1, "first sample t = 0");
  ExpectNear(line->positions()[10], ShotCurve::Point(p1, p2, p3, p4, 0.5f), "t = 0.5");
  ExpectNear(line->positions().back(), ShotCurve::Point(p1, p2, p3, p4, 0.95f), "last sample t = 0.95");
  EXPECT_LT(line->positions().back().z, 10.4f) << "the curve's end is not drawn";
  Up();
  EXPECT_FALSE(line->enabled());
}

TEST_F(PlayerInputTest, PreviewRepairsItsSampleCount) {
  input->pointsCount = 0;
  Down(300);
  EXPECT_EQ(input->pointsCount, 20);
  EXPECT_EQ(line->positionCount(), 20);
  input->pointsCount = 7;
  MoveTo(320);
  EXPECT_EQ(input->PathPoints.size(), 7u);
  EXPECT_EQ(line->positionCount(), 7);
}

struct StraightCase {
  const char* name;
  std::vector<engine::Vector2> moves;  // finger positions between down at (300, 800) and up
};

class StraightShot : public PlayerInputTest, public ::testing::WithParamInterface<StraightCase> {};

TEST_P(StraightShot, FliesTheRestCurve) {
  Down(300);
  for (auto p : GetParam().moves) MoveTo(p.x, p.y);
  Up();
  EXPECT_TRUE(input->isShooting);
  EXPECT_TRUE(animator->IsTriggerSet("Shot"));
  EXPECT_TRUE(shots.empty()) << "the ball waits for the wind-up";
  StepFrames(world, 31);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].side, LevelEvents::Side::Player);
  ExpectNear(shots[0].points[1], Vector3(0, 0, 3.28f), "p2");
  ExpectNear(shots[0].points[2], Vector3(0, 0, 9.33f), "p3");
  ExpectNear(shots[0].points[3], Vector3(0, 0, 10.5f), "p4");
  EXPECT_NEAR(BallAt().x, 0, kEps);
}

INSTANTIATE_TEST_SUITE_P(Shots, StraightShot,
                         ::testing::Values(StraightCase{"Tap", {}},
                                           StraightCase{"VerticalDrag", {{300, 1200}, {300, 1500}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerInputTest, BentShotKeepsTheCapturedCurve) {
  Down(300);
  MoveTo(405);
  MoveTo(405);  // a second frame at the same place is still a move event
  Up();         // the markers go back to rest this frame, the flight keeps the bend
  StepFrames(world, 31);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_NEAR(shots[0].points[1].x, 2, kEps);
  EXPECT_NEAR(P(2).x, 0, kEps);
  StepFrames(world, 30);  // halfway through the flight the ball swings out to the bent side
  EXPECT_GT(BallAt().x, 1.0f);
}

TEST_F(PlayerInputTest, CancelledTouchNeverShoots) {
  Down(300);
  MoveTo(450);
  world.input().QueueTouchCancel();
  StepFrames(world, 90);
  EXPECT_FALSE(input->isShooting);
  EXPECT_TRUE(shots.empty());
  EXPECT_EQ(input->current, engine::Vector2());
  ExpectNear(BallAt(), Vector3(0, 0, 0), "ball never left the tee");
}

TEST_F(PlayerInputTest, FlightEndsJustPastTheEndAndTheNextShotStartsFromTheTee) {
  Down(300);
  Up();
  StepFrames(world, 31);
  EXPECT_TRUE(input->startRotate);
  EXPECT_EQ(body->constraints(), engine::RigidbodyConstraints::FreezePosition) << "spins, but does not fall";
  StepFrames(world, 1);
  ExpectNear(body->angularVelocity(), Vector3(100, 0, 0), "spin about the right axis");
  FlyOut();
  EXPECT_FALSE(input->startRotate);
  // The last place written is the curve at the first t above 1: a little past p4.
  EXPECT_GT(BallAt().z, 10.5f);
  EXPECT_LT(BallAt().z, 10.5f + 0.1f);
  const Vector3 rested = BallAt();
  StepFrames(world, 20);
  ExpectNear(BallAt(), rested, "no velocity is handed over: the ball stays");

  Down(300);
  Up();
  StepFrames(world, 31);  // the first step of the second flight
  ASSERT_EQ(shots.size(), 2u);
  ExpectNear(shots[1].points[0], Vector3(0, 0, 0), "second flight starts at the tee");
  EXPECT_LT(BallAt().z, 1.0f) << "the ball left the end of the last curve for the tee";
}

TEST_F(PlayerInputTest, ContactStopsTheFlightAndRunMovePutsTheBallBack) {
  Down(300);
  Up();
  StepFrames(world, 40);
  const Vector3 stoppedAt = BallAt();
  ASSERT_GT(stoppedAt.z, 0.1f);
  input->MoveState(false);  // what a bounce does
  StepFrames(world, 120);
  ExpectNear(BallAt(), stoppedAt, "the flight no longer places the ball");
  EXPECT_TRUE(input->isShooting) << "stopped: no aiming until the ball is put back";
  EXPECT_FALSE(input->startRotate);

  input->BallObject->transform().SetRotation(engine::Quaternion::Euler(30, 0, 0));
  input->RunMove();
  ExpectNear(BallAt(), Vector3(0, 0, 0), "back on the tee");
  EXPECT_EQ(input->BallObject->transform().rotation(), engine::Quaternion::Identity());
  EXPECT_FALSE(input->isShooting);
  EXPECT_FALSE(trail->enabled());
  StepFrames(world, 31);
  EXPECT_TRUE(trail->enabled());
  Down(300);
  Up();
  EXPECT_TRUE(input->isShooting) << "aiming again";
}

}  // namespace
