#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "engine/World.h"

using namespace engine;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, WorldValuesComposeParentPositionRotationAndScale) {
  World world;
  GameObject* parent = world.CreateObject("parent");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  parent->transform().SetLocalScale({2, 2, 2});
  GameObject* child = world.CreateObject("child", &parent->transform());
  child->transform().SetLocalPosition({0, 0, 1});
  // Forward in the parent (z) turned 90 degrees about y points along +x, doubled by the scale.
  ExpectNear(child->transform().position(), {12, 0, 0});
  ExpectNear(child->transform().forward(), {1, 0, 0});
  ExpectNear(child->transform().lossyScale(), {2, 2, 2});

  child->transform().SetPosition({10, 4, 0});
  ExpectNear(child->transform().localPosition(), {0, 2, 0});
  ExpectNear(parent->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
}

// Readers that skip an unchanged transform (the physics sync) rely on the flag going up whenever
// the world pose may have: a change to the transform, a parent's, or the parent itself.
TEST(Transform, TheChangeFlagGoesUpWithEveryChangeThatReachesTheWorldPose) {
  World world;
  GameObject* parent = world.CreateObject("parent");
  GameObject* child = world.CreateObject("child", &parent->transform());
  GameObject* other = world.CreateObject("other");
  Transform& t = child->transform();
  std::uint8_t flag = 0;
  t.SetChangeFlag(&flag);
  const auto moved = [&] {
    (void)t.position();  // a read leaves it clean, as the physics sync does
    return std::exchange(flag, std::uint8_t{0}) != 0;
  };
  EXPECT_FALSE(moved());
  parent->transform().SetPosition({1, 0, 0});
  EXPECT_TRUE(moved()) << "the parent moved";
  t.SetLocalRotation(Quaternion::Euler(0, 30, 0));
  t.SetLocalPosition({0, 2, 0});  // two changes before a read still count
  EXPECT_TRUE(moved());
  other->transform().SetPosition({5, 0, 0});
  t.SetParent(&other->transform(), false);
  EXPECT_TRUE(moved()) << "a new parent";
  EXPECT_FALSE(moved()) << "nothing since";
  t.SetChangeFlag(nullptr);  // the world outlives the flag
}

TEST(Transform, ReparentingKeepsTheWorldPoseAndChildOrder) {
  World world;
  GameObject* a = world.CreateObject("a");
  a->transform().SetPosition({5, 0, 0});
  GameObject* b = world.CreateObject("b");
  b->transform().SetPosition({1, 1, 1});
  GameObject* c = world.CreateObject("c");
  b->transform().SetParent(&a->transform());
  c->transform().SetParent(&a->transform());
  ExpectNear(b->transform().position(), {1, 1, 1});
  ExpectNear(b->transform().localPosition(), {-4, 1, 1});
  EXPECT_EQ(a->transform().GetChild(0), &b->transform());
  EXPECT_EQ(a->transform().GetChild(1), &c->transform());
  EXPECT_EQ(c->transform().GetSiblingIndex(), 1);
  EXPECT_EQ(a->transform().GetChild(2), nullptr);
  // A parent can never become its own descendant's child.
  a->transform().SetParent(&b->transform());
  EXPECT_EQ(a->transform().parent(), nullptr);
}

TEST(Transform, ParentingUnderAnInactiveObjectDeactivatesTheChild) {
  World world;
  GameObject* hidden = world.CreateObject("hidden");
  hidden->SetActive(false);
  GameObject* o = world.CreateObject("o");
  o->transform().SetParent(&hidden->transform());
  EXPECT_TRUE(o->activeSelf());
  EXPECT_FALSE(o->activeInHierarchy());
}

TEST(Transform, FindByNameAndPath) {
  World world;
  GameObject* root = world.CreateObject("board");
  GameObject* markers = world.CreateObject("Markers", &root->transform());
  GameObject* goal = world.CreateObject("Goal", &markers->transform());
  EXPECT_EQ(root->transform().Find("Markers"), &markers->transform());
  EXPECT_EQ(root->transform().Find("Markers/Goal"), &goal->transform());
  EXPECT_EQ(root->transform().Find("Goal"), nullptr);
  EXPECT_EQ(root->transform().Find("Markers/Nothing"), nullptr);
  EXPECT_EQ(&goal->transform().root(), &root->transform());
}

TEST(MathTypes, EulerRoundTripAndLookRotation) {
  const Vector3 angles[] = {{0, 0, 0}, {30, 45, 60}, {10, 200, 5}, {0, 270, 0}};
  for (Vector3 e : angles) {
    const Quaternion q = Quaternion::Euler(e);
    const Quaternion back = Quaternion::Euler(q.EulerAngles());
    EXPECT_LT(Quaternion::Angle(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
  }
  const Quaternion look = Quaternion::LookRotation({1, 0, 0});
  ExpectNear(look * Vector3::Forward(), {1, 0, 0});
  ExpectNear(Vector3{0, 0, 0}.Normalized(), {0, 0, 0});
  ExpectNear(Vector3::Reflect({1, -1, 0}, {0, 1, 0}), {1, 1, 0});
}

// The memo must give exactly what Euler gives, bit for bit, for a sequence of angles that repeats
// and changes, including a zero whose sign changes and a value that equals zero only nearly.
TEST(MathTypes, EulerMemoGivesEulerBitForBit) {
  const auto bits = [](Quaternion q) {
    return std::array<std::uint32_t, 4>{std::bit_cast<std::uint32_t>(q.x), std::bit_cast<std::uint32_t>(q.y),
                                        std::bit_cast<std::uint32_t>(q.z), std::bit_cast<std::uint32_t>(q.w)};
  };
  const Vector3 angles[] = {{0, 3.5f, 0},      {0, 3.5f, 0},    {-0.0f, 3.5f, 0}, {-0.0f, 3.5f, 0}, {0, 3.5f, 0},
                            {1e-30f, 3.5f, 0}, {12, -7, 0.25f}, {12, -7, 0.25f},  {0, 3.5f, 0}};
  EulerMemo memo;
  for (const Vector3 e : angles)
    EXPECT_EQ(bits(memo(e)), bits(Quaternion::Euler(e))) << e.x << "," << e.y << "," << e.z;
}

TEST(Transform, CachedWorldValuesFollowEveryChangeAbove) {
  World world;
  GameObject* root = world.CreateObject("root");
  GameObject* mid = world.CreateObject("mid", &root->transform());
  GameObject* leaf = world.CreateObject("leaf", &mid->transform());
  leaf->transform().SetLocalPosition({0, 0, 1});
  ExpectNear(leaf->transform().position(), {0, 0, 1});  // cached now
  root->transform().SetLocalPosition({5, 0, 0});
  ExpectNear(leaf->transform().position(), {5, 0, 1});
  mid->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  ExpectNear(leaf->transform().position(), {6, 0, 0});
  root->transform().SetLocalScale({2, 2, 2});
  ExpectNear(leaf->transform().position(), {7, 0, 0});
  // Re-parented without keeping the pose, then detached keeping it.
  GameObject* other = world.CreateObject("other");
  other->transform().SetPosition({0, 10, 0});
  leaf->transform().SetParent(&other->transform(), false);
  ExpectNear(leaf->transform().position(), {0, 10, 1});
  leaf->transform().SetParent(nullptr, true);
  ExpectNear(leaf->transform().position(), {0, 10, 1});
  other->transform().SetPosition({0, 20, 0});
  ExpectNear(leaf->transform().position(), {0, 10, 1});  // no longer below `other`
}
