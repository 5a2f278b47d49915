// What the advertising and push kits put over the game in the window: the layout on its own, and
// the real game with a rewarded advertisement and the permission dialog drawn and tapped.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "driver/HeadlessDriver.h"
#include "content/ApplicationObjects.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "frontend/Frontend.h"
#include "frontend/ServiceOverlay.h"
#include "kits/AdKit.h"
#include "system/Log.h"
#include "kits/PushKit.h"
#include "kits/ServiceKits.h"
#include "support/TempDir.h"
#include "services/VandrelAdsManager.h"

using frontend::OverlayAction;
using frontend::ServiceOverlay;

namespace {

// A kit with one advertisement of `format` on screen `elapsed` seconds.
void ShowFor(engine::AdKit& kit, bool rewarded, double elapsed) {
  // Pump takes the running clock, not a step: the load finishes by 1, the show starts there, and
  // the last call at 1 + elapsed leaves the advertisement exactly `elapsed` seconds old. Showing
  // before the pump at 1 would ask for an advertisement that has not loaded.
  kit.InitializeSdk();
  kit.Pump(0);
  if (rewarded)
    kit.LoadRewardedAd("r");
  else
    kit.LoadInterstitial("i");
  kit.Pump(1);
  if (rewarded)
    kit.ShowRewardedAd("r");
  else
    kit.ShowInterstitial("i");
  kit.Pump(1 + elapsed);
}

// Matches an item's whole text, so "5" is not found inside a longer label; where the item sits is
// not checked.
bool HasText(const ServiceOverlay& o, const std::string& text) {
  for (const auto& item : o.items())
    if (item.text == text) return true;
  return false;
}

}  // namespace

TEST(ServiceOverlayLayout, AnAdvertisementCoversTheScreenWithItsCountdownAndCloseButton) {
  struct Case {
    bool rewarded;
    double elapsed;
    const char* countdown;
    bool closable;
  };
  // The countdown is rounded up: a rewarded one of 5 seconds has 1.5 left at 3.5 and reads "2", an
  // interstitial of 3 has 2.5 left at 0.5 and reads "3". The rewarded one can be closed from the
  // start, the interstitial only at some point between 0.5 and 1.5 seconds.
  for (const Case c : {Case{true, 0.2, "5", true}, Case{true, 3.5, "2", true}, Case{false, 0.5, "3", false},
                       Case{false, 1.5, "2", true}}) {
    engine::AdKit ads;
    engine::PushKit push{std::filesystem::path()};
    ShowFor(ads, c.rewarded, c.elapsed);
    ServiceOverlay o;
    o.Build(ads, push, 540, 960);
    EXPECT_TRUE(o.modal());
    EXPECT_TRUE(HasText(o, "ADVERTISEMENT"));
    EXPECT_TRUE(HasText(o, c.countdown)) << c.rewarded << " " << c.elapsed;
    // The close button sits in the top right corner (y counts up).
    EXPECT_EQ(o.HitTest({485, 905}), c.closable ? OverlayAction::CloseAd : OverlayAction::None) << c.elapsed;
    EXPECT_EQ(o.HitTest({270, 480}), OverlayAction::None) << "the card takes no action";
  }
}

TEST(ServiceOverlayLayout, TheBannerIsAStripAtTheBottomCentreThatLeavesTheGameItsTaps) {
  engine::AdKit ads;
  engine::PushKit push{std::filesystem::path()};
  ads.CreateBanner("b", engine::BannerPosition::BottomCenter);
  ServiceOverlay o;
  o.Build(ads, push, 540, 960);
  EXPECT_TRUE(o.items().empty()) << "created but not shown";
  ads.ShowBanner("b");
  // Built again because the banner's state in the kit has changed since the first layout.
  o.Build(ads, push, 540, 960);
  EXPECT_FALSE(o.modal());
  EXPECT_TRUE(o.OnBanner({270, 10}));
  EXPECT_FALSE(o.OnBanner({270, 200}));
  EXPECT_FALSE(o.OnBanner({1, 10})) << "centred, not the full width";
}

TEST(ServiceOverlayLayout, ThePermissionDialogAnswersAndItsCardShieldsWhatIsBeneath) {
  engine::AdKit ads;
  // At 0.5 seconds a rewarded advertisement already offers its close button, so the None expected
  // at that corner below can only come from the dialog lying over it.
  ShowFor(ads, true, 0.5);  // an advertisement under the dialog
  engine::PushKit push{std::filesystem::path()};
  push.StartInit("0d30c6a1-7fba-44fd-bc78-4ed971d4bd57");
  push.EndInit();  // the automatic prompt
  ServiceOverlay o;
  o.Build(ads, push, 540, 960);
  // The two buttons are probed 102 pixels either side of the centre line at 270.
  EXPECT_EQ(o.HitTest({372, 385}), OverlayAction::AllowPush);
  EXPECT_EQ(o.HitTest({168, 385}), OverlayAction::DenyPush);
  EXPECT_EQ(o.HitTest({485, 905}), OverlayAction::None) << "the dim backdrop covers the advertisement's close button";
  EXPECT_TRUE(ServiceOverlay::Apply(OverlayAction::DenyPush, ads, push));
  // An optional holding false is a remembered refusal, while an empty one would mean no answer
  // yet; the comparison tells them apart.
  EXPECT_EQ(push.RememberedAnswer(), std::optional<bool>(false));
  EXPECT_FALSE(ServiceOverlay::Apply(OverlayAction::AllowPush, ads, push)) << "answered once";
}

namespace {

struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<int, 3> At(int x, int y) const {  // y counts up from the bottom
    // The rows are stored top first with four bytes a pixel, hence the flip. In a 540 x 960
    // picture At(100, 480) reads row 479, byte (479 * 540 + 100) * 4 = 1035040. There is no bounds
    // check, so x and y must lie inside the picture; alpha is dropped.
    const std::size_t i =
        (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// Only queues the press and the release; the caller must run frames afterwards for the window to
// act on them.
void Click(int x, int y) {  // window coordinates, y down
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

driver::DriverOptions LevelOptions(const std::filesystem::path& data) {
  driver::DriverOptions options;
  options.dataDir = data;
  options.level = 1;
  options.startLevel = content::PlayLevel;
  options.registerScenes = content::RegisterScenes;
  options.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
  return options;
}

// Screenshots go to $BENDSHOT_SCREENSHOT_DIR when it is set, so a person can look at them.
void Keep(const frontend::Frontend& window, const std::string& name) {
  // A variable that is set but empty counts as unset, otherwise the picture would land in the
  // working directory.
  if (const char* dir = std::getenv("BENDSHOT_SCREENSHOT_DIR"); dir && *dir)
    window.SaveScreenshot((std::filesystem::path(dir) / name).string());
}

// At namespace scope because the handler is given as a template argument and cannot carry state of
// its own; the test zeroes it before use.
int RewardsRun = 0;
void CountReward() { ++RewardsRun; }

}  // namespace

TEST(ServiceOverlayWindow, ARewardedAdvertisementOverALevelShowsItsCountdownAndClosesWithoutAReward) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  testing_support::TempDir tmp;
  std::filesystem::create_directories(tmp / "data");
  // The answer has to be on disk before Prepare, or the permission dialog would cover the
  // advertisement and take the click meant for its close button.
  std::ofstream(tmp / "data" / "push-permission.json") << "{\"allowed\":true}\n";
  driver::HeadlessDriver game(LevelOptions(tmp / "data"));
  ASSERT_EQ(game.Prepare(), driver::kExitOk);
  frontend::Frontend window;
  frontend::WindowOptions o;
  o.vsync = false;
  ASSERT_TRUE(window.Open(o, game.world()));
  for (int i = 0; i < 90; ++i) ASSERT_TRUE(window.RunFrame());  // initialised and loaded
  ASSERT_NE(VandrelAdsManager::instance, nullptr);
  ASSERT_TRUE(VandrelAdsManager::instance->IsRewardedAdReady());
  RewardsRun = 0;
  VandrelAdsManager::instance->OnUserEarnedReward.Add<&CountReward>();
  VandrelAdsManager::instance->ShowRewardedAd();
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(window.RunFrame());
  // The request comes first: it is the frame run after it that fills the captured pixels.
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  Keep(window, "rewarded-over-level.png");
  const Shot shot{window.capturedWidth(), window.capturedHeight(), window.captured()};
  // The points sampled below are absolute pixels and hold only at this width.
  ASSERT_EQ(shot.width, 540);

  // The card in the middle is near white; the countdown ring is the accent blue; the level
  // shows faintly around the card.
  const auto card = shot.At(100, 480);
  EXPECT_GT(card[0], 230);
  EXPECT_GT(card[2], 230);
  const auto ring = shot.At(270 - 45, 444);
  EXPECT_GT(ring[2], ring[0] + 80) << "blue ring at the countdown";
  // Samples a band above the card and left of the close button. Each pixel must average under 120
  // a channel, and more than 20 different colours rule out a plain flat cover.
  std::set<int> behind;
  for (int y = 720; y < 880; y += 3)
    for (int x = 0; x < 400; x += 3) {
      const auto p = shot.At(x, y);
      EXPECT_LT(p[0] + p[1] + p[2], 3 * 120) << "the game is dimmed at " << x << "," << y;
      // Packs the three channels into one number so the set counts whole colours: 18, 32, 48
      // becomes 0x122030.
      behind.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
  EXPECT_GT(behind.size(), 20u) << "the level is still there behind the cover";

  // The close button in the corner ends it: no reward, the next one loads.
  Click(540 - 55, 55);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(window.RunFrame());
  EXPECT_FALSE(engine::ServiceKits::Current().adKit().IsShowing());
  // The reward count is read after these frames, so a reward paid late would fail the test too.
  for (int i = 0; i < 70; ++i) ASSERT_TRUE(window.RunFrame());
  EXPECT_EQ(RewardsRun, 0);
  EXPECT_TRUE(VandrelAdsManager::instance->IsRewardedAdReady());
  VandrelAdsManager::instance->OnUserEarnedReward.Remove<&CountReward>();
}

TEST(ServiceOverlayWindow, TheFirstStartAsksForNotificationsAndAllowIsRemembered) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  testing_support::TempDir tmp;
  engine::Log::SetCapture(true);
  // Drops lines captured by earlier tests, which could otherwise satisfy the search for the logged
  // answer.
  engine::Log::ClearCapture();
  {
    // The window is declared after the game, so it is destroyed first, while the world it was
    // opened on still exists. Both are gone before the log and the saved file are checked.
    driver::HeadlessDriver game(LevelOptions(tmp / "data"));
    ASSERT_EQ(game.Prepare(), driver::kExitOk);
    frontend::Frontend window;
    frontend::WindowOptions o;
    o.vsync = false;
    ASSERT_TRUE(window.Open(o, game.world()));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(window.RunFrame());
    ASSERT_TRUE(engine::ServiceKits::Current().pushKit().PromptPending());
    window.RequestCapture();
    ASSERT_TRUE(window.RunFrame());
    Keep(window, "push-permission.png");
    // The Allow button of the layout test at (372, 385), turned into window coordinates where y
    // runs down: 960 - 385 = 575.
    Click(372, 960 - 385);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(window.RunFrame());
    EXPECT_FALSE(engine::ServiceKits::Current().pushKit().PromptPending());
  }
  bool logged = false;
  for (const auto& line : engine::Log::Captured()) logged |= line.text == "Push notifications allowed: True";
  EXPECT_TRUE(logged);
  // The same file the advertisement test writes beforehand to keep the dialog away.
  EXPECT_TRUE(std::filesystem::exists(tmp / "data" / "push-permission.json"));
  engine::Log::ClearCapture();
}
