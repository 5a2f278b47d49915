// A ball's look and flight effects drawn in the window: each checked by the colours it puts
// where the camera sees the ball, its wake, its bounce and the net.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "frontend/Frontend.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"
#include "engine/TrailRenderer.h"
#include "engine/World.h"
#include "support/MainCamera.h"
#include "support/TempDir.h"
#include "support/WindowFrames.h"

namespace {

using testing_support::StepWindowFrames;

struct Frame {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
  const std::uint8_t* At(int x, int y) const {  // y counts up from the bottom, as the camera's screen does
    return &rgba[(static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)) *
                 4];
  }
  // Pixels within `radius` of `centre` that `match`.
  int Count(engine::Vector2 centre, float radius, const std::function<bool(const std::uint8_t*)>& match) const {
    int n = 0;
    for (int y = static_cast<int>(centre.y - radius); y <= static_cast<int>(centre.y + radius); ++y)
      for (int x = static_cast<int>(centre.x - radius); x <= static_cast<int>(centre.x + radius); ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const float dx = static_cast<float>(x) - centre.x, dy = static_cast<float>(y) - centre.y;
        if (dx * dx + dy * dy <= radius * radius && match(At(x, y))) ++n;
      }
    return n;
  }
};

bool Whiteish(const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

// Its own materials and looks, so that every effect shows in colours nothing else on screen has.
constexpr const char* kMaterials = R"({
  "Ground": "#3A8A3A", "Net": "#FFFFFF80",
  "Glossy": "#2848C8", "Matte": "#2848C8", "Common": "#2848C8", "Rare": "#2848C8",
  "Halves": "#C82828"
})";
constexpr const char* kLooks = R"({
  "Glossy": {"finish": "glossy"}, "Matte": {"finish": "matte"}, "Rare": {"rarity": "rare"},
  "Halves": {"panels": "halves", "panelColor": "#F0E010", "finish": "matte"}
})";

class BallWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (Xvfb is started by the window tests' environment)";
    const auto assets = tmp / "assets";
    std::filesystem::create_directories(assets);
    std::ofstream(assets / "materials.json") << kMaterials;
    std::ofstream(assets / "ball_looks.json") << kLooks;
    camera = testing_support::AddMainCamera(world, {0, 3, -6}, {0, 0.5f, 2});
    engine::GameObject* ground = world.CreateObject("Ground");
    ground->transform().SetLocalScale({8, 0.2f, 16});
    ground->transform().SetPosition({0, -0.1f, 4});
    ground->AddComponent<engine::MeshRenderer>()->material = "Ground";

    const char* name = "BENDSHOT_ASSETS_DIR";
    const char* before = std::getenv(name);
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    setenv(name, assets.c_str(), 1);
    frontend::WindowOptions options;
    options.vsync = false;
    const bool opened = window.Open(options, world);
    kept ? setenv(name, kept->c_str(), 1) : unsetenv(name);
    ASSERT_TRUE(opened);
    // The first frames fade the scene in from the theme's colour; the balls are judged after.
    testing_support::StepWindowUntilStill(window);
  }

  // A ball as the game makes one: a sphere half a metre across that trails.
  engine::GameObject* AddBall(const char* material, engine::Vector3 at, engine::Color trailColour) {
    engine::GameObject* ball = world.CreateObject("Ball");
    ball->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    ball->transform().SetPosition(at);
    auto* mesh = ball->AddComponent<engine::MeshRenderer>();
    mesh->mesh = engine::MeshKind::Sphere;
    mesh->material = material;
    auto* trail = ball->AddComponent<engine::TrailRenderer>();
    trail->time = 0.4f;
    trail->width = 0.15f;
    trail->color = trailColour;
    return ball;
  }
  // Each picture is kept where BENDSHOT_SCREENSHOT_DIR says, for a person to look at.
  Frame Capture() {
    window.RequestCapture();
    StepWindowFrames(window, 1);
    if (const char* dir = std::getenv("BENDSHOT_SCREENSHOT_DIR")) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      window.SaveScreenshot(
          (std::filesystem::path(dir) / (std::string(test->name()) + "-" + std::to_string(++shots) + ".png")).string());
    }
    return {window.captured(), window.capturedWidth(), window.capturedHeight()};
  }
  engine::Vector2 Screen(engine::Vector3 p) const {
    const engine::Vector3 s = camera->WorldToScreenPoint(p);
    EXPECT_GT(s.z, 0) << "in front of the camera";
    return {s.x, s.y};
  }
  float ScreenRadius(engine::Vector3 p, float radius) const {
    const engine::Vector2 c = Screen(p), e = Screen({p.x + radius, p.y, p.z});
    return std::hypot(e.x - c.x, e.y - c.y);
  }
  // A blue ball resting in the middle of the view, with where the camera sees it and how big.
  struct Still {
    engine::GameObject* ball;
    engine::Vector2 centre;
    float radius;
  };
  Still StillBall(const char* material) {
    const engine::Vector3 at{0, 0.5f, 2};
    engine::GameObject* ball = AddBall(material, at, {0.16f, 0.28f, 0.78f, 1});
    StepWindowFrames(window, 3);
    return {ball, Screen(at), ScreenRadius(at, 0.25f)};
  }
  // Moves the ball by `step` each frame for `frames` frames.
  void Fly(engine::GameObject* ball, engine::Vector3 step, int frames) {
    for (int i = 0; i < frames; ++i) {
      const engine::Vector3 p = ball->transform().position();
      ball->transform().SetPosition({p.x + step.x, p.y + step.y, p.z + step.z});
      StepWindowFrames(window, 1);
    }
  }

  testing_support::TempDir tmp;
  engine::World world{std::make_unique<engine::FixedClock>()};
  frontend::Frontend window;
  engine::Camera* camera = nullptr;
  int shots = 0;
};

TEST_F(BallWindow, AGlossyBallShowsALightHighlightAndAMatteOneNone) {
  const Still s = StillBall("Glossy");
  const int glossy = Capture().Count(s.centre, s.radius, Whiteish);
  s.ball->GetComponent<engine::MeshRenderer>()->material = "Matte";
  const int matte = Capture().Count(s.centre, s.radius, Whiteish);
  EXPECT_GE(glossy, 6) << "a bright spot on the blue";
  EXPECT_EQ(matte, 0) << "the same blue, matte, has none";
}

TEST_F(BallWindow, ARareBallGlowsAroundItsEdge) {
  const Still s = StillBall("Common");
  const Frame common = Capture();
  s.ball->GetComponent<engine::MeshRenderer>()->material = "Rare";  // the same blue, rare
  const Frame rare = Capture();
  // Beside the ball, where the common one leaves the ground as it was: lit up.
  auto brighter = [&](float within) {
    return rare.Count(s.centre, within, [&](const std::uint8_t* p) {
      const std::uint8_t* q = &common.rgba[static_cast<std::size_t>(p - rare.rgba.data())];
      return p[0] + p[1] + p[2] > q[0] + q[1] + q[2] + 60;
    });
  };
  EXPECT_GT(brighter(s.radius * 1.8f) - brighter(s.radius * 1.1f), 60) << "a ring of its own light around it";
}

TEST_F(BallWindow, TheBallsPanelsTurnAsItRolls) {
  engine::GameObject* ball = AddBall("Halves", {-1, 0.5f, 2}, {0.78f, 0.16f, 0.16f, 1});
  StepWindowFrames(window, 2);
  // The yellow half's pixels in the upper half of the ball as the camera sees it.
  auto yellowOnTop = [&](const Frame& f) {
    const engine::Vector3 at = ball->transform().position();
    const engine::Vector2 c = Screen(at);
    const float r = ScreenRadius(at, 0.25f);
    return f.Count({c.x, c.y + r / 2}, r / 2,
                   [](const std::uint8_t* p) { return p[0] > 150 && p[1] > 130 && p[2] < 90; });
  };
  const int before = yellowOnTop(Capture());
  EXPECT_GT(before, 40) << "at rest the yellow half is on top";
  // Sideways 0.8 m: 3.2 radians, half a turn, for a ball of radius 0.25.
  Fly(ball, {0.04f, 0, 0}, 20);
  const int after = yellowOnTop(Capture());
  EXPECT_LT(after, before / 3) << "rolled over: the red half is on top now";
}

TEST_F(BallWindow, ATrailOfTheBallsColourRunsBehindIt) {
  const engine::Color magenta{1, 0.1f, 0.8f, 1};
  engine::GameObject* ball = AddBall("Matte", {-1.5f, 0.5f, 2}, magenta);
  StepWindowFrames(window, 2);
  Fly(ball, {0.1f, 0, 0}, 18);  // 6 m/s to the right
  const Frame f = Capture();
  const engine::Vector3 at = ball->transform().position();
  auto trail = [](const std::uint8_t* p) { return p[0] > 150 && p[2] > 110 && p[1] < 110; };
  const float r = ScreenRadius(at, 0.25f);
  const int behind = f.Count(Screen({at.x - 0.8f, at.y, at.z}), r * 1.5f, trail);
  const int ahead = f.Count(Screen({at.x + 0.8f, at.y, at.z}), r * 1.5f, trail);
  EXPECT_GT(behind, 30) << "the wake where the ball has been";
  EXPECT_EQ(ahead, 0) << "and none where it is going";
}

TEST_F(BallWindow, ABounceOffSomethingPuffsWhereTheBallTurned) {
  engine::GameObject* ball = AddBall("Matte", {0, 0.5f, 0.4f}, {0.16f, 0.28f, 0.78f, 1});
  StepWindowFrames(window, 2);
  Fly(ball, {0, 0, 0.2f}, 8);  // 12 m/s into the wall at z = 2
  const engine::Vector3 turn = ball->transform().position();
  auto dust = [](const std::uint8_t* p) {
    return p[0] > 150 && p[1] > 150 && p[2] > 150 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 50;
  };
  const engine::Vector2 c = Screen(turn);
  const float r = ScreenRadius(turn, 0.25f);
  EXPECT_EQ(Capture().Count(c, r * 3, dust), 0) << "nothing before the bounce";
  Fly(ball, {0.03f, 0, -0.12f}, 4);
  EXPECT_GT(Capture().Count(c, r * 3, dust), 15) << "a puff where it struck";
  Fly(ball, {0.03f, 0, -0.12f}, 60);
  EXPECT_EQ(Capture().Count(c, r * 3, dust), 0) << "gone a second later";
}

TEST_F(BallWindow, TheNetRipplesWhenTheGoalsEffectAppears) {
  engine::GameObject* net = world.CreateObject("Goal");
  net->transform().SetPosition({0, 1, 4});
  net->transform().SetLocalScale({3.7f, 1.9f, 0.1f});
  net->AddComponent<engine::MeshRenderer>()->material = "Net";
  engine::GameObject* effect = world.CreateObject("GoalEffectLeft", &net->transform());
  effect->transform().SetLocalPosition({0, 0.9f, -1});
  effect->transform().SetLocalScale({0.1f, 0.2f, 1});
  auto* confetti = effect->AddComponent<engine::MeshRenderer>();
  confetti->mesh = engine::MeshKind::Sphere;
  confetti->material = "Confetti";
  effect->SetActive(false);
  // The ball that went in, low in the middle of the net (drawn nowhere, so it hides nothing).
  engine::GameObject* ball = AddBall("Matte", {0, 0.5f, 3.9f}, {0.16f, 0.28f, 0.78f, 1});
  ball->GetComponent<engine::MeshRenderer>()->visible = false;
  StepWindowFrames(window, 3);
  // The lower half of the net, well under where the confetti flies.
  const engine::Vector2 low = Screen({0, 0.55f, 3.95f});
  const float half = ScreenRadius({0, 0.55f, 3.95f}, 0.45f);
  const Frame still = Capture();
  auto changed = [&](const Frame& f) {
    return f.Count(low, half, [&](const std::uint8_t* p) {
      const std::size_t i = static_cast<std::size_t>(p - f.rgba.data());
      const std::uint8_t* q = &still.rgba[i];
      return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 18;
    });
  };
  EXPECT_EQ(changed(Capture()), 0) << "a still net draws the same";
  effect->SetActive(true);
  StepWindowFrames(window, 12);
  EXPECT_GT(changed(Capture()), 150) << "rings running across the net";
}

}  // namespace
