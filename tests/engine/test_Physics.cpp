#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Collider.h"
#include "engine/Physics.h"
#include "engine/PhysicsWorld.h"
#include "engine/Rigidbody.h"
#include "engine/World.h"
#include "support/Frames.h"

using testing_support::StepFrames;

using namespace engine;

namespace {

// Keeps every collision-begin call its object receives.
class ContactLog : public Component {
 public:
  struct Hit {
    std::string other;
    std::vector<ContactPoint> contacts;
    std::int64_t frame;
  };
  std::vector<Hit> hits;
  std::function<void(const Collision&)> onHit;

 protected:
  void OnCollisionEnter(const Collision& c) override {
    hits.push_back({c.gameObject->name(), c.contacts, world().time().frameCount});
    if (onHit) onHit(c);
  }
};

// Game code placing an object along a straight line every frame.
class Mover : public Component {
 public:
  Vector3 velocity;
  bool moving = true;

 protected:
  void Update() override {
    if (moving) transform().SetPosition(transform().position() + velocity * world().time().deltaTime);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() { world.SetFixedStepper(&physics); }

  GameObject* Box(const std::string& name, Vector3 position, Vector3 size) {
    GameObject* o = world.CreateObject(name);
    o->transform().SetPosition(position);
    o->AddComponent<BoxCollider>()->SetSize(size);
    o->AddComponent<ContactLog>();
    return o;
  }

  // A ball as the game flies it: frozen, placed by its Transform.
  GameObject* Ball(const std::string& name, Vector3 position, float radius, RigidbodyConstraints constraints) {
    GameObject* o = world.CreateObject(name);
    o->transform().SetPosition(position);
    o->AddComponent<SphereCollider>()->SetRadius(radius);
    o->AddComponent<Rigidbody>()->SetConstraints(constraints);
    o->AddComponent<ContactLog>();
    return o;
  }

  static ContactLog& Log(GameObject* o) { return *o->GetComponent<ContactLog>(); }

  World world;
  PhysicsWorld physics;
};

// --- contacts -------------------------------------------------------------------------------

TEST_F(PhysicsTest, DroppedSphereLandsAndBeginsOnceOnBothObjects) {
  GameObject* floor = Box("floor", {0, 0, 0}, {10, 1, 10});
  GameObject* ball = Ball("ball", {0, 3, 0}, 0.5f, RigidbodyConstraints::None);

  StepFrames(world, 180);  // three seconds: it falls, lands and rests

  EXPECT_NEAR(ball->transform().position().y, 1.0f, 0.05f);  // resting on the top face at 0.5
  ASSERT_EQ(Log(ball).hits.size(), 1u);
  ASSERT_EQ(Log(floor).hits.size(), 1u);
  const auto& onBall = Log(ball).hits[0];
  const auto& onFloor = Log(floor).hits[0];
  EXPECT_EQ(onBall.other, "floor");
  EXPECT_EQ(onFloor.other, "ball");
  EXPECT_EQ(onBall.frame, onFloor.frame);
  ASSERT_FALSE(onBall.contacts.empty());
  ASSERT_EQ(onBall.contacts.size(), onFloor.contacts.size());
  EXPECT_GT(onBall.contacts[0].normal.y, 0.99f);    // from the floor up to the ball
  EXPECT_LT(onFloor.contacts[0].normal.y, -0.99f);  // and the other way round
  EXPECT_NEAR(onBall.contacts[0].point.y, 0.5f, 0.05f);
  // Free fall from 2.5 units above the top takes about 0.71 s: the call comes on landing.
  EXPECT_NEAR(static_cast<float>(onBall.frame) / 60.0f, 0.71f, 0.1f);
}

struct FlightCase {
  const char* name;
  float speed;   // units per second along z
  float radius;  // of the ball
  float start;   // z where the flight starts
};

class PlacedFlightTest : public PhysicsTest, public ::testing::WithParamInterface<FlightCase> {};

// The fast case steps 0.33-0.67 units between physics steps past a goal 0.1 thick with a ball
// 0.05 in radius, starting where no step lands inside it: only the sweep can see the goal.
TEST_P(PlacedFlightTest, FrozenBallPlacedThroughThinGoalReportsOneContact) {
  const FlightCase c = GetParam();
  GameObject* goal = Box("goal", {0, 0, 5}, {4, 4, 0.1f});
  GameObject* ball = Ball("ball", {0, 0, c.start}, c.radius, RigidbodyConstraints::FreezeAll);
  auto* mover = ball->AddComponent<Mover>();
  mover->velocity = {0, 0, c.speed};

  const int frames = static_cast<int>((10 - c.start) / c.speed * 60);
  StepFrames(world, frames);

  ASSERT_GT(ball->transform().position().z, 6);  // it flew past the goal
  ASSERT_EQ(Log(ball).hits.size(), 1u);
  ASSERT_EQ(Log(goal).hits.size(), 1u);
  EXPECT_EQ(Log(ball).hits[0].other, "goal");
  EXPECT_EQ(Log(goal).hits[0].other, "ball");
  ASSERT_FALSE(Log(ball).hits[0].contacts.empty());
  const ContactPoint& p = Log(ball).hits[0].contacts[0];
  EXPECT_LT(p.normal.z, -0.9f);  // from the goal back towards the ball coming from -z
  EXPECT_NEAR(p.point.z, 4.95f, 0.15f);
  EXPECT_GT(Log(goal).hits[0].contacts[0].normal.z, 0.9f);
  // Placed means placed: contacts never push it off its line.
  EXPECT_FLOAT_EQ(ball->transform().position().x, 0);
  EXPECT_FLOAT_EQ(ball->transform().position().y, 0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlacedFlightTest,
                         ::testing::Values(FlightCase{"slow", 2, 0.3f, 0.2f}, FlightCase{"fast", 20, 0.05f, 0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fast ball whose centre passes just outside the goal's side, closer than its radius: the goal's
// box never holds the centre's path, yet the sweep must still see the graze.
TEST_F(PhysicsTest, AFastBallGrazingTheGoalsEdgeStillTouchesIt) {
  GameObject* goal = Box("goal", {0, 0, 5}, {4, 4, 0.1f});
  GameObject* ball = Ball("ball", {2.03f, 0, 0.2f}, 0.05f, RigidbodyConstraints::FreezeAll);
  ball->AddComponent<Mover>()->velocity = {0, 0, 20};
  StepFrames(world, 30);
  ASSERT_GT(ball->transform().position().z, 6);
  ASSERT_EQ(Log(ball).hits.size(), 1u);
  EXPECT_EQ(Log(ball).hits[0].other, "goal");
  ASSERT_EQ(Log(goal).hits.size(), 1u);
}

TEST_F(PhysicsTest, MovingStaticBoxReportsContactWithFrozenBallToBoth) {
  GameObject* ball = Ball("ball", {0, 0, 0}, 0.5f, RigidbodyConstraints::FreezeAll);
  GameObject* slider = Box("slider", {-5, 0, 0}, {1, 1, 1});
  slider->AddComponent<Mover>()->velocity = {8, 0, 0};

  StepFrames(world, 60);  // the slider runs right through the ball

  ASSERT_EQ(Log(ball).hits.size(), 1u);
  ASSERT_EQ(Log(slider).hits.size(), 1u);
  EXPECT_EQ(Log(ball).hits[0].other, "slider");
  EXPECT_EQ(Log(slider).hits[0].other, "ball");
  EXPECT_GT(Log(ball).hits[0].contacts[0].normal.x, 0.9f);  // the slider came from -x
  EXPECT_EQ(ball->transform().position(), Vector3(0, 0, 0));
}

TEST_F(PhysicsTest, StaticCollidersMovedIntoEachOtherNeverReport) {
  GameObject* still = Box("still", {0, 0, 0}, {1, 1, 1});
  GameObject* slider = Box("slider", {-3, 0, 0}, {1, 1, 1});
  slider->AddComponent<Mover>()->velocity = {3, 0, 0};
  StepFrames(world, 60);
  EXPECT_TRUE(Log(still).hits.empty());
  EXPECT_TRUE(Log(slider).hits.empty());
}

// The game's bounce: on hitting an obstacle it lifts the constraints and gives the ball a small
// velocity; later it freezes the ball again and places it.
TEST_F(PhysicsTest, BounceMovesByVelocityThenRefreezingFollowsTransformAgain) {
  Box("obstacle", {0, 0, 3}, {2, 2, 0.5f});
  GameObject* ball = Ball("ball", {0, 0, 0}, 0.25f, RigidbodyConstraints::FreezeAll);
  auto* mover = ball->AddComponent<Mover>();
  mover->velocity = {0, 0, 10};
  auto* body = ball->GetComponent<Rigidbody>();
  Log(ball).onHit = [&](const Collision&) {
    mover->moving = false;
    body->SetConstraints(RigidbodyConstraints::None);
    body->SetVelocity({1, 0, -1});  // sideways and back off the obstacle
  };

  StepFrames(world, 30);
  ASSERT_EQ(Log(ball).hits.size(), 1u);
  ASSERT_FALSE(body->IsPlaced());
  const Vector3 atHit = ball->transform().position();

  StepFrames(world, 30);  // half a second more of physics
  const Vector3 later = ball->transform().position();
  const float t = 0.5f;
  EXPECT_NEAR(later.x - atHit.x, 1.0f * t, 0.05f);
  EXPECT_LT(later.y, atHit.y - 0.5f * 9.81f * t * t);  // it falls, and was falling already
  EXPECT_NEAR(later.z - atHit.z, -1.0f * t, 0.05f);
  EXPECT_NEAR(body->velocity().x, 1.0f, 0.01f);
  EXPECT_LT(body->velocity().y, -3.0f);

  body->SetConstraints(RigidbodyConstraints::FreezeAll);
  const Vector3 frozenAt = ball->transform().position();
  StepFrames(world, 10);
  EXPECT_EQ(ball->transform().position(), frozenAt);  // no more gravity

  ball->transform().SetPosition({20, 0, 0});
  StepFrames(world, 2);
  EXPECT_EQ(ball->transform().position(), Vector3(20, 0, 0));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({20, 5, 0}, {0, -1, 0}, hit, 10));  // Bullet has it there too
  EXPECT_EQ(hit.gameObject, ball);
  EXPECT_EQ(Log(ball).hits.size(), 1u);  // placing it back swept nothing
}

TEST_F(PhysicsTest, FrozenAxesStayWhileTheOthersMove) {
  GameObject* ball = Ball("ball", {0, 10, 0}, 0.5f, RigidbodyConstraints::FreezePositionY);
  ball->GetComponent<Rigidbody>()->SetVelocity({2, 5, 0});
  StepFrames(world, 30);
  EXPECT_FLOAT_EQ(ball->transform().position().y, 10);
  EXPECT_NEAR(ball->transform().position().x, 1.0f, 0.05f);
}

TEST_F(PhysicsTest, BallsPlacedIntoEachOtherReportOnce) {
  GameObject* a = Ball("a", {-2, 0, 0}, 0.5f, RigidbodyConstraints::FreezeAll);
  GameObject* b = Ball("b", {2, 0, 0}, 0.5f, RigidbodyConstraints::FreezeAll);
  a->AddComponent<Mover>()->velocity = {2, 0, 0};
  b->AddComponent<Mover>()->velocity = {-2, 0, 0};
  StepFrames(world, 90);
  ASSERT_EQ(Log(a).hits.size(), 1u);
  ASSERT_EQ(Log(b).hits.size(), 1u);
  EXPECT_EQ(Log(a).hits[0].other, "b");
  EXPECT_LT(Log(a).hits[0].contacts[0].normal.x, -0.9f);
}

// --- lifetime -------------------------------------------------------------------------------

TEST_F(PhysicsTest, HandlerDeactivatingTheOtherObjectStopsItsCall) {
  GameObject* floor = Box("floor", {0, 0, 0}, {10, 1, 10});
  GameObject* ball = Ball("ball", {0, 2, 0}, 0.5f, RigidbodyConstraints::None);
  // The floor registered first, so it hears of the contact first.
  Log(floor).onHit = [&](const Collision& c) { c.gameObject->SetActive(false); };
  StepFrames(world, 90);
  EXPECT_EQ(Log(floor).hits.size(), 1u);
  EXPECT_TRUE(Log(ball).hits.empty());
  EXPECT_FALSE(ball->activeInHierarchy());

  // Inactive objects do not collide nor get hit by rays; back on, they do again.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(ball->transform().position() + Vector3(0, 5, 0), {0, -1, 0}, hit, 20));
  EXPECT_EQ(hit.gameObject, floor);
  Log(floor).onHit = nullptr;
  ball->SetActive(true);
  StepFrames(world, 2);
  EXPECT_EQ(Log(ball).hits.size(), 1u);
  EXPECT_EQ(Log(floor).hits.size(), 2u);
}

TEST_F(PhysicsTest, DestroyingObjectsMidContactIsSafe) {
  GameObject* floor = Box("floor", {0, 0, 0}, {10, 1, 10});
  GameObject* a = Ball("a", {0, 2, 0}, 0.5f, RigidbodyConstraints::None);
  GameObject* b = Ball("b", {3, 0.9f, 0}, 0.5f, RigidbodyConstraints::FreezeAll);  // sunk into the floor
  // Both objects of a pair destroyed from inside the calls for it, and a resting one later.
  Log(a).onHit = [&](const Collision& c) {
    world.Destroy(c.gameObject);
    world.Destroy(a);
  };
  StepFrames(world, 90);
  EXPECT_EQ(world.FindAny("a"), nullptr);
  EXPECT_EQ(world.FindAny("floor"), nullptr);
  ASSERT_EQ(Log(b).hits.size(), 1u);   // the floor, at once; its going away is no new contact
  EXPECT_EQ(Log(b).hits[0].frame, 2);  // the first 0.02 s step falls in the second 60 fps frame
  world.Destroy(b);
  StepFrames(world, 5);
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 20));
  EXPECT_FALSE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, hit, 20));
  (void)floor;
}

TEST(PhysicsLifetime, WorldOutlivingThePhysicsWorldTearsDownCleanly) {
  World world;
  auto physics = std::make_unique<PhysicsWorld>();
  world.SetFixedStepper(physics.get());
  GameObject* ball = world.CreateObject("ball");
  ball->AddComponent<SphereCollider>();
  auto* body = ball->AddComponent<Rigidbody>();
  world.Frame();
  world.SetFixedStepper(nullptr);
  physics.reset();
  EXPECT_EQ(PhysicsWorld::Current(), nullptr);
  body->SetVelocity({1, 0, 0});  // kept on the component, no world to reach
  EXPECT_EQ(body->velocity(), Vector3(1, 0, 0));
  ball->transform().SetPosition({3, 0, 0});  // reports its move to nobody
  world.Destroy(ball);
  world.Frame();
}

// --- ray casts ------------------------------------------------------------------------------

struct RayCase {
  const char* name;
  Vector3 direction;
  float maxDistance;
  bool nearActive;
  const char* expected;  // nullptr: no hit
  float distance;
};

class RaycastTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastTest, ReturnsTheClosestColliderInReach) {
  const RayCase c = GetParam();
  GameObject* farBox = Box("far", {0, 0, 10}, {2, 2, 1});  // registered first on purpose
  GameObject* nearBox = Box("near", {0, 0, 5}, {2, 2, 1});
  nearBox->SetActive(c.nearActive);
  RaycastHit hit;
  const bool got = Physics::Raycast({0, 0, 0}, c.direction, hit, c.maxDistance);
  if (!c.expected) {
    EXPECT_FALSE(got);
    return;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(hit.gameObject->name(), c.expected);
  EXPECT_EQ(hit.collider, hit.gameObject->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
  EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
  (void)farBox;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastTest,
    ::testing::Values(RayCase{"closest", {0, 0, 3}, 100, true, "near", 4.5f},
                      RayCase{"unlimited", {0, 0, 1}, std::numeric_limits<float>::infinity(), true, "near", 4.5f},
                      RayCase{"shortOfIt", {0, 0, 1}, 4.4f, true, nullptr, 0},
                      RayCase{"justReaches", {0, 0, 1}, 4.6f, true, "near", 4.5f},
                      RayCase{"inactiveSkipped", {0, 0, 1}, 100, false, "far", 9.5f},
                      RayCase{"zeroDirection", {0, 0, 0}, 100, true, nullptr, 0},
                      RayCase{"zeroLength", {0, 0, 1}, 0, true, nullptr, 0},
                      RayCase{"awayFromThem", {0, 0, -1}, 100, true, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RaycastSeesTransformsAsTheyAreNow) {
  GameObject* nearBox = Box("near", {0, 0, 5}, {2, 2, 1});
  Box("far", {0, 0, 10}, {2, 2, 1});
  StepFrames(world, 1);
  nearBox->transform().SetPosition({50, 0, 5});  // moved by game code, no step since
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100));
  EXPECT_EQ(hit.gameObject->name(), "far");
}

// The world learns of moves from the transforms themselves: a move through a parent counts, and
// an object keeps reporting for the colliders it still has after losing one.
TEST_F(PhysicsTest, RaycastSeesMovesMadeThroughAParentAndAfterACollidersRemoval) {
  GameObject* holder = world.CreateObject("holder");
  GameObject* child = Box("child", {0, 0, 5}, {2, 2, 1});
  child->transform().SetParent(&holder->transform());
  GameObject* pair = world.CreateObject("pair");
  pair->transform().SetPosition({0, 0, 8});
  pair->AddComponent<BoxCollider>()->SetSize({2, 2, 1});
  auto* second = pair->AddComponent<BoxCollider>();
  second->SetSize({2, 2, 1});
  second->SetCenter({0, 0, 3});
  StepFrames(world, 1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100));
  EXPECT_EQ(hit.gameObject->name(), "child");

  holder->transform().SetPosition({50, 0, 0});  // the child goes with it
  StepFrames(world, 1);
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100));
  EXPECT_EQ(hit.gameObject->name(), "pair");
  const auto nearestAfterMoveTo = [&](float z) {
    pair->transform().SetPosition({0, 0, z});
    StepFrames(world, 1);
    return Physics::Raycast(Ray{{0, 0, 0}, {0, 0, 1}}, hit, 100) ? hit.distance : -1.0f;
  };
  EXPECT_NEAR(nearestAfterMoveTo(20), 19.5f, 1e-3f) << "both colliders of one object follow it";
  world.Destroy(second);
  StepFrames(world, 1);
  EXPECT_NEAR(nearestAfterMoveTo(30), 29.5f, 1e-3f) << "the remaining collider follows its object";
}

struct ShapeCase {
  const char* name;
  std::function<Collider*(GameObject&)> add;
  bool withBody;
  float distance;  // from the origin to the first surface along +z; the object is at z 5, scale 2
};

class ShapeTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeTest, ShapesUseWorldScaleAndCentre) {
  const ShapeCase c = GetParam();
  GameObject* o = world.CreateObject("shape");
  o->transform().SetPosition({0, 0, 5});
  o->transform().SetLocalScale({2, 2, 2});
  Collider* collider = c.add(*o);
  if (c.withBody) o->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeAll);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_EQ(hit.collider, collider);
  EXPECT_NEAR(hit.distance, c.distance, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    ::testing::Values(
        ShapeCase{"box", [](GameObject& o) -> Collider* { return o.AddComponent<BoxCollider>(); }, false, 4},
        ShapeCase{"boxCentre",
                  [](GameObject& o) -> Collider* {
                    auto* b = o.AddComponent<BoxCollider>();
                    b->SetCenter({0, 0, -1});
                    return b;
                  },
                  false, 2},
        ShapeCase{"sphere", [](GameObject& o) -> Collider* { return o.AddComponent<SphereCollider>(); }, false, 4},
        ShapeCase{"sphereOnBodyCentre",
                  [](GameObject& o) -> Collider* {
                    auto* s = o.AddComponent<SphereCollider>();
                    s->SetCenter({0, 0, 1});
                    return s;
                  },
                  true, 6},
        ShapeCase{"capsuleAlongZ",
                  [](GameObject& o) -> Collider* {
                    auto* k = o.AddComponent<CapsuleCollider>();
                    k->SetDirection(2);
                    return k;
                  },
                  false, 3},
        ShapeCase{"capsuleUpright", [](GameObject& o) -> Collider* { return o.AddComponent<CapsuleCollider>(); }, false,
                  4},
        ShapeCase{"cylinder", [](GameObject& o) -> Collider* { return o.AddComponent<CylinderCollider>(); }, true, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// --- determinism ----------------------------------------------------------------------------

// A small board: a dropped and tumbling body, a placed ball through obstacles, a sliding one.
std::string RunBoard() {
  World world;
  PhysicsWorld physics;
  world.SetFixedStepper(&physics);
  std::string log;
  auto logged = [&](GameObject* o) {
    o->AddComponent<ContactLog>()->onHit = [&log, o](const Collision& c) {
      char line[160];
      std::snprintf(line, sizeof line, "%lld %s<-%s n=%zu %.6f %.6f %.6f\n",
                    static_cast<long long>(o->world().time().frameCount), o->name().c_str(),
                    c.gameObject->name().c_str(), c.contacts.size(), c.contacts[0].normal.x, c.contacts[0].normal.y,
                    c.contacts[0].point.z);
      log += line;
    };
    return o;
  };
  auto box = [&](const char* name, Vector3 p, Vector3 s) {
    GameObject* o = world.CreateObject(name);
    o->transform().SetPosition(p);
    o->AddComponent<BoxCollider>()->SetSize(s);
    return logged(o);
  };
  box("board", {0, -1, 0}, {20, 1, 40});
  for (int i = 0; i < 5; ++i) box(("post" + std::to_string(i)).c_str(), {i - 2.0f, 0.5f, 6.0f + i}, {0.4f, 2, 0.4f});
  box("slider", {-4, 0.5f, 12}, {1, 1, 1})->AddComponent<Mover>()->velocity = {6, 0, 0};
  GameObject* cube = world.CreateObject("cube");
  cube->transform().SetPosition({3, 3, 3});
  cube->transform().SetEulerAngles({30, 20, 10});
  cube->AddComponent<BoxCollider>();
  cube->AddComponent<Rigidbody>()->SetAngularVelocity({1, 2, 3});
  logged(cube);
  GameObject* ball = world.CreateObject("ball");
  ball->transform().SetPosition({0.1f, 0.5f, 0});
  ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
  ball->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeAll);
  ball->AddComponent<Mover>()->velocity = {0, 0, 20};
  logged(ball);
  for (int i = 0; i < 120; ++i) world.Frame();
  char end[200];
  const Vector3 c = cube->transform().position();
  const Quaternion q = cube->transform().rotation();
  std::snprintf(end, sizeof end, "cube %.7f %.7f %.7f %.7f %.7f %.7f %.7f\n", c.x, c.y, c.z, q.x, q.y, q.z, q.w);
  return log + end;
}

TEST(PhysicsDeterminism, SameSceneTwiceGivesIdenticalContactsAndPoses) {
  const std::string first = RunBoard();
  const std::string second = RunBoard();
  EXPECT_EQ(first, second);
  // The run must have exercised contacts of every kind, or the comparison proves little.
  EXPECT_NE(first.find("ball<-post"), std::string::npos) << first;
  EXPECT_NE(first.find("cube<-board"), std::string::npos) << first;
  EXPECT_NE(first.find("slider<-"), std::string::npos) << first;
}

}  // namespace

namespace {
class TouchLog : public engine::Component {
 public:
  int touches = 0;

 protected:
  void OnCollisionEnter(const engine::Collision&) override { ++touches; }
};
}  // namespace

TEST(PhysicsPlacement, PuttingABallBackAtItsStartIsNotAFlightThroughTheObstacles) {
  engine::World world;
  engine::PhysicsWorld physics;
  world.SetFixedStepper(&physics);
  engine::GameObject* wall = world.CreateObject("wall");
  wall->transform().SetPosition({0, 0.5f, 9});
  wall->AddComponent<engine::BoxCollider>()->SetSize({4, 1, 0.2f});
  engine::GameObject* ball = world.CreateObject("ball");
  ball->transform().SetPosition({0, 0.5f, 18});
  ball->AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
  ball->AddComponent<engine::Rigidbody>()->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
  auto* log = wall->AddComponent<TouchLog>();
  for (int i = 0; i < 3; ++i) world.Frame();
  ball->transform().SetPosition({0, 0.5f, 0});  // back to the start, 18 units away, across the wall
  for (int i = 0; i < 3; ++i) world.Frame();
  EXPECT_EQ(log->touches, 0);
}
