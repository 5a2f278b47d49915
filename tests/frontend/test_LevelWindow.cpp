// The real game's level screens drawn in the window: what a player sees on level 0 (alone) and
// level 1 (with the opponent).

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "PushMouse.h"
#include "driver/HeadlessDriver.h"
#include "content/ApplicationObjects.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "frontend/Frontend.h"
#include "frontend/MaterialTable.h"
#include "level/BallManger.h"
#include "level/LevelEvents.h"
#include "engine/Camera.h"
#include "engine/MeshRenderer.h"
#include "system/Resources.h"
#include "support/TempDir.h"

namespace {

struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint8_t At(int x, int y, int k) const {  // y counts up from the bottom, as touches do
    const int row = height - 1 - y;
    return rgba[(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 +
                static_cast<std::size_t>(k)];
  }
};

// The player answered the notification question on an earlier start, so no system dialog covers
// the level.
void PushAnsweredBefore(const std::filesystem::path& dataDir) {
  std::filesystem::create_directories(dataDir);
  std::ofstream(dataDir / "push-permission.json") << "{\"allowed\":true}\n";
}

class LevelWindow : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (Xvfb is started by the window tests' environment)";
  }
};

}  // namespace

TEST_P(LevelWindow, ShowsTheBoardTheBallsAndTheLabels) {
  const int level = GetParam();
  testing_support::TempDir tmp;
  driver::DriverOptions options;
  options.dataDir = tmp / "data";
  PushAnsweredBefore(tmp / "data");
  options.level = level;
  options.startLevel = content::PlayLevel;
  options.registerScenes = content::RegisterScenes;
  options.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
  driver::HeadlessDriver game(std::move(options));  // the fixed clock: the same frames every run
  ASSERT_EQ(game.Prepare(), driver::kExitOk);
  engine::World& world = game.world();

  frontend::Frontend window;
  frontend::WindowOptions o;
  o.vsync = false;
  ASSERT_TRUE(window.Open(o, world));
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(window.RunFrame());
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  const Shot shot{window.capturedWidth(), window.capturedHeight(), window.captured()};
  ASSERT_EQ(shot.width, 540);
  ASSERT_EQ(shot.height, 960);

  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < shot.rgba.size(); i += 4)
    colours.insert((shot.rgba[i] << 16) | (shot.rgba[i + 1] << 8) | shot.rgba[i + 2]);
  EXPECT_GT(colours.size(), 500u) << "a lit board, balls, characters, sky and labels";

  // Each ball shows its material's colour around where the camera projects it.
  frontend::MaterialTable materials;
  materials.Load(engine::Resources::AssetsDir() / "materials.json");
  const engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  int ballsSeen = 0;
  for (BallManger* ball : world.FindObjectsOfType<BallManger>()) {
    const auto* mesh = ball->gameObject().GetComponentInChildren<engine::MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    const engine::Color want = materials.Get(mesh->material).color;
    const engine::Vector3 s = camera->WorldToScreenPoint(ball->transform().position());
    ASSERT_GT(s.z, 0) << "the ball is in front of the camera";
    float best = 1e9f;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx) {
        const int x = static_cast<int>(s.x) + dx, y = static_cast<int>(s.y) + dy;
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
        // Lighting scales the colour; compare the hue by normalising both.
        const float r = shot.At(x, y, 0), g = shot.At(x, y, 1), b = shot.At(x, y, 2);
        const float sum = r + g + b + 1;
        const float wsum = want.r + want.g + want.b + 1e-3f;
        const float d =
            std::abs(r / sum - want.r / wsum) + std::abs(g / sum - want.g / wsum) + std::abs(b / sum - want.b / wsum);
        best = std::min(best, d);
      }
    EXPECT_LT(best, 0.12f) << "ball " << ball->gameObject().name() << " (" << mesh->material << ") near " << s.x << ","
                           << s.y;
    ++ballsSeen;
  }
  EXPECT_EQ(ballsSeen, level == 0 ? 1 : 2) << "level 0 is played alone";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWindow, ::testing::Values(0, 1));

using frontend_test::PushMouse;

TEST(LevelWindowPlay, ASidewaysMouseDragBendsTheShot) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  testing_support::TempDir tmp;
  driver::DriverOptions options;
  options.dataDir = tmp / "data";
  PushAnsweredBefore(tmp / "data");
  options.level = 0;
  options.startLevel = content::PlayLevel;
  options.registerScenes = content::RegisterScenes;
  options.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
  driver::HeadlessDriver game(std::move(options));
  ASSERT_EQ(game.Prepare(), driver::kExitOk);
  frontend::Frontend window;
  frontend::WindowOptions o;
  o.vsync = false;
  ASSERT_TRUE(window.Open(o, game.world()));
  std::vector<LevelEvents::Shot> shots;
  const auto token = LevelEvents::OnShot().Add([&](const LevelEvents::Shot& s) { shots.push_back(s); });
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(window.RunFrame());  // placed and ready

  // Press in the middle, move a tenth of the window to the right over a few frames, release.
  PushMouse(SDL_MOUSEBUTTONDOWN, 270, 600);
  ASSERT_TRUE(window.RunFrame());
  for (int step = 1; step <= 6; ++step) {
    PushMouse(SDL_MOUSEMOTION, 270 + step * 9, 600);
    ASSERT_TRUE(window.RunFrame());
  }
  PushMouse(SDL_MOUSEBUTTONUP, 324, 600);
  for (int i = 0; i < 60 && shots.empty(); ++i) ASSERT_TRUE(window.RunFrame());
  LevelEvents::OnShot().Remove(token);

  ASSERT_EQ(shots.size(), 1u) << "the release shoots once";
  const auto& p = shots[0].points;
  // 54 pixels of 540 is 0.29 drag units: inside the inner zone, so the middle points move with
  // the finger (towards +x) and the last stays on the straight line.
  EXPECT_GT(p[1].x - p[0].x, 1.0f);
  EXPECT_GT(p[2].x - p[0].x, 1.0f);
  EXPECT_LT(std::abs(p[3].x - p[0].x), std::abs(p[1].x - p[0].x));
}
