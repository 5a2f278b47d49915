// The start-up screens drawn in the window: the splash, the main menu, its settings panel and
// its shop, each checked for its widgets' colours where the layout puts them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "HeadlessDriver.h"
#include "content/ApplicationObjects.h"
#include "content/Scenes.h"
#include "frontend/Frontend.h"
#include "frontend/UiLayout.h"
#include "platform/Button.h"
#include "platform/TempDir.h"

namespace {

struct Rgb {
  float r, g, b;
};

class MenuWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (Xvfb is started by the window tests' environment)";
    driver::DriverOptions options;
    options.dataDir = tmp / "data";
    // Answered on an earlier start, so the first-start permission dialog does not cover the menu.
    std::filesystem::create_directories(tmp / "data");
    std::ofstream(tmp / "data" / "push-permission.json") << "{\"allowed\":true}\n";
    options.registerScenes = content::RegisterScenes;
    options.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
    game = std::make_unique<driver::HeadlessDriver>(std::move(options));
    ASSERT_EQ(game->Prepare(), driver::kExitOk);
    frontend::WindowOptions o;
    o.vsync = false;
    ASSERT_TRUE(window.Open(o, game->world()));
  }

  engine::World& world() { return game->world(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(window.RunFrame());
  }
  void Shoot() {
    window.RequestCapture();
    ASSERT_TRUE(window.RunFrame());
    ASSERT_EQ(window.capturedWidth(), 540);
    layout.Build(world(), window.capturedWidth(), window.capturedHeight());
  }
  void Press(const char* name) {
    engine::GameObject* o = world().Find(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_TRUE(o->GetComponent<engine::Button>()->Press());
    Frames(2);
  }
  // The pixel at a fraction (fx, fy) of the named widget's rect, 0..1 from its bottom-left.
  Rgb At(const char* name, float fx, float fy) {
    for (const frontend::UiWidget& w : layout.widgets())
      if (w.object->name() == name) {
        const int x = static_cast<int>(w.hitRect.x + w.hitRect.width * fx);
        const int y = static_cast<int>(w.hitRect.y + w.hitRect.height * fy);
        const int row = window.capturedHeight() - 1 - y;
        const auto* p = &window.captured()[(static_cast<std::size_t>(row) * 540u + static_cast<std::size_t>(x)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
      }
    ADD_FAILURE() << name << " is not drawn";
    return {-1, -1, -1};
  }
  // Close to `want` allowing for the sprites' light shading.
  void ExpectColour(const char* name, float fx, float fy, Rgb want, const char* what) {
    const Rgb got = At(name, fx, fy);
    const float d = std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b);
    EXPECT_LT(d, 0.3f) << name << " (" << what << "): got " << got.r << "," << got.g << "," << got.b;
  }
  // Some pixel of the widget's rect is close to `want` (a label's glyphs).
  void ExpectSomewhere(const char* name, Rgb want, const char* what) {
    float best = 9;
    for (float fy = 0.1f; fy < 0.95f; fy += 0.05f)
      for (float fx = 0.02f; fx < 0.98f; fx += 0.01f) {
        const Rgb got = At(name, fx, fy);
        best = std::min(best, std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b));
      }
    EXPECT_LT(best, 0.15f) << name << " (" << what << ")";
  }
  bool RunUntilScene(const std::string& scene) {
    for (int i = 0; i < 600; ++i) {
      if (world().activeSceneName() == scene) return true;
      if (!window.RunFrame()) return false;
    }
    return false;
  }

  testing_support::TempDir tmp;
  std::unique_ptr<driver::HeadlessDriver> game;
  frontend::Frontend window;
  frontend::UiLayout layout;
};

}  // namespace

TEST_F(MenuWindow, TheSplashShowsTheLogoOnItsPanel) {
  Frames(20);  // the logo is fully faded in after a tenth of a second
  Shoot();
  ExpectColour("LogoPanel", 0.1f, 0.9f, {0.02f, 0.03f, 0.08f}, "the splash's dark panel");
  ExpectColour("Logo", 0.5f, 0.5f, {1, 1, 1}, "the white logo");
}

TEST_F(MenuWindow, TheMenuItsSettingsAndItsShopAreDrawnFromTheLayout) {
  ASSERT_TRUE(RunUntilScene("Main"));
  Frames(5);
  Shoot();
  ExpectColour("ButtonStartTheGame", 0.08f, 0.5f, {0.3f, 0.8f, 0.35f}, "the green play button");
  ExpectColour("ButtonAddReward", 0.08f, 0.5f, {0.98f, 0.76f, 0.18f}, "the gold bonus button");
  ExpectColour("ButtonOpenShop", 0.08f, 0.5f, {0.25f, 0.55f, 0.95f}, "the blue shop button");
  ExpectColour("GoldIcon", 0.5f, 0.2f, {0.98f, 0.72f, 0.2f}, "the coin");
  ExpectSomewhere("MoneyText", {1, 1, 1}, "the gold figure in white");
  ExpectSomewhere("CurrentLevelText", {1, 1, 1}, "the level text in white");

  Press("ButtonOpenSettings");
  Shoot();
  ExpectColour("SettingsPanelBox", 0.05f, 0.5f, {0.16f, 0.2f, 0.38f}, "the dialog box");
  ExpectColour("SoundButtonImage", 0.3f, 0.5f, {0.3f, 0.8f, 0.35f}, "the switch is on (green)");
  Press("SoundButtonImage");
  Shoot();
  ExpectColour("SoundButtonImage", 0.7f, 0.5f, {0.55f, 0.57f, 0.62f}, "the switch is off (grey)");
  Press("SoundButtonImage");
  // The dialog covers the menu's own widgets: its BACK is drawn, and tapped, over the reward track.
  Shoot();
  ExpectColour("ButtonBackToMain", 0.9f, 0.5f, {0.25f, 0.55f, 0.95f}, "the blue back button, not the track");
  for (const frontend::UiWidget& w : layout.widgets())
    if (w.object->name() == "ButtonBackToMain") {
      const engine::Vector2 right{w.hitRect.x + w.hitRect.width * 0.9f, w.hitRect.y + w.hitRect.height * 0.5f};
      EXPECT_EQ(layout.HitTest(right), w.button) << "a tap on BACK goes to BACK";
    }

  Press("ButtonBackToMain");
  Press("ButtonOpenShop");
  Shoot();
  ExpectColour("SkinButtonsArray0", 0.1f, 0.5f, {1.0f, 0.6f, 0.15f}, "an owned slot is orange");
  ExpectColour("SkinButtonsArray1", 0.1f, 0.5f, {0.3f, 0.34f, 0.46f}, "a slot still to win is slate");
  ExpectColour("ButtonBuySkin", 0.05f, 0.5f, {0.98f, 0.76f, 0.18f}, "the buy button");

  // The highlight is seen hopping: some slot other than the selection carries it mid-draw.
  Press("ButtonBuySkin");
  Frames(20);
  Shoot();
  int lit = 0;
  for (int i = 1; i < 9; ++i) {
    const std::string name = "SkinHighlight" + std::to_string(i);
    for (const frontend::UiWidget& w : layout.widgets())
      if (w.object->name() == name) ++lit;
  }
  EXPECT_EQ(lit, 1) << "one slot besides the selection is lit";
}
