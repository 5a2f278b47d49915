// The offers after a won level drawn in the window: the key offer, the surprise box at 80 %, the
// unlock offer and the chest with one open slot, each checked for its widgets' colours where the
// layout puts them. BENDSHOT_SCREENSHOT_DIR keeps the pictures for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "driver/HeadlessDriver.h"
#include "content/ApplicationObjects.h"
#include "content/PlayLevel.h"
#include "content/Scenes.h"
#include "frontend/Frontend.h"
#include "frontend/PngWriter.h"
#include "frontend/UiLayout.h"
#include "level/GameManger.h"
#include "level/SurpiseBoxUI.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Text.h"
#include "system/PrefsStore.h"
#include "kits/PushKit.h"
#include "kits/ServiceKits.h"
#include "kits/AdKit.h"
#include "support/TempDir.h"
#include "rewards/BestRewardUIScript.h"
#include "support/WindowFrames.h"

namespace {

using testing_support::StepWindowFrames;

struct Rgb {
  float r, g, b;
};

float Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class OfferWindow : public ::testing::Test {
 protected:
  // Level `level` with `balloons` stored, won at once; the window shows what follows.
  void Start(int level, int balloons) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (Xvfb is started by the window tests' environment)";
    driver::DriverOptions options;
    options.dataDir = tmp / "data";
    options.level = level;
    options.startLevel = content::PlayLevel;
    options.registerScenes = content::RegisterScenes;
    options.createApplication = [](engine::World& world) { content::CreateApplicationObjects(world); };
    game = std::make_unique<driver::HeadlessDriver>(std::move(options));
    ASSERT_EQ(game->Prepare(), driver::kExitOk);
    engine::ServiceKits::Current().adKit().SetFillProbability(1);
    if (balloons > 0) engine::PrefsStore::Current().SetInt("CountBalloon", balloons);
    frontend::WindowOptions o;
    o.vsync = false;
    ASSERT_TRUE(window.Open(o, game->world()));
    StepWindowFrames(window, 72);  // the advertisements load
    // The first start asks for notifications over everything; a player answers it first.
    if (engine::ServiceKits::Current().pushKit().PromptPending()) engine::ServiceKits::Current().pushKit().Answer(true);
    GameManger& g = *GameManger::instance;
    for (int k = 0; k < g.levelLength; ++k) {
      g.PlayerWin();
      StepWindowFrames(window, 63);
    }
    ASSERT_TRUE(g.GameEnd);
  }

  engine::World& world() { return game->world(); }
  bool Shown(const char* name) { return world().Find(name) != nullptr; }
  void Press(const char* name) {
    engine::GameObject* o = world().Find(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_TRUE(o->GetComponent<engine::Button>()->Press()) << name;
    StepWindowFrames(window, 2);
  }
  void WatchAd() {
    StepWindowFrames(window, 2);
    ASSERT_TRUE(engine::ServiceKits::Current().adKit().Finish());
    StepWindowFrames(window, 3);
  }
  void Shoot(const char* file) {
    testing_support::StepWindowUntilStill(window);
    window.RequestCapture();
    ASSERT_TRUE(window.RunFrame());
    ASSERT_EQ(window.capturedWidth(), 540);
    layout.Build(world(), window.capturedWidth(), window.capturedHeight());
    if (const char* dir = std::getenv("BENDSHOT_SCREENSHOT_DIR"))
      frontend::PngWriter::Write(std::filesystem::path(dir) / file, window.capturedWidth(), window.capturedHeight(),
                                 window.captured());
  }
  const frontend::UiWidget* Drawn(const std::string& name) {
    const frontend::UiWidget* found = nullptr;
    for (const frontend::UiWidget& w : layout.widgets())
      if (w.object->name() == name) found = &w;  // the topmost of that name
    return found;
  }
  // The pixel at a fraction (fx, fy) of the named widget's rect, 0..1 from its bottom-left.
  Rgb At(const std::string& name, float fx, float fy) {
    const frontend::UiWidget* w = Drawn(name);
    if (!w) {
      ADD_FAILURE() << name << " is not drawn";
      return {-1, -1, -1};
    }
    const int x = std::clamp(static_cast<int>(w->hitRect.x + w->hitRect.width * fx), 0, 539);
    const int y = std::clamp(static_cast<int>(w->hitRect.y + w->hitRect.height * fy), 0, window.capturedHeight() - 1);
    const int row = window.capturedHeight() - 1 - y;
    const auto* p = &window.captured()[(static_cast<std::size_t>(row) * 540u + static_cast<std::size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  }
  void ExpectColour(const std::string& name, float fx, float fy, Rgb want, const char* what) {
    const Rgb got = At(name, fx, fy);
    EXPECT_LT(Distance(got, want), 0.3f) << name << " (" << what << "): got " << got.r << "," << got.g << "," << got.b;
  }
  // Some pixel of the widget's rect is close to `want` (a label's glyphs, a picture's face).
  // `reach` widens the search above and below by that many rect heights: a label's rect holds
  // one line, and a two-line message spills over it.
  void ExpectSomewhere(const std::string& name, Rgb want, const char* what, float within = 0.15f, float reach = 0) {
    float best = 9;
    for (float fy = 0.05f - reach; fy < 0.96f + reach; fy += 0.03f)
      for (float fx = 0.02f; fx < 0.98f; fx += 0.01f) best = std::min(best, Distance(At(name, fx, fy), want));
    EXPECT_LT(best, within) << name << " (" << what << ")";
  }
  // The widget lies inside the window, as the 1080 x 1920 layout places it.
  void ExpectOnScreen(const std::string& name) {
    const frontend::UiWidget* w = Drawn(name);
    ASSERT_NE(w, nullptr) << name << " is not drawn";
    EXPECT_GE(w->hitRect.x, 0) << name;
    EXPECT_GE(w->hitRect.y, 0) << name;
    EXPECT_LE(w->hitRect.x + w->hitRect.width, 540.5f) << name;
    EXPECT_LE(w->hitRect.y + w->hitRect.height, 960.5f) << name;
  }

  testing_support::TempDir tmp;
  std::unique_ptr<driver::HeadlessDriver> game;
  frontend::Frontend window;
  frontend::UiLayout layout;
};

const Rgb kCard{0.98f, 0.96f, 0.9f};
const Rgb kInk{0.12f, 0.14f, 0.24f};
const Rgb kWhite{1, 1, 1};
const Rgb kSliderGold{0.98f, 0.76f, 0.18f};
const Rgb kSliderBack{0.1f, 0.12f, 0.2f};

}  // namespace

TEST_F(OfferWindow, TheKeyOfferAndTheSurpriseBoxAtEightyPercent) {
  Start(2, 0);  // level 3, no key picked up
  ASSERT_TRUE(Shown("CollectMissedUI"));
  Shoot("offer_key.png");
  ExpectColour("CollectMissedCard", 0.06f, 0.5f, kCard, "the light card");
  ExpectSomewhere("CollectMissedTextMessge", kInk, "the message in dark ink");
  ExpectSomewhere("CollectMissedBalloon", {0.9f, 0.25f, 0.3f}, "a red balloon", 0.35f);
  for (const char* b : {"CollectMissedButtonOk", "CollectMissedButtonCancle"}) {
    ExpectOnScreen(b);
    ExpectSomewhere(b, kInk, "a caption in the dark ink on the light face", 0.3f);
  }

  Press("CollectMissedButtonCancle");
  ASSERT_TRUE(Shown("SurpiseBoxUI"));
  StepWindowFrames(window, 80);  // the slider has filled
  ASSERT_EQ(world().Find("SurpiseBoxUI")->GetComponent<SurpiseBoxUI>()->percent(), 80);
  Shoot("offer_surprise_box.png");
  ExpectSomewhere("SurpiseBoxTitle", kWhite, "the white title");
  ExpectColour("SliderImage", 0.75f, 0.5f, kSliderGold, "filled at three quarters of its length");
  ExpectColour("SliderImage", 0.9f, 0.5f, kSliderBack, "empty past 80 %");
  ExpectSomewhere("SliderText", kWhite, "the percent figure");
  ExpectOnScreen("GetGiftButton");
}

// The scene is not shaded where an opaque card will cover it. The card drawn over a scene left
// unshaded there looks the same as over one shaded in full (the same card a hair translucent,
// which the window does not leave out), its rounded corners and edges included.
TEST_F(OfferWindow, TheSceneUnderAnOpaqueCardIsLeftOutWithoutAHole) {
  Start(2, 0);
  ASSERT_TRUE(Shown("CollectMissedUI"));
  Shoot("offer_key.png");
  const std::vector<std::uint8_t> leftOut = window.captured();
  const frontend::UiWidget* drawn = Drawn("CollectMissedCard");
  ASSERT_NE(drawn, nullptr);
  const engine::Rect card = drawn->hitRect;
  engine::Image* face = world().Find("CollectMissedCard")->GetComponent<engine::Image>();
  face->color.a = 0.9999f;
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  face->color.a = 1;
  int worst = 0;
  for (int y = static_cast<int>(card.y); y < static_cast<int>(card.y + card.height); ++y)
    for (int x = static_cast<int>(card.x); x < static_cast<int>(card.x + card.width); ++x)
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = ((static_cast<std::size_t>(window.capturedHeight() - 1 - y) * 540u) + x) * 4 + c;
        worst = std::max(worst, std::abs(static_cast<int>(leftOut[i]) - static_cast<int>(window.captured()[i])));
      }
  EXPECT_LE(worst, 2) << "the card over the scene left out differs from the card over the whole scene";
}

TEST_F(OfferWindow, TheUnlockOfferShowsTheItemAndTheChestItsOpenSlot) {
  Start(3, 3);  // level 4, a gift level, three balloons
  GameManger::instance->isCollectKey = true;
  StepWindowFrames(window, 2);
  if (Shown("CollectMissedUI")) Press("CollectMissedButtonCancle");
  int fullFrames = 0;  // the box reads "100 %" before the offer opens: the window wobbles it then
  for (int i = 0; i < 200 && !Shown("UnLuckUI"); ++i) {
    StepWindowFrames(window, 1);
    const engine::GameObject* percent = world().Find("SliderText");
    fullFrames += percent && percent->GetComponent<engine::Text>()->text == "100 %" ? 1 : 0;
  }
  ASSERT_TRUE(Shown("UnLuckUI"));
  EXPECT_GE(fullFrames, 25) << "time for the full box's wobble before the offer covers it";
  Shoot("offer_unlock.png");
  ExpectColour("UnLuckCard", 0.06f, 0.5f, kCard, "the light card");
  ExpectSomewhere("UnLuckTitle", kInk, "the title in dark ink");
  ExpectSomewhere("UnLuckTextMessge", kInk, "the message in dark ink", 0.15f, 1.5f);
  ExpectSomewhere("RewardImage", {1.0f, 0.84f, 0.68f}, "the character's face", 0.2f);
  ExpectOnScreen("RewardImage");
  ExpectOnScreen("UnLuckButtonExit");
  ExpectSomewhere("UnLuckButtonOk", kInk, "a caption in the dark ink on the light face", 0.3f);

  // Leave the offer: three balloons open the chest; one unlock, then the picture.
  Press("UnLuckButtonExit");
  ASSERT_TRUE(Shown("BestRewardUI"));
  Press("UnLockButton");
  StepWindowFrames(window, 95);  // the highlight ends and the slot opens
  BestRewardUIScript& chest = *GameManger::instance->bestRewardUI;
  int open = -1, count = 0;
  for (std::size_t k = 0; k < chest.rewardList.size(); ++k)
    if (chest.rewardList[k]->isOpen) {
      open = static_cast<int>(k);
      ++count;
    }
  ASSERT_EQ(count, 1);
  Shoot("offer_chest.png");
  ExpectSomewhere("BestRewardTitle", kWhite, "the white title");
  ExpectSomewhere("UnlockText", kWhite, "Unlock 2/3 in white");
  // Two balloons still hold an unlock (red), the spent one is pale.
  ExpectSomewhere("ChestBalloon1", {0.92f, 0.22f, 0.28f}, "a full balloon is red", 0.3f);
  ExpectSomewhere("ChestBalloon2", {0.92f, 0.22f, 0.28f}, "a full balloon is red", 0.3f);
  const Rgb spent = At("ChestBalloon3", 0.5f, 0.6f);
  EXPECT_LT(std::abs(spent.r - spent.b), 0.15f) << "the spent balloon is grey, not red";
  for (std::size_t k = 0; k < chest.rewardList.size(); ++k) {
    const std::string slot = "RewardSlot" + std::to_string(k + 1);
    ExpectOnScreen(slot);
    ExpectColour(slot, 0.06f, 0.5f, kCard, "the slot's light face");
    const BalloonReward& entry = *chest.rewardList[k]->balloonReward;
    if (static_cast<int>(k) != open) {
      ExpectColour(slot, 0.36f, 0.33f, {0.45f, 0.47f, 0.55f}, "the grey padlock beside its keyhole");
    } else if (entry.IsItem()) {
      ExpectSomewhere(slot, {1.0f, 0.84f, 0.68f}, "the item's own picture", 0.3f);
    } else {
      ExpectSomewhere(slot, {1.0f, 0.82f, 0.25f}, "the coin", 0.2f);
      ExpectSomewhere(slot, kInk, "the amount in dark ink", 0.2f);
    }
  }
  ExpectOnScreen("UnLockButton");
  ExpectSomewhere("GoldText", {0.98f, 0.76f, 0.18f}, "the balance in gold");
}
