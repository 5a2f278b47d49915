// Render model: line points, animator parameters, and the camera's main rule and projection.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/LineRenderer.h"
#include "system/Log.h"
#include "engine/World.h"

namespace {

using engine::Animator;
using engine::Camera;
using engine::GameObject;
using engine::LineRenderer;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::World;

// Counts only warning-level lines, and counts them since the last ClearCapture, so a test that
// expects an exact number has to clear the capture first.
int CapturedWarnings() {
  int n = 0;
  for (const engine::LogLine& line : engine::Log::Captured())
    if (line.level == engine::LogLevel::Warning) ++n;
  return n;
}

// --- LineRenderer ---------------------------------------------------------------------------

class LineRendererTest : public testing::Test {
 protected:
  // The log capture is shared by all tests, so it is emptied before the object is made; warnings
  // left by an earlier test would otherwise upset the exact counts. The world is a member and is
  // already built when this body runs, and the line pointer is usable only while that world lives.
  LineRendererTest() {
    engine::Log::SetCapture(true);
    engine::Log::ClearCapture();
    line = world.CreateObject("AimLine")->AddComponent<LineRenderer>();
  }
  World world;
  LineRenderer* line = nullptr;
};

TEST_F(LineRendererTest, PositionsAreSetAndReadBack) {
  line->SetPositionCount(3);
  EXPECT_EQ(line->positionCount(), 3);
  EXPECT_EQ(line->GetPosition(2), Vector3::Zero());  // new points start at the origin
  line->SetPosition(0, {1, 2, 3});
  line->SetPosition(2, {-4, 0, 9});
  EXPECT_EQ(line->GetPosition(0), Vector3(1, 2, 3));
  EXPECT_EQ(line->GetPosition(1), Vector3::Zero());
  EXPECT_EQ(line->GetPosition(2), Vector3(-4, 0, 9));

  // Growing keeps the points already there.
  line->SetPositionCount(5);
  EXPECT_EQ(line->GetPosition(2), Vector3(-4, 0, 9));
  EXPECT_EQ(line->GetPosition(4), Vector3::Zero());

  const std::vector<Vector3> arc{{0, 0, 0}, {0, 1, 2}, {0, 1.5f, 4}, {0, 1, 6}};
  // Replaces the count as well as the points: the line shrinks from 5 points to 4.
  line->SetPositions(arc);
  EXPECT_EQ(line->positionCount(), 4);
  EXPECT_EQ(line->positions(), arc);
  // Nothing above used a bad index or count, so valid use, growing and shrinking included, must
  // stay silent.
  EXPECT_EQ(CapturedWarnings(), 0);
}

TEST_F(LineRendererTest, OutOfRangeIndexIsIgnoredWithAWarning) {
  line->SetPositionCount(3);
  for (int i = 0; i < 3; ++i) line->SetPosition(i, {float(i), 0, 0});
  const std::vector<Vector3> before = line->positions();
  // With three points the valid indices are 0 to 2, so -1 and 3 are the nearest misses on either
  // side.
  for (int index : {-1, 3, 100}) {
    SCOPED_TRACE(index);
    // Clearing for each index makes the expected totals restart: one warning after the write, two
    // after the read.
    engine::Log::ClearCapture();
    line->SetPosition(index, {7, 7, 7});
    EXPECT_EQ(line->positions(), before);
    EXPECT_EQ(line->positionCount(), 3);
    EXPECT_EQ(CapturedWarnings(), 1);
    EXPECT_EQ(line->GetPosition(index), Vector3::Zero());
    EXPECT_EQ(CapturedWarnings(), 2);
  }
  engine::Log::ClearCapture();
  // A negative count is treated as zero and drops the existing points; it does not leave the old
  // three in place.
  line->SetPositionCount(-2);
  EXPECT_EQ(line->positionCount(), 0);
  EXPECT_EQ(CapturedWarnings(), 1);
}

TEST_F(LineRendererTest, SameCountKeepsStorageAndPoints) {
  line->SetPositionCount(8);
  for (int i = 0; i < 8; ++i) line->SetPosition(i, {0, 0, float(i)});
  // Keeps the buffer's address, so a reallocation in the loop below shows up even if the values
  // survive it.
  const Vector3* storage = line->positions().data();
  // What the aim line does every frame: same count, new points.
  for (int frame = 0; frame < 10; ++frame) {
    line->SetPositionCount(8);
    // Read after the count is set again but before the new points are written, so it must still
    // see the previous pass. Frame 0 finds 7 from the filling loop, and frame 4 finds 3 from frame
    // 3; a count call that reset the points would give 0.
    EXPECT_EQ(line->GetPosition(7), Vector3(0, 0, frame == 0 ? 7.0f : float(frame - 1)));
    for (int i = 0; i < 8; ++i) line->SetPosition(i, {0, 0, float(frame)});
  }
  EXPECT_EQ(line->positions().data(), storage);
}

// --- Animator -------------------------------------------------------------------------------

TEST(AnimatorTest, TriggerIsConsumedOncePerSet) {
  World world;
  auto* animator = world.CreateObject("Goalkeeper")->AddComponent<Animator>();
  EXPECT_FALSE(animator->ConsumeTrigger("Dive"));

  animator->SetTrigger("Dive");
  animator->SetTrigger("Dive");  // does not queue a second dive
  // Only looks at the trigger; the consume on the next line still finds it set.
  EXPECT_TRUE(animator->IsTriggerSet("Dive"));
  // Returns whether the trigger was set and clears it in the same call, so the second consume gets
  // false although SetTrigger ran twice.
  EXPECT_TRUE(animator->ConsumeTrigger("Dive"));
  EXPECT_FALSE(animator->ConsumeTrigger("Dive"));
  EXPECT_FALSE(animator->IsTriggerSet("Dive"));

  animator->SetTrigger("Dive");
  animator->SetTrigger("Celebrate");
  // Withdraws a pending trigger before anything consumes it, and leaves the other one pending.
  animator->ResetTrigger("Dive");
  EXPECT_FALSE(animator->ConsumeTrigger("Dive"));
  EXPECT_TRUE(animator->ConsumeTrigger("Celebrate"));  // triggers are independent
}

TEST(AnimatorTest, ParametersReadBackAndDefaultToZero) {
  World world;
  auto* animator = world.CreateObject("Opponent")->AddComponent<Animator>();
  // Reading a name that was never set is valid and yields false or zero.
  EXPECT_FALSE(animator->GetBool("Running"));
  EXPECT_EQ(animator->GetFloat("Speed"), 0.0f);
  EXPECT_EQ(animator->GetInteger("Stage"), 0);

  animator->SetBool("Running", true);
  animator->SetFloat("Speed", 2.5f);
  animator->SetInteger("Stage", 3);
  animator->SetBool("Sad", false);
  animator->SetFloat("Speed", 4.0f);  // overwrite, not a second entry
  EXPECT_TRUE(animator->GetBool("Running"));
  EXPECT_FALSE(animator->GetBool("Sad"));
  EXPECT_EQ(animator->GetFloat("Speed"), 4.0f);
  EXPECT_EQ(animator->GetInteger("Stage"), 3);

  // Each kind has its own names: a bool called "Speed" was never set.
  EXPECT_FALSE(animator->GetBool("Speed"));
  // The bool of this name is true at this point, so a true result would mean triggers and bools
  // share storage.
  EXPECT_FALSE(animator->ConsumeTrigger("Running"));
  animator->SetBool("Running", false);
  EXPECT_FALSE(animator->GetBool("Running"));
}

// --- Camera ---------------------------------------------------------------------------------

TEST(CameraTest, MainIsFirstEnabledCameraOnActiveObjectTaggedMainCamera) {
  // Setup for one camera. The object's own active flag and its parent's are separate, because
  // either one being off must rule the camera out.
  struct Cam {
    const char* tag;
    bool enabled;
    bool objectActive;
    bool parentActive;
  };
  struct Case {
    const char* name;
    std::vector<Cam> cameras;
    int expected;  // index into cameras, -1 for none
  };
  const Case cases[] = {
      {"no camera", {}, -1},
      {"untagged only", {{"Untagged", true, true, true}}, -1},
      {"tagged", {{"MainCamera", true, true, true}}, 0},
      {"tagged but disabled", {{"MainCamera", false, true, true}}, -1},
      {"tagged on inactive object", {{"MainCamera", true, false, true}}, -1},
      {"tagged under inactive parent", {{"MainCamera", true, true, false}}, -1},
      {"first of two tagged", {{"MainCamera", true, true, true}, {"MainCamera", true, true, true}}, 0},
      {"skips untagged and disabled",
       {{"Untagged", true, true, true}, {"MainCamera", false, true, true}, {"MainCamera", true, true, true}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case keeps the cameras of earlier cases from being picked as the main
    // one.
    World world;
    std::vector<Camera*> made;
    for (std::size_t i = 0; i < c.cameras.size(); ++i) {
      const Cam& cam = c.cameras[i];
      GameObject* rig = world.CreateObject("Rig" + std::to_string(i));
      // Each camera hangs under a rig of its own, so switching off one parent cannot affect the
      // other cameras in the case.
      GameObject* object = world.CreateObject("Camera" + std::to_string(i), &rig->transform());
      object->SetTag(cam.tag);
      Camera* camera = object->AddComponent<Camera>();
      // The flags change after the camera has been added, so the lookup must follow the current
      // state and not what held when the component was created.
      camera->SetEnabled(cam.enabled);
      object->SetActive(cam.objectActive);
      rig->SetActive(cam.parentActive);
      made.push_back(camera);
    }
    // Compares pointers, so with two eligible cameras the one created first must be returned, not
    // just an equal one. The conditional keeps -1 from being used as an index.
    EXPECT_EQ(Camera::main(), c.expected < 0 ? nullptr : made[static_cast<std::size_t>(c.expected)]);
  }
}

// Depends on no world being alive: the tests above hold theirs in locals or in the fixture, so
// each is gone when its test ends.
TEST(CameraTest, MainWithoutAWorldIsNull) { EXPECT_EQ(Camera::main(), nullptr); }

// Compares each axis by itself, so a failure names the axis that is off; the tolerance is
// absolute, in the units of the vectors passed in.
void ExpectNear(Vector3 a, Vector3 b, float eps, const char* what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST(CameraTest, ProjectsKnownPointsOntoTheScreen) {
  World world;
  // The projection depends on the aspect ratio, here 1000 / 500 = 2, so the size is set before any
  // point is projected.
  world.input().SetScreenSize(1000, 500);
  auto* camera = world.CreateObject("Main Camera")->AddComponent<Camera>();
  camera->fieldOfView = 90;  // half-height at depth d is d; half-width is 2d at this aspect
  ExpectNear(camera->WorldToScreenPoint({0, 0, 10}), {500, 250, 10}, 1e-3f, "straight ahead");
  ExpectNear(camera->WorldToScreenPoint({0, 10, 10}), {500, 500, 10}, 1e-3f, "top edge");
  // At depth 10 the view reaches 20 sideways and 10 up or down, so this point is the corner. It
  // maps to pixel (0, 0), which puts the screen origin at the bottom left with y growing upwards;
  // z carries the depth in world units.
  ExpectNear(camera->WorldToScreenPoint({-20, -10, 10}), {0, 0, 10}, 1e-3f, "bottom-left corner");
  // At depth 20 the half-width is 40, so x = 10 lies a quarter of the way to the edge: 500 + 0.25
  // * 500 = 625.
  ExpectNear(camera->WorldToScreenPoint({10, 0, 20}), {625, 250, 20}, 1e-3f, "right of centre, further");
  // A caller can tell a point behind the camera by the sign of z.
  EXPECT_LT(camera->WorldToScreenPoint({0, 0, -5}).z, 0) << "behind the camera";

  // Turned and moved, the camera projects along its own forward axis.
  camera->transform().SetEulerAngles({0, 90, 0});
  camera->transform().SetPosition({1, 2, 3});
  // Built from the camera's own axes, so the expected pixels hold whichever world direction the
  // turn leads to.
  const Vector3 ahead = Vector3(1, 2, 3) + camera->transform().forward() * 10;
  ExpectNear(camera->WorldToScreenPoint(ahead), {500, 250, 10}, 1e-3f, "turned camera");
  ExpectNear(camera->WorldToScreenPoint(ahead + camera->transform().up() * 10), {500, 500, 10}, 1e-3f,
             "turned camera, top edge");
  const engine::Ray centre = camera->ScreenToWorldRay({500, 250});
  ExpectNear(centre.direction, camera->transform().forward(), 1e-5f, "centre ray is forward");
  // The ray starts nearClip ahead of the camera, not at the camera's position.
  ExpectNear(centre.origin, Vector3(1, 2, 3) + camera->transform().forward() * camera->nearClip, 1e-4f,
             "centre ray starts on the near plane");
}

TEST(CameraTest, WorldToScreenToRayRoundTrip) {
  struct Pose {
    Vector3 position;
    Vector3 euler;
    float fov;
    int width, height;
  };
  const Pose poses[] = {
      {{0, 0, 0}, {0, 0, 0}, 60, 1080, 1920},
      {{0, 6, -10}, {25, 0, 0}, 60, 1080, 1920},   // the shot camera, looking down at the pitch
      {{3, 1, 2}, {-10, 135, 5}, 45, 1920, 1080},  // landscape, rolled
  };
  const Vector3 offsets[] = {{0, 0, 5}, {1, -2, 12}, {-3, 4, 30}, {0.5f, 0.5f, 1}};
  for (const Pose& pose : poses) {
    World world;
    // Poses differ in aspect ratio as well as angle, so a mix-up of width and height would show.
    world.input().SetScreenSize(pose.width, pose.height);
    auto* camera = world.CreateObject("Main Camera")->AddComponent<Camera>();
    camera->fieldOfView = pose.fov;
    camera->transform().SetPosition(pose.position);
    camera->transform().SetEulerAngles(pose.euler);
    for (Vector3 offset : offsets) {
      // Points given in camera space so each lies in front of the camera, whatever the pose.
      const Vector3 point = camera->transform().TransformPoint(offset);
      const Vector3 screen = camera->WorldToScreenPoint(point);
      // The offset is in camera space and the camera is unscaled, so its z is the depth that the
      // projection must report.
      EXPECT_NEAR(screen.z, offset.z, 1e-3f);
      // Only the pixel is passed on and the depth is dropped, so the point can be recovered only
      // as some distance along the ray.
      const engine::Ray ray = camera->ScreenToWorldRay({screen.x, screen.y});
      // The dot product below is a distance along the ray only if the direction has unit length.
      EXPECT_NEAR(ray.direction.Magnitude(), 1, 1e-5f);
      // The ray passes through the point, and reaches it going forward.
      const float along = Vector3::Dot(point - ray.origin, ray.direction);
      EXPECT_GT(along, 0);
      // GetPoint(along) is the spot on the ray nearest to the point, so this distance is how far
      // the ray misses it.
      EXPECT_LT(Vector3::Distance(ray.GetPoint(along), point), 1e-3f)
          << "pose at (" << pose.position.x << "," << pose.position.y << "," << pose.position.z << "), offset z "
          << offset.z;
    }
  }
}

}  // namespace
