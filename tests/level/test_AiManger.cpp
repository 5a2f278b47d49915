#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "level/AiManger.h"
#include "level/LevelEvents.h"
#include "engine/Collider.h"
#include "engine/PhysicsWorld.h"
#include "system/PrefsStore.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "support/Frames.h"

using testing_support::StepFrames;
using testing_support::StepUntil;

using engine::Vector3;

namespace {

constexpr float kEps = 1e-4f;

MetaData::SpecialClasses::AiData Record(float waitTime, float mistakes, float goodShots, float sensitivity) {
  MetaData::SpecialClasses::AiData d;
  d.waitTime = waitTime;
  d.MistakePercentageRate = mistakes;
  d.GoodShotPercentageRate = goodShots;
  d.ShotSensitivity = sensitivity;
  return d;
}

// The opponent on a stage from the origin to an aim point 10 units ahead, with a goal there.
// Its rest curve lies on z at 0, 3.28, 9.33 and 10.5.
class AiTest : public ::testing::Test {
 protected:
  AiTest() {
    engine::PrefsStore::SetCurrent(store.get());
    engine::Random::Global().Seed(7);
    world.SetFixedStepper(&physics);
  }
  ~AiTest() override {
    LevelEvents::OnShot().Remove(shotToken);
    engine::PrefsStore::SetCurrent(nullptr);
  }

  // Builds the opponent with one difficulty record (as the scene would) and a ball with a body.
  void MakeAi(MetaData::SpecialClasses::AiData data, bool withGoal = true) {
    world.Build([&] {
      engine::GameObject* ball = world.CreateObject("AiBall");
      ball->SetTag("Ball");
      ball->AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
      body = ball->AddComponent<engine::Rigidbody>();
      body->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
      trail = ball->AddComponent<engine::TrailRenderer>();
      ai = world.CreateObject("Opponent")->AddComponent<AiManger>();
      ai->AiSettings = {AiSettings{data}};
      ai->BallObject = ball;
      ai->BallBody = body;
      ai->BallTrail = trail;
      ai->point1 = world.CreateObject("a1");
      ai->point2 = world.CreateObject("a2");
      ai->point3 = world.CreateObject("a3");
      ai->point4 = world.CreateObject("a4");
    });
    if (withGoal) Block("Goal", Vector3(0, 0, 10), Vector3(3, 3, 1));
    shotToken = LevelEvents::OnShot().Add([this](const LevelEvents::Shot& s) { shots.push_back(s); });
  }
  engine::GameObject* Block(const std::string& tag, Vector3 at, Vector3 size) {
    engine::GameObject* o = world.CreateObject(tag);
    o->SetTag(tag);
    o->transform().SetPosition(at);
    o->AddComponent<engine::BoxCollider>()->SetSize(size);
    return o;
  }
  // What the level flow does when the opponent starts a stage.
  void Place() {
    ai->Initialize(Vector3(0, 0, 0), Vector3(0, 0, 10));
    ai->MoveState(true);
  }
  // Runs the search as the opponent's frame would, with the miss decision given.
  void Search(bool plannedMiss) {
    ai->MakeMistakeThisShot = plannedMiss;
    ai->GetInput();
  }
  Vector3 Marker(const engine::Handle<engine::GameObject>& m) const { return m->transform().position(); }

  std::unique_ptr<engine::PrefsStore> store = engine::PrefsStore::OpenInMemory();
  engine::PhysicsWorld physics;
  engine::World world;
  AiManger* ai = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::TrailRenderer* trail = nullptr;
  std::vector<LevelEvents::Shot> shots;
  engine::CallbackToken shotToken;
};

TEST_F(AiTest, ClearBoardTakesTheStraightShot) {
  MakeAi(Record(1, 0, 1, 0));
  Place();
  Search(false);
  EXPECT_TRUE(ai->BoardChecked);
  EXPECT_TRUE(ai->foundPath);
  EXPECT_EQ(ai->AiInput, 0);
  ASSERT_EQ(ai->currentPathArray.size(), 20u);
  EXPECT_EQ(ai->currentPathArray.front(), Vector3(0, 0, 0));
  EXPECT_NEAR(ai->currentPathArray.back().z, 10.29f, 0.01f) << "the last sample is t = 0.95";
}

struct SideCase {
  const char* name;
  float left, right;  // x extent of a wall across the straight line, at z = 5
  int expectedSign;
};

class SearchOrder : public AiTest, public ::testing::WithParamInterface<SideCase> {};

// The curve swings out to the side it is bent to, so the side with the shorter way round the wall
// clears first; a wall centred on the line goes round on the positive side, tried first.
TEST_P(SearchOrder, TriesStraightestFirstAndPositiveBeforeNegative) {
  const SideCase& c = GetParam();
  MakeAi(Record(1, 0, 1, 0));
  Block("Obstacle", Vector3((c.left + c.right) / 2, 0, 5), Vector3(c.right - c.left, 4, 0.5f));
  Place();
  Search(false);
  ASSERT_TRUE(ai->foundPath);
  EXPECT_EQ(ai->AiInput > 0 ? 1 : (ai->AiInput < 0 ? -1 : 0), c.expectedSign) << "bend " << ai->AiInput;
  // It took the least bend that works: one step less on either side still meets the wall.
  const float smaller = std::abs(ai->AiInput) - ai->LoopRoadAddition;
  for (float tryBend : {smaller, -smaller}) {
    ai->foundPath = false;
    ai->MovePoints(tryBend);
    ai->CheckPath();
    EXPECT_FALSE(ai->foundPath) << "bend " << tryBend << " would have been tried first and succeeded";
  }
  if (c.expectedSign < 0) {  // at the same bend the positive side was tried, and failed
    ai->foundPath = false;
    ai->MovePoints(-ai->AiInput);
    ai->CheckPath();
    EXPECT_FALSE(ai->foundPath);
  }
}

INSTANTIATE_TEST_SUITE_P(Walls, SearchOrder,
                         ::testing::Values(SideCase{"Centred", -1, 1, 1}, SideCase{"LeaningLeft", -2, 0.5f, 1},
                                           SideCase{"LeaningRight", -0.5f, 2, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TagCase {
  const char* name;
  const char* tag;  // a thin plate across the straight line between the tee and the goal
  bool plannedMiss;
  bool straightTaken;  // the first candidate, straight, was accepted
};

class TagTreatment : public AiTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(TagTreatment, DecidesTheStraightCandidate) {
  const TagCase& c = GetParam();
  MakeAi(Record(1, 0, 1, 0));
  // Between the samples at t = 0.15 and 0.2, so exactly one segment meets it.
  Block(c.tag, Vector3(0, 0, 2), Vector3(1.2f, 4, 0.1f));
  Place();
  Search(c.plannedMiss);
  EXPECT_EQ(ai->foundPath && ai->AiInput == 0, c.straightTaken) << "bend " << ai->AiInput;
  EXPECT_TRUE(ai->BoardChecked);
}

INSTANTIATE_TEST_SUITE_P(Tags, TagTreatment,
                         ::testing::Values(TagCase{"ObstacleRejectsAGoodShot", "Obstacle", false, false},
                                           TagCase{"ObstacleAcceptsAPlannedMiss", "Obstacle", true, true},
                                           TagCase{"GoalBoardLetsTheLaterGoalCount", "GoalBoardObstacle", false, true},
                                           TagCase{"MovingObstacleIsNotRecognised", "ObstacleMove", false, true},
                                           TagCase{"PickUpIsNotRecognised", "Gold", false, true},
                                           TagCase{"GoalBoardIsNoMissEither", "GoalBoardObstacle", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiTest, ObstacleAfterTheGoalLeavesTheGoalAccepted) {
  MakeAi(Record(1, 0, 1, 0), false);
  Block("Goal", Vector3(0, 0, 8.5f), Vector3(3, 3, 0.2f));
  Block("Obstacle", Vector3(0, 0, 9.5f), Vector3(3, 3, 0.1f));  // the check stops here, the goal stands
  Place();
  Search(false);
  EXPECT_TRUE(ai->foundPath);
  EXPECT_EQ(ai->AiInput, 0);
}

TEST_F(AiTest, PlannedMissWithNothingToMeetShootsTheLastBendTried) {
  MakeAi(Record(0.5f, 1, 1, 0));
  Place();
  ASSERT_TRUE(ai->MakeMistakeThisShot);
  ASSERT_TRUE(StepUntil(
      world, [&] { return ai->BoardChecked; }, 600));
  EXPECT_FALSE(ai->foundPath);
  EXPECT_LT(ai->AiInput, -1.1f) << "the largest negative bend";
  EXPECT_TRUE(ai->isShooting) << "it shoots anyway";
}

TEST_F(AiTest, ZeroStepIsReplacedSoTheSearchEnds) {
  MakeAi(Record(1, 0, 1, 0), false);
  ai->LoopRoadAddition = 0;
  Place();
  Search(false);
  EXPECT_FLOAT_EQ(ai->LoopRoadAddition, 0.05f);
  EXPECT_TRUE(ai->BoardChecked);
}

struct MissRateCase {
  const char* name;
  float rate;
  bool expectMiss;
};

class PlannedMisses : public AiTest, public ::testing::WithParamInterface<MissRateCase> {};

TEST_P(PlannedMisses, FollowTheRate) {
  MakeAi(Record(1, GetParam().rate, 1, 0));
  for (int i = 0; i < 200; ++i) {
    ai->PrebareForShot();
    ASSERT_EQ(ai->MakeMistakeThisShot, GetParam().expectMiss) << "attempt " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, PlannedMisses,
                         ::testing::Values(MissRateCase{"Never", 0, false}, MissRateCase{"Always", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiTest, HalfRateMissesSometimes) {
  MakeAi(Record(1, 0.5f, 1, 0));
  int misses = 0;
  for (int i = 0; i < 400; ++i) {
    ai->PrebareForShot();
    misses += ai->MakeMistakeThisShot;
  }
  EXPECT_GT(misses, 120);
  EXPECT_LT(misses, 280);
}

struct NoiseCase {
  const char* name;
  float goodShots;
  bool exact;
};

class ShotNoise : public AiTest, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(ShotNoise, GoodShotRateScalesTheNoise) {
  MakeAi(Record(0.5f, 0, GetParam().goodShots, 0.5f));
  Block("Obstacle", Vector3(0, 0, 5), Vector3(2, 4, 0.5f));  // so the found curve is bent
  Place();
  StepFrames(world, 32);  // the wait runs out, the search and the shot happen in one frame
  ASSERT_TRUE(ai->BoardChecked);
  ASSERT_TRUE(ai->isShooting);
  StepFrames(world, 31);  // wind-up
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].side, LevelEvents::Side::Ai);
  const float found = ai->AiInput;
  ASSERT_NE(found, 0);
  ai->MovePoints(found);
  const float shotP2 = shots[0].points[1].x, foundP2 = Marker(ai->point2).x;
  const float shotP4 = shots[0].points[3].x, foundP4 = Marker(ai->point4).x;
  if (GetParam().exact) {
    EXPECT_NEAR(shotP2, foundP2, kEps);
    EXPECT_NEAR(shotP4, foundP4, kEps);
  } else {
    EXPECT_GT(std::abs(shotP2 - foundP2) + std::abs(shotP4 - foundP4), kEps);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, ShotNoise,
                         ::testing::Values(NoiseCase{"AllGood", 1, true}, NoiseCase{"NoneGood", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiTest, WaitsBeforeSearchingThenShootsInTheSameFrame) {
  MakeAi(Record(1, 0, 1, 0));
  Place();
  StepFrames(world, 55);
  EXPECT_FALSE(ai->BoardChecked);
  EXPECT_FALSE(ai->isShooting);
  for (int i = 0; i < 10 && !ai->BoardChecked; ++i) {
    world.Frame();
    if (ai->BoardChecked) {
      EXPECT_TRUE(ai->isShooting) << "search and shot share a frame";
    }
  }
  EXPECT_TRUE(ai->BoardChecked);
  EXPECT_EQ(body->constraints(), engine::RigidbodyConstraints::FreezeAll) << "rotation frees after the wind-up";
  StepFrames(world, 31);
  EXPECT_EQ(body->constraints(), engine::RigidbodyConstraints::FreezePosition);
}

TEST_F(AiTest, FlightThatMeetsNothingIsRepeatedWithTheSameBend) {
  MakeAi(Record(0.5f, 0, 1, 0), false);  // no goal: the search finds nothing
  Place();
  ASSERT_TRUE(StepUntil(
      world, [&] { return shots.size() == 1; }, 600));
  const auto flightStart = world.time().frameCount;
  float furthest = 0;
  ASSERT_TRUE(StepUntil(
      world,
      [&] {
        furthest = std::max(furthest, ai->BallObject->transform().position().z);
        return world.time().frameCount > flightStart + 5 && ai->BallObject->transform().position() == Vector3(0, 0, 0);
      },
      150));
  EXPECT_GT(furthest, 10) << "the whole curve was flown";
  // One second of flight, then half a second where it ended, then back on the tee.
  EXPECT_NEAR(static_cast<double>(world.time().frameCount - flightStart), 90, 3);
  EXPECT_TRUE(ai->isShooting);
  ASSERT_TRUE(StepUntil(
      world, [&] { return shots.size() == 2; }, 90));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shots[1].points[i], shots[0].points[i]) << "point " << i;
  EXPECT_TRUE(ai->BoardChecked) << "no new search";
}

struct WaitCase {
  const char* name;
  float waitTime;
  bool flies;
};

class StopWindow : public AiTest, public ::testing::WithParamInterface<WaitCase> {};

// Placed without a following MoveState(true), the opponent may not move for 1 s. A wait shorter
// than 0.5 s makes the first flight step land inside that window: the flight ends at once and the
// opponent stays put on this stage. The loader refuses such records; the behaviour is kept.
TEST_P(StopWindow, ShortWaitFreezesTheOpponentOnTheStage) {
  MakeAi(Record(GetParam().waitTime, 0, 1, 0));
  ai->Initialize(Vector3(0, 0, 0), Vector3(0, 0, 10));
  StepFrames(world, 150);
  EXPECT_EQ(shots.size(), GetParam().flies ? 1u : 0u) << "a frozen flight never starts moving";
  const bool moved = ai->BallObject->transform().position().z > 1;
  EXPECT_EQ(moved, GetParam().flies);
  EXPECT_TRUE(ai->isShooting);
}

INSTANTIATE_TEST_SUITE_P(Waits, StopWindow,
                         ::testing::Values(WaitCase{"QuarterSecondFreezes", 0.25f, false},
                                           WaitCase{"OneSecondFlies", 1.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AiTest, RunMovePutsTheBallBackAndPreparesANewAttempt) {
  MakeAi(Record(0.5f, 0, 1, 0));
  Place();
  StepFrames(world, 70);
  ASSERT_TRUE(ai->isShooting);
  ai->stopMove = true;  // a bounce
  ai->BallObject->transform().SetPosition(Vector3(3, 0, 6));
  ai->RunMove();
  EXPECT_EQ(ai->BallObject->transform().position(), Vector3(0, 0, 0));
  EXPECT_FALSE(ai->isShooting);
  EXPECT_FALSE(ai->BoardChecked);
  EXPECT_TRUE(ai->stopMove) << "held until the trail comes back";
  EXPECT_FALSE(trail->enabled());
  EXPECT_FLOAT_EQ(ai->currentWaitTime, 0.5f);
  StepFrames(world, 61);
  EXPECT_TRUE(trail->enabled());
  EXPECT_FALSE(ai->stopMove);
}

TEST_F(AiTest, InitializeDoesNothingWhenOverOrSwitchedOff) {
  MakeAi(Record(1, 0, 1, 0));
  Place();
  ai->SetEnabled(false);
  ai->Initialize(Vector3(0, 0, 18), Vector3(0, 0, 28));
  EXPECT_EQ(ai->point1StartPostion, Vector3(0, 0, 0));
  ai->SetEnabled(true);
  ai->GameEnd = true;
  ai->Initialize(Vector3(0, 0, 18), Vector3(0, 0, 28));
  EXPECT_EQ(ai->point1StartPostion, Vector3(0, 0, 0));
}

// The difficulty record is fixed when the opponent is created, from the stored level.
class RecordChoice : public ::testing::TestWithParam<int> {};

TEST_P(RecordChoice, EarlyLevelsUseTheFirstLaterNeverDo) {
  const int level = GetParam();
  auto store = engine::PrefsStore::OpenInMemory();
  engine::PrefsStore::SetCurrent(store.get());
  store->SetInt("CurrentLevel", level);
  engine::World world;
  std::set<int> chosen;
  for (int seed = 1; seed <= 60; ++seed) {
    engine::Random::Global().Seed(static_cast<uint64_t>(seed));
    AiManger* ai = nullptr;
    world.Build([&] {
      ai = world.CreateObject("Opponent")->AddComponent<AiManger>();
      ai->AiSettings = {AiSettings{Record(1, 0, 1, 0)}, AiSettings{Record(2, 0, 1, 0)}, AiSettings{Record(3, 0, 1, 0)}};
    });
    chosen.insert(ai->sellectedAiSetting);
  }
  engine::PrefsStore::SetCurrent(nullptr);
  if (level < 5) {
    EXPECT_EQ(chosen, std::set<int>{0});
  } else {
    EXPECT_EQ(chosen, (std::set<int>{1, 2})) << "drawn among the later records only";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, RecordChoice, ::testing::Values(0, 1, 4, 5, 6, 12));

}  // namespace
