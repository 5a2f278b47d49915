// The still part of the scene kept as a picture: which meshes a frame takes from it, and, in the
// window, that a frame drawn over the kept picture is the frame drawn whole, pixel for pixel,
// whatever moved, changed or went.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/Frontend.h"
#include "frontend/StillLayer.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/World.h"
#include "support/MainCamera.h"
#include "support/WindowFrames.h"

namespace {

using frontend::StillPlan;
using Step = StillPlan::Step;

struct PlanFrame {
  std::uint64_t view;
  std::vector<std::uint64_t> meshes;
  Step step;
  std::vector<char> still;  // expected marks for Keep and Reuse
};

struct PlanCase {
  const char* name;
  std::vector<PlanFrame> frames;
};

TEST(StillPlan, KeepsWhatHeldStillAndLetsGoOfWhatMovedOrWent) {
  const std::vector<PlanCase> cases = {
      {"a still view is kept from its second frame and reused after",
       {{1, {10, 20}, Step::Live, {}}, {1, {10, 20}, Step::Keep, {1, 1}}, {1, {20, 10}, Step::Reuse, {1, 1}}}},
      {"a mesh that moves every frame is drawn over the rest",
       {{1, {10, 21}, Step::Live, {}}, {1, {10, 22}, Step::Keep, {1, 0}}, {1, {10, 23}, Step::Reuse, {1, 0}}}},
      {"a kept mesh that moves makes a new layer without it",
       {{1, {10, 20}, Step::Live, {}},
        {1, {10, 20}, Step::Keep, {1, 1}},
        {1, {10, 25}, Step::Keep, {1, 0}},
        {1, {10, 25}, Step::Reuse, {1, 0}}}},
      {"a kept mesh that goes makes a new layer of the rest",
       {{1, {10, 20, 30}, Step::Live, {}},
        {1, {10, 20, 30}, Step::Keep, {1, 1, 1}},
        {1, {10, 30}, Step::Keep, {1, 1}}}},
      {"of two alike meshes, one gone is missed",
       {{1, {10, 10}, Step::Live, {}}, {1, {10, 10}, Step::Keep, {1, 1}}, {1, {10}, Step::Keep, {1}}}},
      {"a new mesh is drawn over the layer, which still serves",
       {{1, {10}, Step::Live, {}}, {1, {10}, Step::Keep, {1}}, {1, {10, 40}, Step::Reuse, {1, 0}}}},
      {"the camera moving lets go of the layer until it holds still again",
       {{1, {10}, Step::Live, {}},
        {1, {10}, Step::Keep, {1}},
        {2, {10}, Step::Live, {}},
        {3, {10}, Step::Live, {}},
        {3, {10}, Step::Keep, {1}}}},
      {"a mesh that changes by itself is never kept",
       {{1, {0, 10}, Step::Live, {}}, {1, {0, 10}, Step::Keep, {0, 1}}, {1, {0, 10}, Step::Reuse, {0, 1}}}},
      {"nothing held still: nothing to keep",
       {{1, {0}, Step::Live, {}}, {1, {0}, Step::Live, {}}, {1, {}, Step::Live, {}}}},
  };
  for (const PlanCase& c : cases) {
    StillPlan plan;
    std::vector<char> still;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      const PlanFrame& frame = c.frames[f];
      const Step step = plan.Next(frame.view, frame.meshes, still);
      EXPECT_EQ(step, frame.step) << c.name << ", frame " << f + 1;
      if (step != Step::Live && step == frame.step) {
        EXPECT_EQ(still, frame.still) << c.name << ", frame " << f + 1;
      }
    }
  }
}

TEST(StillPlan, ALayerThatCouldNotBeMadeIsNotReused) {
  StillPlan plan;
  std::vector<char> still;
  plan.Next(1, {10}, still);
  ASSERT_EQ(plan.Next(1, {10}, still), Step::Keep);
  plan.Forget();  // the window could not make it
  EXPECT_EQ(plan.Next(1, {10}, still), Step::Keep) << "made again, not taken as made";
}

// A ground, a post and a ball seen by a camera that holds still; the ball passes behind the post.
class StillSceneWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (Xvfb is started by the window tests' environment)";
    camera = testing_support::AddMainCamera(world, {0, 3, -6}, {0, 0.5f, 2});
    Add("Ground", engine::MeshKind::Box, {0, -0.1f, 4}, {8, 0.2f, 16}, {0.23f, 0.54f, 0.23f, 1});
    post = Add("Post", engine::MeshKind::Box, {0, 0.75f, 1}, {0.6f, 1.5f, 0.6f}, {0.55f, 0.35f, 0.2f, 1});
    ball = Add("Ball", engine::MeshKind::Sphere, {-2, 0.5f, 2}, {0.8f, 0.8f, 0.8f}, {0.2f, 0.3f, 0.85f, 1});
    frontend::WindowOptions options;
    options.vsync = false;
    ASSERT_TRUE(window.Open(options, world));
    testing_support::StepWindowUntilStill(window);
    testing_support::StepWindowFrames(window, 3);
  }

  engine::GameObject* Add(const char* name, engine::MeshKind kind, engine::Vector3 at, engine::Vector3 size,
                          engine::Color colour) {
    engine::GameObject* o = world.CreateObject(name);
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(size);
    auto* mesh = o->AddComponent<engine::MeshRenderer>();
    mesh->mesh = kind;
    mesh->color = colour;
    return o;
  }
  std::vector<std::uint8_t> Capture() {
    window.RequestCapture();
    EXPECT_TRUE(window.RunFrame());
    return window.captured();
  }
  // This frame as drawn (over the kept picture where it is), then the same frame drawn whole:
  // not one pixel apart.
  void ExpectAsDrawnWhole(const std::string& what, int keptAtLeast, int keptAtMost = 1 << 20) {
    const std::vector<std::uint8_t> kept = Capture();
    EXPECT_GE(window.SceneMeshesKept(), keptAtLeast) << what;
    EXPECT_LE(window.SceneMeshesKept(), keptAtMost) << what;
    window.SetKeepStillScene(false);
    const std::vector<std::uint8_t> whole = Capture();
    EXPECT_EQ(window.SceneMeshesKept(), 0) << what;
    window.SetKeepStillScene(true);
    ASSERT_EQ(kept.size(), whole.size()) << what;
    // The kept picture is shaded into a framebuffer of another channel order than the window's,
    // and the software renderer rounds its colours to bytes a little differently there: a level
    // of 255 apart, here and there, is all it may be.
    int off = 0, farOff = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const int d = std::abs(static_cast<int>(kept[i]) - static_cast<int>(whole[i]));
      off += d > 0;
      farOff += d > 1;
    }
    EXPECT_EQ(farOff, 0) << what << ": channels unlike the frame drawn whole";
    EXPECT_LE(off, 20) << what << ": channels a level off the frame drawn whole";
  }
  void Move(engine::GameObject* o, engine::Vector3 by) {
    const engine::Vector3 p = o->transform().position();
    o->transform().SetPosition({p.x + by.x, p.y + by.y, p.z + by.z});
  }

  engine::World world{std::make_unique<engine::FixedClock>()};
  frontend::Frontend window;
  engine::Camera* camera = nullptr;
  engine::GameObject* post = nullptr;
  engine::GameObject* ball = nullptr;
};

TEST_F(StillSceneWindow, AFrameOverTheKeptPictureIsTheFrameDrawnWhole) {
  // The ball rolls across, behind the post: it is drawn over the kept ground and post, and the
  // post still hides it.
  for (int i = 0; i < 20; ++i) {
    Move(ball, {0.2f, 0, 0});
    ASSERT_TRUE(window.RunFrame());
  }
  Move(ball, {0.2f, 0, 0});
  ExpectAsDrawnWhole("the ball behind the post", 2);

  // A kept mesh that changes colour, one that moves, one that goes: each shows in its very frame.
  post->GetComponent<engine::MeshRenderer>()->color = engine::Color{0.9f, 0.85f, 0.2f, 1};
  ExpectAsDrawnWhole("the post turned yellow", 1);
  Move(post, {0.5f, 0, 0});
  ExpectAsDrawnWhole("the post moved", 1);
  post->SetActive(false);
  ExpectAsDrawnWhole("the post gone", 1);

  // The camera moving: nothing is kept while it moves.
  camera->transform().SetPosition({0.3f, 3, -6});
  ExpectAsDrawnWhole("the camera moved", 0, 0);
}

}  // namespace
