/*
 * Steps small engine worlds frame by frame and checks where obstacles, goals, props, a balloon and
 * a camera stand after a known number of frames. Start runs in a component's first frame, so the
 * tests fill in its fields before that and count animation frames from there. A frame lasts 1/60 s
 * unless a test hands the world its own FixedClock. Marker supplies the objects that movers refer
 * to by handle, Circler pairs a circling obstacle with the expected points on its circle, and
 * ExpectNear compares the outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "level/BalloonScript.h"
#include "level/CameraFollow.h"
#include "level/GoalManger.h"
#include "level/MoveObstacle.h"
#include "level/RandomFallRotate.h"
#include "level/RotateObject.h"
#include "level/ScalebigbongScript.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "support/Frames.h"

using engine::Quaternion;
using engine::Vector3;
using testing_support::StepFrames;
using Type = MetaData::Enumrations::ObstacleType;

namespace {

// Each axis is checked on its own, so a failure shows which one is off. An eps of 0 asks for exact
// equality, and a NaN fails at any eps.
void ExpectNear(Vector3 actual, Vector3 expected, float eps, const char* what = "") {
  EXPECT_NEAR(actual.x, expected.x, eps) << what;
  EXPECT_NEAR(actual.y, expected.y, eps) << what;
  EXPECT_NEAR(actual.z, expected.z, eps) << what;
}

engine::GameObject* Marker(engine::World& world, const char* name, Vector3 at, engine::Transform* parent = nullptr) {
  engine::GameObject* marker = world.CreateObject(name, parent);
  // SetPosition works in world space, so `at` means the same place with or without a parent.
  marker->transform().SetPosition(at);
  return marker;
}

// A circling obstacle at (3, 2, 0) around a centre marker placed higher, so the radius is 3 only
// if the centre is taken at the obstacle's own height.
struct Circler {
  // The struct keeps a reference and raw pointers into the world, so the world must outlive it.
  engine::World& world;
  engine::GameObject* object;
  MoveObstacle* mover;

  Circler(engine::World& w, float moveTime, float startAngle, bool clockwise) : world(w) {
    object = world.CreateObject("circler");
    object->transform().SetPosition({3, 2, 0});
    mover = object->AddComponent<MoveObstacle>();
    mover->ObjectType = Type::MoveCircule;
    // The full distance to this marker is sqrt(3 * 3 + 5 * 5) = 5.83, so a radius of 3 proves that
    // the height difference was left out.
    mover->Center = Marker(world, "centre", {0, 7, 0})->handle();
    mover->MoveTime = moveTime;
    mover->startAngle = startAngle;
    mover->clockwise = clockwise;
  }
  // Angle 0 lies on +x and 90 on +z, at the obstacle's own height: At(90) is (0, 2, 3).
  Vector3 At(float angleDeg) const {
    const float rad = angleDeg * engine::math::kDeg2Rad;
    return {3 * std::cos(rad), 2, 3 * std::sin(rad)};
  }
  Vector3 Position() const { return object->transform().position(); }
  // Runs frames until the progress changes, that is until the running step has completed.
  int FramesToNextStep(int limit = 1000) {
    // Progress can be compared exactly because it keeps its value while a step runs. The result is
    // 1 when the step ends in the very next frame, and -1 when `limit` frames pass without a
    // change.
    const float before = mover->i;
    for (int n = 1; n <= limit; ++n) {
      world.Frame();
      if (mover->i != before) return n;
    }
    return -1;
  }
};

}  // namespace

// --- obstacles on a line ---

struct LineCase {
  const char* name;
  bool goalkeeper;
};

class MoveLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(MoveLine, ShuttlesAtItsOwnHeightBetweenTheMarkers) {
  const LineCase& c = GetParam();
  engine::World world;
  engine::GameObject* object = world.CreateObject("obstacle");
  object->transform().SetPosition({0, 1, 0});
  auto* mover = object->AddComponent<MoveObstacle>();
  mover->ObjectType = Type::MoveLine;
  mover->isGoalkeeper = c.goalkeeper;
  // Markers under the obstacle and at other heights, as designers leave them.
  mover->Point1 = Marker(world, "p1", {-3, 5, 2}, &object->transform())->handle();
  mover->Point2 = Marker(world, "p2", {3, -2, 2}, &object->transform())->handle();
  // Taken before Start, so a goalkeeper has to keep its facing through the placement on the first
  // end as well as on the way.
  const Quaternion facing = object->transform().rotation();

  world.Frame();  // Start: placed on the first end
  ExpectNear(object->transform().position(), {-3, 1, 2}, 1e-5f, "first end");
  // A handle may already be empty or may still reach a marker that is being destroyed; both count
  // as removed. In the second case the parent is checked too, since an attached marker would
  // travel with the obstacle.
  for (const auto& marker : {mover->Point1, mover->Point2}) {
    EXPECT_TRUE(!marker || marker->IsDestroying()) << "markers are removed at start";
    if (marker) {
      EXPECT_EQ(marker->transform().parent(), nullptr) << "and freed from the obstacle first";
    }
  }

  float minX = 0, maxX = 0;
  Vector3 forwardOut, forwardBack;
  // A leg takes 120 frames: 2 to 121 lead from x = -3 to 3, 122 to 241 lead back, and the rest
  // begin the next trip. Frames 60 and 190 therefore sample the facing well inside each leg.
  for (int frame = 2; frame <= 260; ++frame) {
    world.Frame();
    const Vector3 p = object->transform().position();
    ASSERT_NEAR(p.y, 1, 1e-5f) << "frame " << frame;
    ASSERT_NEAR(p.z, 2, 1e-5f) << "frame " << frame;
    if (c.goalkeeper) {
      ASSERT_EQ(object->transform().rotation(), facing) << "a goalkeeper turned at frame " << frame;
    }
    // Linear by default: half the leg at half of MoveTime (the leg runs from frame 2).
    if (frame == 61) {
      EXPECT_NEAR(p.x, 0, 1e-3f);
    }
    if (frame == 60) forwardOut = object->transform().forward();
    if (frame == 190) forwardBack = object->transform().forward();
    // The split at 121 gives the minimum its meaning: the obstacle starts at x = -3, so a minimum
    // over all frames would be met without any return.
    if (frame <= 121) maxX = std::max(maxX, p.x);
    if (frame > 121) minX = std::min(minX, p.x);
  }
  EXPECT_NEAR(maxX, 3, 1e-4f) << "reaches the second end";
  EXPECT_NEAR(minX, -3, 1e-4f) << "and comes back to the first";
  if (!c.goalkeeper) {
    ExpectNear(forwardOut, {1, 0, 0}, 1e-3f, "faces the second end on the way out");
    ExpectNear(forwardBack, {-1, 0, 0}, 1e-3f, "faces the first end on the way back");
  }
}

// The returned text becomes part of the test's name in gtest, so each case needs a distinct name
// of plain characters.
INSTANTIATE_TEST_SUITE_P(Kinds, MoveLine, ::testing::Values(LineCase{"turning", false}, LineCase{"goalkeeper", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoveObstacle, StaticAndIncompleteMoversStayPut) {
  engine::World world;
  auto make = [&](const char* name, Type type) {
    engine::GameObject* o = world.CreateObject(name);
    o->transform().SetPosition({1, 2, 3});
    auto* m = o->AddComponent<MoveObstacle>();
    m->ObjectType = type;
    return o;
  };
  // The line and circle movers here have no markers or centre set, and must hold their place
  // rather than fail.
  engine::GameObject* objects[] = {make("static", Type::Static), make("line_without_markers", Type::MoveLine),
                                   make("circle_without_centre", Type::MoveCircule)};
  // A centre right on the obstacle gives no circle to run on.
  engine::GameObject* onCentre = make("circle_of_radius_zero", Type::MoveCircule);
  // Only the height differs, 9 against 2, and height does not count, so the radius is 0. The exact
  // comparison below would also catch a NaN from dividing by it.
  onCentre->GetComponent<MoveObstacle>()->Center = Marker(world, "centre", {1, 9, 3})->handle();
  StepFrames(world, 30);
  for (engine::GameObject* o : objects) ExpectNear(o->transform().position(), {1, 2, 3}, 0, o->name().c_str());
  ExpectNear(onCentre->transform().position(), {1, 2, 3}, 0, "radius zero");
}

// --- obstacles on a circle ---

TEST(MoveCircule, TakesFortyStepsOfNineDegreesForAFullTurn) {
  engine::World world;
  Circler c(world, 2, 0, false);
  world.Frame();  // Start: placed at startAngle, first step (a step in place) running
  // The flat distance to the centre gives 3, and 2 * pi * 3 = 18.8496 is the circumference that
  // step durations depend on.
  EXPECT_FLOAT_EQ(c.mover->radious, 3);
  EXPECT_NEAR(c.mover->circumference, 18.849556f, 1e-4f);
  ExpectNear(c.Position(), c.At(0), 1e-5f, "placed at startAngle");
  ASSERT_EQ(c.FramesToNextStep(), 1);  // the step in place

  int steps = 0;
  // The obstacle already stands at the start, so the distance is tested after a step, not before
  // it. A step adds 0.05 of progress and a turn is worth MoveTime = 2, hence 2 / 0.05 = 40 steps
  // of 360 / 40 = 9 degrees. The limit of 100 ends the loop if the circle never closes.
  do {
    ASSERT_EQ(c.FramesToNextStep(), 1) << "a step lasts less than one frame";
    ++steps;
    ExpectNear(c.Position(), c.At(9.0f * steps), 1e-3f, "on the circle, 9 degrees further");
    ASSERT_LT(steps, 100);
  } while (Vector3::Distance(c.Position(), c.At(0)) > 1e-3f);
  EXPECT_EQ(steps, 40);
  // The step in place brings i to 0.05 and forty more add 2, so i runs one step ahead of the
  // position.
  EXPECT_NEAR(c.mover->i, 2.05f, 1e-3f) << "one turn is MoveTime of progress, after the step in place";
}

TEST(MoveCircule, AStepLastsMoveTimeTimesTheStepOverTheCircumference) {
  // A fine clock resolves the step: 2 x 0.05 / 18.85 = 0.0053 s.
  engine::World world(std::make_unique<engine::FixedClock>(0.0001));
  Circler c(world, 2, 0, false);
  world.Frame();
  c.FramesToNextStep();  // the first step began in frame 1 and so ran one frame short
  for (int k = 0; k < 3; ++k) {
    // The duration is about 53 frames of this clock. A step can only end on a frame, so the
    // tolerance admits one frame either way.
    const int frames = c.FramesToNextStep();
    EXPECT_NEAR(frames * 0.0001, 0.0053, 0.00011) << "step " << k;
  }
}

// Progress starts at 0. Clockwise it drops below zero straight away, so 5 steps are plenty;
// anticlockwise it takes 360 / 0.05 = 7200 steps to reach the wrap, and 7205 goes a little past
// it.
struct WrapCase {
  const char* name;
  bool clockwise;
  int steps;  // enough steps to pass the wrap of the progress at 360
};

class MoveCirculeWrap : public ::testing::TestWithParam<WrapCase> {};

// With MoveTime 2, a progress of 360 is 180 whole turns, so the wrap falls on the same angle and
// the obstacle has no reason to jump there.
TEST_P(MoveCirculeWrap, PassesTheWrapOfItsProgressWithoutAJump) {
  const WrapCase& w = GetParam();
  engine::World world;
  Circler c(world, 2, 90, w.clockwise);
  world.Frame();                                                        // placed at startAngle
  // A chord is twice the radius times the sine of half the angle: 6 * sin(4.5 degrees) = 0.471.
  const float chord = 2 * 3 * std::sin(4.5f * engine::math::kDeg2Rad);  // 9 degrees apart
  bool wrapped = false;
  Vector3 last = c.Position();
  for (int k = 0; k <= w.steps; ++k) {
    const float before = c.mover->i;
    ASSERT_EQ(c.FramesToNextStep(), 1);
    // An ordinary step changes i by 0.05 and the wrap changes it by almost 360, so a threshold of
    // 1 tells them apart.
    if (std::fabs(c.mover->i - before) > 1) wrapped = true;
    ASSERT_GE(c.mover->i, 0);
    ASSERT_LT(c.mover->i, 360);
    // Step 0 is the step in place; every later one moves 9 degrees along the circle.
    ASSERT_NEAR(Vector3::Distance(c.Position(), last), k == 0 ? 0 : chord, 2e-3f)
        << "step " << k << ", i " << c.mover->i;
    // From 90 degrees, clockwise (lower angles) heads for +x, anticlockwise for -x.
    if (k == 1) {
      // At 90 degrees x is 0. One clockwise step leads to 81 degrees, where x is 3 * cos(81
      // degrees) = 0.47; the other direction gives -0.47.
      EXPECT_EQ(c.Position().x > last.x, w.clockwise);
    }
    last = c.Position();
  }
  EXPECT_TRUE(wrapped);
}

INSTANTIATE_TEST_SUITE_P(Directions, MoveCirculeWrap,
                         ::testing::Values(WrapCase{"clockwise", true, 5}, WrapCase{"anticlockwise", false, 7205}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MoveCircule, ClockwiseProgressGoesFromZeroTo35995) {
  engine::World world;
  Circler c(world, 2, 0, true);
  world.Frame();
  EXPECT_FLOAT_EQ(c.mover->i, 0);
  c.FramesToNextStep();
  EXPECT_NEAR(c.mover->i, 359.95f, 1e-3f);
  // The step before this one moved nothing, although i had already wrapped to 359.95 instead of
  // reaching -0.05. Only this second step carries the obstacle to -9 degrees.
  c.FramesToNextStep();
  ExpectNear(c.Position(), c.At(-9), 1e-3f);
}

// --- goals ---

TEST(GoalManger, ShuttlesToTheMarkerAsItIsAtEachTrip) {
  engine::World world;
  engine::GameObject* goal = world.CreateObject("goal");
  auto* manager = goal->AddComponent<GoalManger>();
  manager->moving = true;
  manager->MoveTime = 1;
  engine::GameObject* target = Marker(world, "target", {4, 0, 0});
  manager->TargetPostion = target->handle();

  // MoveTime is 1 s, so a leg is 60 frames: out in frames 2 to 61, back in 62 to 121 and out again
  // in 122 to 181.
  world.Frame();  // Start
  ExpectNear(manager->StartPosition, {0, 0, 0}, 0);
  StepFrames(world, 30);
  ExpectNear(goal->transform().position(), {2, 0, 0}, 1e-3f, "linear, half way");
  StepFrames(world, 30);
  ExpectNear(goal->transform().position(), {4, 0, 0}, 1e-4f, "at the marker");
  // The return heads for StartPosition and is not affected by this. Had the marker been read once
  // at Start, the third leg would end at (4, 0, 0) again.
  target->transform().SetPosition({0, 0, 4});  // moved while the goal returns
  StepFrames(world, 60);
  ExpectNear(goal->transform().position(), {0, 0, 0}, 1e-4f, "back at the start");
  StepFrames(world, 60);
  ExpectNear(goal->transform().position(), {0, 0, 4}, 1e-4f, "the next trip goes where the marker is now");
}

TEST(GoalManger, StaysWhenNotMoving) {
  engine::World world;
  engine::GameObject* goal = world.CreateObject("goal");
  goal->transform().SetPosition({1, 0, 0});
  auto* manager = goal->AddComponent<GoalManger>();
  // The target is set, so the `moving` flag, left at its default, is what keeps the goal still.
  manager->TargetPostion = Marker(world, "target", {4, 0, 0})->handle();
  StepFrames(world, 120);
  ExpectNear(goal->transform().position(), {1, 0, 0}, 0);
}

// --- props ---

TEST(RotateObject, SpinsAboutItsUpAtTheDrawnSpeedAndPulses) {
  engine::World world;
  engine::GameObject* prop = world.CreateObject("prop");
  // The uneven scale shows that the pulse multiplies the starting size: half way to TargetSize 2
  // it is 1.5 * (1, 2, 1) = (1.5, 3, 1.5).
  prop->transform().SetLocalScale({1, 2, 1});
  auto* rotate = prop->AddComponent<RotateObject>();
  // Equal bounds leave the draw a single outcome, so the angle is known. The first frame already
  // turns the prop, and 30 frames of 3 degrees make 90.
  rotate->MinSpeed = rotate->MaxSpeed = 180;
  rotate->TargetSize = 2;
  rotate->animationTime = 1;

  StepFrames(world, 30);  // half a second at 180 degrees a second
  EXPECT_FLOAT_EQ(rotate->currentSpeed, 180);
  ExpectNear(rotate->startSize, {1, 2, 1}, 0);
  ExpectNear(prop->transform().forward(), {1, 0, 0}, 1e-3f, "a quarter turn about up");
  ExpectNear(prop->transform().up(), {0, 1, 0}, 1e-4f);
  // The pulse starts advancing in the second frame: linear, half way after half a second.
  StepFrames(world, 1);
  ExpectNear(prop->transform().localScale(), {1.5f, 3, 1.5f}, 1e-3f, "growing");
  StepFrames(world, 30);
  ExpectNear(prop->transform().localScale(), {2, 4, 2}, 1e-4f, "at its peak");
  StepFrames(world, 60);
  ExpectNear(prop->transform().localScale(), {1, 2, 1}, 1e-4f, "back to its size");
  StepFrames(world, 30);
  ExpectNear(prop->transform().localScale(), {1.5f, 3, 1.5f}, 1e-3f, "and growing again");
}

TEST(RotateObject, DrawsItsSpeedBetweenTheBounds) {
  engine::World world;
  engine::Random::Global().Seed(7);
  std::vector<float> speeds;
  for (int k = 0; k < 20; ++k) {
    auto* rotate = world.CreateObject("prop")->AddComponent<RotateObject>();
    // The speed is drawn once this frame has run. No bounds are set here, so 200 and 250 are the
    // component's defaults.
    world.Frame();
    EXPECT_GE(rotate->currentSpeed, 200);
    EXPECT_LE(rotate->currentSpeed, 250);
    speeds.push_back(rotate->currentSpeed);
  }
  EXPECT_NE(*std::min_element(speeds.begin(), speeds.end()), *std::max_element(speeds.begin(), speeds.end()))
      << "each prop draws its own speed";
}

// The parameter is the length of a frame in seconds.
class RandomFallRotateRate : public ::testing::TestWithParam<double> {};

TEST_P(RandomFallRotateRate, TurnsTheSameAmountPerFrameAtAnyFrameRate) {
  engine::World world(std::make_unique<engine::FixedClock>(GetParam()));
  engine::GameObject* debris = world.CreateObject("debris");
  debris->AddComponent<RandomFallRotate>()->rotateAxes = {0, 50, 0};  // 1 degree per 0.02 s step
  // The result must be 45 degrees at each rate. Scaling by the frame's real length would instead
  // give 50 * 45 / 60 = 37.5 degrees at 60 frames a second and 75 at 30.
  StepFrames(world, 45);
  const Vector3 expected = Quaternion::AngleAxis(45, Vector3::Up()) * Vector3::Forward();
  ExpectNear(debris->transform().forward(), expected, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, RandomFallRotateRate, ::testing::Values(1.0 / 60, 1.0 / 30, 1.0 / 144));

TEST(ScalebigbongScript, PulsesBackAndForthOnRealTimeWhileTheGameIsPaused) {
  engine::World world;
  engine::GameObject* button = world.CreateObject("button");
  button->AddComponent<ScalebigbongScript>();
  world.Frame();  // Start
  // The clock is stopped only after Start has run, so unscaled time alone can drive the pulse from
  // here. The z scale takes part as well: it shrinks to 0 while x and y grow to 1.5, then returns
  // to 1.
  engine::Time::SetTimeScale(0);
  StepFrames(world, 30);
  ExpectNear(button->transform().localScale(), {1.5f, 1.5f, 0}, 1e-3f, "out after half a second");
  StepFrames(world, 30);
  ExpectNear(button->transform().localScale(), {1, 1, 1}, 1e-3f, "and back the way it came");
  StepFrames(world, 15);
  const Vector3 s = button->transform().localScale();
  // Fifteen frames into the third leg the size must lie between its two ends; the bounds leave the
  // exact curve open.
  EXPECT_GT(s.x, 1.01f) << "for ever";
  EXPECT_LT(s.x, 1.5f);
}

struct BobCase {
  float valuePos, speedPos, value, speed;
  int periodFrames;  // 2 x the longer swing, in frames of 1/60 s
};

class BalloonBob : public ::testing::TestWithParam<BobCase> {};

// With the default values, 120 frames hold two bobs of 1 s and one sway of 2 s, so position and
// rotation are due back in the same frame. Repeating this three times would bring out a drift that
// grows with each period.
TEST_P(BalloonBob, ReturnsToItsPlaceAfterEachFullBobAndSway) {
  const BobCase& c = GetParam();
  engine::World world;
  engine::GameObject* balloon = world.CreateObject("balloon");
  balloon->transform().SetPosition({1, 3, 5});
  auto* script = balloon->AddComponent<BalloonScript>();
  script->valuePos = c.valuePos;
  script->speedPos = c.speedPos;
  script->value = c.value;
  script->speed = c.speed;
  float lowest = 3, highest = 3;
  for (int period = 1; period <= 3; ++period) {
    // The first of these frames also runs Start, so no extra frame is stepped beforehand.
    for (int k = 0; k < c.periodFrames; ++k) {
      world.Frame();
      lowest = std::min(lowest, balloon->transform().position().y);
      highest = std::max(highest, balloon->transform().position().y);
    }
    ExpectNear(balloon->transform().position(), {1, 3, 5}, 1e-4f, "back in place");
    EXPECT_LT(Quaternion::Angle(balloon->transform().rotation(), Quaternion::Identity()), 0.05f) << "sway undone";
  }
  // A balloon that never moved would pass the checks above, so its range of heights is measured
  // too.
  EXPECT_GT(highest - lowest, 0.01f) << "it does bob in between";
}

INSTANTIATE_TEST_SUITE_P(Swings, BalloonBob,
                         ::testing::Values(BobCase{0.5f, 1, 1, 30, 120},  // defaults: bob 1 s, sway 2 s
                                           BobCase{1, 2, 1, 45, 120}));

// --- camera ---

TEST(CameraFollow, KeepsItsLaneWhateverTheStageX) {
  // The two points differ in x alone and must lead to the same goal. In z the goal trails the
  // point by 8.12, from 10 to 1.88.
  const Vector3 points[] = {{5, 0, 10}, {-5, 0, 10}};
  for (const Vector3 point : points) {
    engine::World world;
    engine::GameObject* camera = world.CreateObject("camera");
    camera->transform().SetPosition({0, 7, -8});
    auto* follow = camera->AddComponent<CameraFollow>();
    world.Frame();
    follow->MoveNextPoint(point);
    world.Frame();
    const Vector3 goal{2.33f, 7.14f, 1.88f};
    // The camera begins about 10 units from the goal, so after one frame it must still be well on
    // its way.
    EXPECT_GT(Vector3::Distance(camera->transform().position(), goal), 1) << "glides, does not jump";
    StepFrames(world, 120);
    ExpectNear(camera->transform().position(), goal, 1e-5f, "exactly at the goal");
  }
}

TEST(CameraFollow, ClosesByTheFollowSpeedEachFrameAndStopsAtTheGoal) {
  engine::World world;
  engine::GameObject* camera = world.CreateObject("camera");
  auto* follow = camera->AddComponent<CameraFollow>();
  follow->offset = {0, 0, 0};
  // The share per frame is 6 / 60 = 0.1. MoveNextPoint itself takes z from 0 to 1, and the next
  // frame adds a tenth of the remaining 9, which gives 1.9.
  follow->followSpeed = 6;  // a tenth of the way per frame of 1/60 s
  world.Frame();
  follow->MoveNextPoint({0, 0, 10});
  EXPECT_NEAR(camera->transform().position().z, 1, 1e-4f) << "the first pull happens at once";
  world.Frame();
  EXPECT_NEAR(camera->transform().position().z, 1.9f, 1e-4f);
  StepFrames(world, 60);
  // Closing by a tenth alone would leave 10 * 0.9^62, about 0.015, after these 62 pulls, which
  // EXPECT_FLOAT_EQ rejects. The camera therefore has to be put exactly on the goal to finish.
  EXPECT_FLOAT_EQ(camera->transform().position().z, 10);
  // A pull that was still active would bring z to 3.7 in the next frame.
  camera->transform().SetPosition({0, 0, 3});
  StepFrames(world, 2);
  EXPECT_FLOAT_EQ(camera->transform().position().z, 3) << "a finished glide lets go";
}
