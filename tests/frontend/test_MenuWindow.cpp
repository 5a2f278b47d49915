// The start-up screens drawn in the window: the splash, the main menu, its settings panel and
// its shop, each checked for its widgets' colours where the layout puts them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/ServerLink.h"
#include "driver/HeadlessDriver.h"
#include "app/EconomyScript.h"
#include "app/GameManager.h"
#include "app/InitializeDataScript.h"
#include "app/MinePlayer.h"
#include "content/ApplicationObjects.h"
#include "content/Scenes.h"
#include "frontend/Frontend.h"
#include "frontend/UiLayout.h"
#include "frontend/BallLooks.h"
#include "frontend/MaterialTable.h"
#include "app/Catalog.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "system/Resources.h"
#include "frontend/CharacterLook.h"
#include "menu/Store2UIScript.h"

#include <SDL.h>
#include <cstdio>
#include "support/TempDir.h"
#include "rewards/BestRewardItemScript.h"
#include "engine/World.h"
#include "promo/PromoCodes.h"
#include "promo/PromoServer.h"
#include "promo/PromoStore.h"
#include "support/WindowFrames.h"
#include "frontend/PushMouse.h"

namespace {

using testing_support::StepWindowFrames;
using testing_support::StepWindowUntil;

struct Rgb {
  float r, g, b;
};

Rgb ToRgb(engine::Color c) { return {c.r, c.g, c.b}; }

// How far `got` is from `want`; with `lit`, from `want` in the light or shade nearest `got`
// (scaled by 0.6 to 1.25), as a lit surface shows its colour.
float Distance(Rgb got, Rgb want, bool lit) {
  float k = 1;
  if (lit)
    k = std::clamp((got.r * want.r + got.g * want.g + got.b * want.b) /
                       std::max(1e-4f, want.r * want.r + want.g * want.g + want.b * want.b),
                   0.6f, 1.25f);
  return std::abs(got.r - k * want.r) + std::abs(got.g - k * want.g) + std::abs(got.b - k * want.b);
}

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
  // Kept where BENDSHOT_SCREENSHOT_DIR says, for a person to look at.
  void SaveShot(const std::string& file) {
    if (const char* dir = std::getenv("BENDSHOT_SCREENSHOT_DIR"))
      window.SaveScreenshot((std::filesystem::path(dir) / file).string());
  }
  // A left click in the middle of the named widget, as SDL delivers it (y down).
  // The layout of the last picture serves while the widget is in it (a capture is slow).
  void Click(const char* name) {
    const auto find = [&]() -> const frontend::UiWidget* {
      for (const frontend::UiWidget& each : layout.widgets())
        if (each.object->name() == name) return &each;
      return nullptr;
    };
    const frontend::UiWidget* w = find();
    if (!w) {
      Shoot();
      w = find();
    }
    ASSERT_NE(w, nullptr) << name << " is not drawn";
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(w->hitRect.x + w->hitRect.width / 2);
    e.button.y = window.capturedHeight() - static_cast<int>(w->hitRect.y + w->hitRect.height / 2);
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    StepWindowFrames(window, 2);
  }
  void Shoot() {
    testing_support::StepWindowUntilStill(window);
    window.RequestCapture();
    ASSERT_TRUE(window.RunFrame());
    ASSERT_EQ(window.capturedWidth(), 540);
    layout.Build(world(), window.capturedWidth(), window.capturedHeight());
  }
  void Press(const char* name) {
    engine::GameObject* o = world().Find(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_TRUE(o->GetComponent<engine::Button>()->Press());
    StepWindowFrames(window, 2);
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
  // How close to `want` the nearest pixel is in the part [fx0, fx1] x [fy0, fy1] of the widget;
  // with `lit`, a pixel may be `want` in light or shade (scaled by 0.6 to 1.25).
  float Nearest(const char* name, float fx0, float fx1, float fy0, float fy1, Rgb want, bool lit = false) {
    float best = 9;
    for (float fy = fy0; fy < fy1; fy += 0.025f)
      for (float fx = fx0; fx < fx1; fx += 0.01f) {
        best = std::min(best, Distance(At(name, fx, fy), want, lit));
      }
    return best;
  }
  // How many pixels between the fractions x0..x1 of the widget's width (its middle rows) are
  // close to `ink`.
  int Ink(const char* name, float x0, float x1, Rgb ink) {
    int n = 0;
    for (float fy = 0.15f; fy < 0.86f; fy += 0.02f)
      for (float fx = x0; fx < x1; fx += 0.005f) {
        const Rgb got = At(name, fx, fy);
        n += std::abs(got.r - ink.r) + std::abs(got.g - ink.g) + std::abs(got.b - ink.b) < 0.3f;
      }
    return n;
  }
  // Some pixel of the widget's rect is close to `want` (a label's glyphs).
  void ExpectSomewhere(const char* name, Rgb want, const char* what) {
    EXPECT_LT(Nearest(name, 0.02f, 0.98f, 0.1f, 0.95f, want), 0.15f) << name << " (" << what << ")";
  }

  // One frame, captured.
  std::vector<std::uint8_t> Frame() {
    window.RequestCapture();
    EXPECT_TRUE(window.RunFrame());
    return window.captured();
  }
  // After a change: frames, each captured, until the first one shown from the picture kept of
  // the frame before it. That frame as drawn live, and the one shown from its picture.
  struct HeldStill {
    std::vector<std::uint8_t> live, kept;
  };
  HeldStill HoldStill() {
    HeldStill frames;
    bool live = false;
    for (int i = 0; i < 60; ++i) {
      frames.live = std::move(frames.kept);
      frames.kept = Frame();
      if (window.ShowedKeptPicture() && live) return frames;
      live = !window.ShowedKeptPicture();
    }
    ADD_FAILURE() << "no frame was shown from a kept picture";
    return frames;
  }
  // How many pixels of two captures differ at all in colour (the frame's alpha is not shown).
  static int DifferingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
  }
  const frontend::UiWidget* Find(const char* name) const {
    for (const frontend::UiWidget& w : layout.widgets())
      if (w.object->name() == name) return &w;
    return nullptr;
  }
  // The mean of the colour channels over the named widget's rect in `picture`.
  float Brightness(const std::vector<std::uint8_t>& picture, const char* name) {
    const frontend::UiWidget* w = Find(name);
    if (!w) {
      ADD_FAILURE() << name << " is not drawn";
      return 0;
    }
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(w->hitRect.y); y < static_cast<int>(w->hitRect.y + w->hitRect.height); ++y)
      for (int x = static_cast<int>(w->hitRect.x); x < static_cast<int>(w->hitRect.x + w->hitRect.width); ++x) {
        if (x < 0 || y < 0 || x >= window.capturedWidth() || y >= window.capturedHeight()) continue;
        const std::size_t row = static_cast<std::size_t>(window.capturedHeight() - 1 - y);
        const std::uint8_t* p =
            &picture[(row * static_cast<std::size_t>(window.capturedWidth()) + static_cast<std::size_t>(x)) * 4];
        sum += (p[0] + p[1] + p[2]) / (3.0 * 255.0);
        ++n;
      }
    return n ? static_cast<float>(sum / n) : 0.0f;
  }

  testing_support::TempDir tmp;
  std::unique_ptr<driver::HeadlessDriver> game;
  frontend::Frontend window;
  frontend::UiLayout layout;
};

}  // namespace

TEST_F(MenuWindow, TheSplashShowsTheLogoOnItsPanel) {
  StepWindowFrames(window, 20);  // the logo is fully faded in after a tenth of a second
  Shoot();
  ExpectColour("LogoPanel", 0.1f, 0.9f, {0.02f, 0.03f, 0.08f}, "the splash's dark panel");
  ExpectColour("Logo", 0.5f, 0.5f, {1, 1, 1}, "the white logo");
}

TEST_F(MenuWindow, TheMenuItsSettingsAndItsShopAreDrawnFromTheLayout) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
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
  StepWindowFrames(window, 20);
  Shoot();
  int lit = 0;
  for (int i = 1; i < 9; ++i) {
    const std::string name = "SkinHighlight" + std::to_string(i);
    for (const frontend::UiWidget& w : layout.widgets())
      if (w.object->name() == name) ++lit;
  }
  EXPECT_EQ(lit, 1) << "one slot besides the selection is lit";
}

// The promo window in the window: a click on the field gives it the keyboard, SDL text input
// types into it, backspace takes a character back, and the caret is drawn after the text.
TEST_F(MenuWindow, ThePromoFieldTakesTypingFromTheKeyboardAndShowsItsCaret) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
  Press("PromoCodeButton");
  Shoot();
  ExpectColour("InputText", 0.9f, 0.5f, {0.96f, 0.96f, 0.98f}, "the field's light face");
  auto* field = world().Find("InputText")->GetComponent<engine::InputField>();
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->focused());

  Click("InputText");
  EXPECT_TRUE(field->focused());

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "codex");
  SDL_PushEvent(&text);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_BACKSPACE;
  SDL_PushEvent(&key);
  StepWindowFrames(window, 1);
  EXPECT_EQ(field->text(), "code");

  Shoot();
  ExpectSomewhere("InputText", {0.1f, 0.1f, 0.15f}, "the typed code in dark letters");
  if (const char* keep = std::getenv("BENDSHOT_KEEP_SHOT")) window.SaveScreenshot(keep);

  // Emptied, the only dark mark left on the face is the caret, in some frame of its blink.
  field->SetText("");
  bool caret = false;
  for (int shot = 0; shot < 4 && !caret; ++shot) {
    Shoot();
    for (float fx = 0.0f; fx < 0.2f && !caret; fx += 0.002f) caret = At("InputText", fx, 0.5f).r < 0.4f;
    StepWindowFrames(window, 15);
  }
  EXPECT_TRUE(caret) << "the caret is drawn at the start of the empty field";
}

TEST_F(MenuWindow, EachStorePageIsDrawnWithItsCardsLockedRevealedOrCurrent) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
  Press("ButtonOpenStore");
  const Rgb orange{0.98f, 0.58f, 0.14f}, veiled{0.42f, 0.42f, 0.43f}, cream{0.98f, 0.96f, 0.9f};
  // Left of the item picture, where a locked card's veil lies over the face.
  constexpr float kBesidePicture = 0.08f;
  struct PageCheck {
    const char* current;  // the card of a current item, or null
    const char* locked;
  };
  const PageCheck pages[] = {{"CharacterList0", "CharacterList1"},
                             {"ShieldList0", "ShieldList1"},
                             {nullptr, "GiftList0"},
                             {nullptr, "BalloonList0"}};
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    Shoot();
    SaveShot("store-page-" + std::to_string(page) + ".png");
    ExpectColour("StoreUI2", 0.02f, 0.3f, {0.08f, 0.1f, 0.22f}, "the store's dark background");
    ExpectSomewhere(("StoreUIList" + std::to_string(page) + "Title").c_str(), {1, 1, 1}, "the page title in white");
    if (pages[page].current) ExpectColour(pages[page].current, kBesidePicture, 0.5f, orange, "the current item's card");
    ExpectColour(pages[page].locked, kBesidePicture, 0.5f, veiled, "a locked card");
    if (page < 2) ExpectColour("BuyButton", 0.05f, 0.5f, {0.98f, 0.76f, 0.18f}, "the buy button");
    Press("LeftButton");
  }

  // A purchase: its card is revealed when the highlight ends.
  EconomyScript::Instance->GiveGold(2500, true);
  Press("BuyButton");
  const std::string won = GameManager::Player->Items.back().ItemID;
  StepWindowFrames(window, 240);
  Shoot();
  SaveShot("store-page-0-bought.png");
  for (const frontend::UiWidget& w : layout.widgets())
    if (auto* card = w.object->GetComponent<BestRewardItemScript>(); card && card->VI.ItemID == won)
      ExpectColour(w.object->name().c_str(), kBesidePicture, 0.5f, cream, "the card bought, revealed");
}

TEST_F(MenuWindow, TheStorePortraitIsARenderOfTheWornCharacter) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
  Press("ButtonOpenStore");
  frontend::CharacterLooks looks;
  looks.Load(engine::Resources::AssetsDir() / "characters.json");
  const Rgb storeBackground{0.08f, 0.1f, 0.22f};
  // Two characters unlike in every colour: brown skin, dark short hair and a salmon striped
  // shirt; dark skin, a white bun and a plain blue shirt.
  struct Worn {
    MetaData::TypeItem type;
    const char* item;
    const char* other;  // the other's shirt must not show
  };
  for (const Worn& worn :
       {Worn{MetaData::TypeItem::skin1, "skin1", "skin16"}, Worn{MetaData::TypeItem::skin16, "skin16", "skin1"}}) {
    SCOPED_TRACE(worn.item);
    GameManager::Player->SetCurrantPlayer(worn.type);
    for (Store2UIScript* store : world().FindObjectsOfType<Store2UIScript>()) store->SetCurrentSkinBallSprite();
    StepWindowFrames(window, 2);
    Shoot();
    SaveShot(std::string("store-portrait-") + worn.item + ".png");
    const frontend::CharacterLook look = looks.Get(worn.item);
    // Lighting shades each part, so some pixel of it comes near its colour, not every one.
    // The store's first row of cards covers the lowest tenth of the picture.
    EXPECT_LT(Nearest("CurrentCharacter1", 0.42f, 0.58f, 0.45f, 0.6f, ToRgb(look.skin), true), 0.12f) << "the face";
    EXPECT_LT(Nearest("CurrentCharacter1", 0.35f, 0.65f, 0.7f, 0.85f, ToRgb(look.hair), true), 0.12f) << "the hair";
    EXPECT_LT(Nearest("CurrentCharacter1", 0.3f, 0.7f, 0.12f, 0.28f, ToRgb(look.shirt), true), 0.12f) << "the shirt";
    EXPECT_GT(Nearest("CurrentCharacter1", 0.3f, 0.7f, 0.12f, 0.28f, ToRgb(looks.Get(worn.other).shirt), true), 0.3f)
        << "the shirt is the worn character's own";
    // A render of the model, not a flat picture on a disc: the store's own background shows
    // beside the head, and the face is lit from one side.
    for (float fx : {0.12f, 0.88f}) ExpectColour("CurrentCharacter1", fx, 0.55f, storeBackground, "beside the head");
    const Rgb left = At("CurrentCharacter1", 0.44f, 0.53f), right = At("CurrentCharacter1", 0.56f, 0.53f);
    EXPECT_GT(left.r + left.g + left.b, right.r + right.g + right.b + 0.05f) << "the sun lights the face from the left";
  }
}

// The store's pages hold sixty-odd item pictures, a few rendered a frame: made while the menu
// stands, a page opened later has them all at once.
TEST_F(MenuWindow, TheStoresPicturesAreMadeWhileTheMenuStands) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 90);
  Press("ButtonOpenStore");
  EXPECT_FALSE(window.PicturesPending()) << "the characters' page";
  Press("LeftButton");
  EXPECT_FALSE(window.PicturesPending()) << "the next page";
  Press("LeftButton");
  EXPECT_FALSE(window.PicturesPending()) << "the page after";
}

namespace {

// The pixels of a store card's item picture (a square widget) at distances from its centre
// between r0 and r1 of its half side.
std::vector<Rgb> PictureRing(const frontend::Frontend& window, const frontend::UiWidget& w, float r0, float r1) {
  std::vector<Rgb> out;
  const float cx = w.hitRect.x + w.hitRect.width / 2, cy = w.hitRect.y + w.hitRect.height / 2,
              half = w.hitRect.width / 2;
  for (int y = static_cast<int>(cy - half); y <= static_cast<int>(cy + half); ++y)
    for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x) {
      const float r = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy) / half;
      if (r < r0 || r > r1 || x < 0 || y < 0 || x >= window.capturedWidth() || y >= window.capturedHeight()) continue;
      const auto* p = &window.captured()[(static_cast<std::size_t>(window.capturedHeight() - 1 - y) *
                                              static_cast<std::size_t>(window.capturedWidth()) +
                                          static_cast<std::size_t>(x)) *
                                         4];
      out.push_back({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f});
    }
  return out;
}

// How close the nearest of `pixels` comes to `want` in light or shade.
float NearestLit(const std::vector<Rgb>& pixels, Rgb want) {
  float best = 9;
  for (const Rgb& got : pixels) best = std::min(best, Distance(got, want, true));
  return best;
}

float MeanLight(const std::vector<Rgb>& pixels) {
  float sum = 0;
  for (const Rgb& p : pixels) sum += (p.r + p.g + p.b) / 3;
  return pixels.empty() ? 0 : sum / static_cast<float>(pixels.size());
}

// The balls' cards on the store's ball page, every ball in `owned` owned so its card is open.
class BallCards : public MenuWindow {
 protected:
  void OpenBallPage(std::initializer_list<const char*> owned) {
    ASSERT_TRUE(StepWindowUntil(
        window, [&] { return world().activeSceneName() == "Main"; }, 600));
    for (const char* id : owned)
      for (const VandrelCore::VirtualItem& item : Catalog::Items())
        if (item.ItemID == id) GameManager::Player->Items.push_back(item);
    StepWindowFrames(window, 5);
    Press("ButtonOpenStore");
    Press("LeftButton");
  }
  // The item picture on the card of ball `id`, as the last picture drew it.
  const frontend::UiWidget* PictureOf(const std::string& id) {
    const engine::GameObject* picture = nullptr;
    for (const frontend::UiWidget& w : layout.widgets())
      if (auto* card = w.object->GetComponent<BestRewardItemScript>(); card && card->VI.ItemID == id && card->iconImage)
        picture = &card->iconImage->gameObject();
    for (const frontend::UiWidget& w : layout.widgets())
      if (w.object == picture) return &w;
    ADD_FAILURE() << "no card of " << id << " is drawn";
    return nullptr;
  }
  frontend::MaterialTable materials = Materials();
  static frontend::MaterialTable Materials() {
    frontend::MaterialTable m;
    m.Load(engine::Resources::AssetsDir() / "materials.json");
    frontend::LoadBallLooks(engine::Resources::AssetsDir() / "ball_looks.json", m);
    return m;
  }
};

}  // namespace

TEST_F(BallCards, EachCardIsARenderOfItsBallsOwnLook) {
  OpenBallPage({"ball1", "ball2", "ball8", "ball10"});
  Shoot();
  SaveShot("store-ball-cards.png");
  // The ball's own disc, and the band just inside its outline.
  constexpr float kBall = 0.66f, kRim0 = 0.66f, kRim1 = 0.76f, kMiddle = 0.35f;
  struct TwoTone {
    const char* id;
    const char* other;  // a ball of other colours, whose must not show
  };
  for (const TwoTone& ball : {TwoTone{"ball1", "ball2"}, TwoTone{"ball2", "ball1"}}) {
    SCOPED_TRACE(ball.id);
    const frontend::UiWidget* w = PictureOf(ball.id);
    ASSERT_NE(w, nullptr);
    const std::vector<Rgb> disc = PictureRing(window, *w, 0, kBall);
    const frontend::Material look = materials.Get(ball.id), other = materials.Get(ball.other);
    ASSERT_NE(look.panels, frontend::Panels::None) << "the assets give " << ball.id << " two-tone panels";
    EXPECT_LT(NearestLit(disc, ToRgb(look.color)), 0.12f) << "its colour";
    EXPECT_LT(NearestLit(disc, ToRgb(look.panelColor)), 0.12f) << "its panels' colour";
    EXPECT_GT(NearestLit(disc, ToRgb(other.color)), 0.25f) << "not the colour of " << ball.other;
  }

  // Lit as the level lights a ball: its own light brightens a rare ball towards its outline,
  // where a matte one darkens.
  const auto rimOverMiddle = [&](const char* id) {
    const frontend::UiWidget* w = PictureOf(id);
    if (!w) return 0.0f;
    return MeanLight(PictureRing(window, *w, kRim0, kRim1)) / MeanLight(PictureRing(window, *w, 0, kMiddle));
  };
  ASSERT_TRUE(materials.Get("ball8").glow);
  ASSERT_EQ(materials.Get("ball10").finish, frontend::Finish::Matte);
  const float matte = rimOverMiddle("ball10");
  Press("LeftButton");  // the rare balls are won with blueprint pieces, on the gifts page
  Shoot();
  SaveShot("store-gift-cards.png");
  const float rare = rimOverMiddle("ball8");
  EXPECT_GT(rare, matte + 0.1f) << "rim over middle: the rare ball " << rare << ", the matte one " << matte;
  EXPECT_LT(matte, 1.0f) << "a matte ball is darker at its outline than in its middle";
}

TEST_F(BallCards, AFrameTooSmallToRenderInKeepsTheFlatPictureUntilItGrows) {
  SDL_Window* shown = SDL_GL_GetCurrentWindow();
  ASSERT_NE(shown, nullptr);
  // Narrower than a ball's picture is drawn: none can be rendered in this frame.
  SDL_SetWindowSize(shown, 200, 356);
  OpenBallPage({"ball1"});
  testing_support::StepWindowUntilStill(window);
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  ASSERT_EQ(window.capturedWidth(), 200) << "the window took its new size";
  layout.Build(world(), window.capturedWidth(), window.capturedHeight());
  const frontend::Material look = materials.Get("ball1");
  const frontend::UiWidget* w = PictureOf("ball1");
  ASSERT_NE(w, nullptr);
  // The flat picture: a disc striped in the colours the item's name picks, none of its panels.
  const std::vector<Rgb> small = PictureRing(window, *w, 0, 0.6f);
  EXPECT_LT(NearestLit(small, ToRgb(frontend::MaterialTable::Fallback("ball1").color)), 0.15f) << "the flat picture";
  EXPECT_GT(NearestLit(small, ToRgb(look.panelColor)), 0.25f) << "no render's dark panels";

  SDL_SetWindowSize(shown, 540, 960);
  Shoot();
  const frontend::UiWidget* grown = PictureOf("ball1");
  ASSERT_NE(grown, nullptr);
  EXPECT_LT(NearestLit(PictureRing(window, *grown, 0, 0.66f), ToRgb(look.panelColor)), 0.12f)
      << "rendered once the frame is large enough";
}

namespace {

// The menu of the window against the real promo service (in this process, on a free loopback
// port) with the demo's campaign [gold 500, item skin3]. With BENDSHOT_SERVER_URL and
// BENDSHOT_PROMO_CODE set (say, from `make promo-demo`) it redeems that code on that service
// instead. BENDSHOT_KEEP_SHOTS=DIR keeps the two pictures.
class PromoWindow : public MenuWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (Xvfb is started by the window tests' environment)";
    const char* url = std::getenv("BENDSHOT_SERVER_URL");
    const char* given = std::getenv("BENDSHOT_PROMO_CODE");
    if (url && *url && given && *given) {
      code = given;
    } else {
      store = promo::OpenPromoStore(promo::StoreLocation{(serviceDir / "promo.sqlite3").string(), ""});
      code = promo::NewPromoCodes(1).front();
      store->AddCodes("Bendshot", {promo::PromoCodeDigest(code)});
      promo::Campaign campaign;
      campaign.dateTime = promo::UtcNow();
      campaign.rewards = {
          {MetaData::Category::VirtualCurrency, MetaData::VirtualCurrency::Gold, MetaData::TypeItem::none, 500},
          {MetaData::Category::VirtualItem, MetaData::VirtualCurrency::None, MetaData::TypeItem::skin3, 1}};
      store->SetCampaign("Bendshot", campaign);
      server = std::make_unique<promo::PromoServer>(*store, promo::PromoServer::Options{});
      server->Start();
      ::setenv("BENDSHOT_SERVER_URL", server->Url().c_str(), 1);
      ownUrl = true;
    }
    MenuWindow::SetUp();
  }
  void TearDown() override {
    if (ownUrl) ::unsetenv("BENDSHOT_SERVER_URL");
    // The game first: its kept-alive connection would hold the service's stop for seconds.
    window.Close();
    game.reset();
    if (server) server->Stop();
  }
  void Keep(const char* file) {
    if (const char* dir = std::getenv("BENDSHOT_KEEP_SHOTS")) window.SaveScreenshot(std::string(dir) + "/" + file);
  }

  testing_support::TempDir serviceDir;
  std::unique_ptr<promo::PromoStore> store;
  std::unique_ptr<promo::PromoServer> server;
  std::string code;
  bool ownUrl = false;
};

}  // namespace

TEST_F(PromoWindow, ACodeTypedInTheWindowShowsItsRewardOnThePanel) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  ASSERT_TRUE(StepWindowUntil(
      window,
      [] {
        return InitializeDataScript::instance &&
               !InitializeDataScript::instance->SettingGame.promoPass.pwPromoList.empty();
      },
      600))
      << "the menu got the code table";
  const int gold = GameManager::Player->Gold;
  Click("PromoCodeButton");
  Click("InputText");
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  ASSERT_LT(code.size(), sizeof text.text.text);
  std::snprintf(text.text.text, sizeof text.text.text, "%s", code.c_str());
  SDL_PushEvent(&text);
  StepWindowFrames(window, 2);
  ASSERT_EQ(world().Find("InputText")->GetComponent<engine::InputField>()->text(), code);
  Shoot();
  Keep("promo-window.png");
  ExpectSomewhere("InputText", {0.1f, 0.1f, 0.15f}, "the typed code in dark letters");
  ExpectSomewhere("ContantText", {1, 1, 1}, "the message in white");

  Click("TakePromoButton");
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return ServerLink::Http(world()).InFlight() == 0; }, 600))
      << "the report is answered";
  EXPECT_EQ(GameManager::Player->Gold, gold + 500);
  EXPECT_TRUE(GameManager::Player->IsOwned("skin3"));
  Shoot();
  Keep("promo-reward.png");
  ExpectColour("PromoReward", 0.03f, 0.5f, {0.12f, 0.14f, 0.24f}, "the panel on top of the window");
  ExpectColour("PromoCloseButton", 0.5f, 0.3f, {0.12f, 0.14f, 0.24f}, "the window's close button is covered");
  ExpectSomewhere("Icon0", {0.98f, 0.72f, 0.2f}, "the gold coin in the first slot");
  const Rgb skin = At("Icon1", 0.5f, 0.5f);
  EXPECT_LT(skin.r + skin.g + skin.b, 2.7f) << "skin3 shows its coloured picture, not a blank tile";
  ExpectSomewhere("ValueText0", {1, 1, 1}, "500 in white");
  ExpectSomewhere("ValueText1", {1, 1, 1}, "1 in white");
  EXPECT_EQ(layout.widgets().end(),
            std::find_if(layout.widgets().begin(), layout.widgets().end(),
                         [](const frontend::UiWidget& w) { return w.object->name() == "Icon2"; }))
      << "the third slot stays hidden";
}

// The theme's icons: the cog stands alone on the settings button, the bag before STORE.
TEST_F(MenuWindow, TheMenuButtonsCarryTheirIcons) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
  Shoot();
  SaveShot("menu-icons.png");
  const Rgb ink{0.12f, 0.14f, 0.24f};
  // The cog: its hole shows the white face, its ring is ink, and no caption reaches the ends.
  ExpectColour("ButtonOpenSettings", 0.5f, 0.5f, {1, 1, 1}, "the face through the cog's hole");
  int ring = 0;
  for (float a = 0; a < 6.28f; a += 0.2f) {
    const Rgb got = At("ButtonOpenSettings", 0.5f + 0.06f * std::cos(a), 0.5f + 0.12f * std::sin(a));
    ring += std::abs(got.r - ink.r) + std::abs(got.g - ink.g) + std::abs(got.b - ink.b) < 0.3f;
  }
  EXPECT_GT(ring, 25) << "the cog's body around its hole";
  EXPECT_EQ(Ink("ButtonOpenSettings", 0.08f, 0.25f, ink) + Ink("ButtonOpenSettings", 0.75f, 0.92f, ink), 0)
      << "no SETTINGS caption beside the cog";
  // The bag sits left of the caption, where the caption alone would leave the face bare.
  EXPECT_GT(Ink("ButtonOpenStore", 0.08f, 0.3f, ink), 40) << "the bag before STORE";
  EXPECT_GT(Ink("ButtonOpenStore", 0.4f, 0.9f, ink), 40) << "and the caption after it";
}

namespace {

float Distance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

}  // namespace

// A button the pointer is down on gives: smaller and darker, and back once the pointer leaves.
TEST_F(MenuWindow, AButtonUnderThePointerShrinksDarkensAndEasesBack) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
  Shoot();
  const Rgb face = At("ButtonOpenShop", 0.5f, 0.8f), rim = At("ButtonOpenShop", 0.02f, 0.8f);
  const Rgb blue{0.25f, 0.55f, 0.95f};
  ASSERT_LT(Distance(face, blue), 0.3f) << "the blue shop button, up";
  ASSERT_LT(Distance(rim, blue), 0.3f) << "its face reaches its left edge";
  engine::Rect r;
  for (const frontend::UiWidget& w : layout.widgets())
    if (w.object->name() == "ButtonOpenShop") r = w.hitRect;
  const int x = static_cast<int>(r.x + r.width / 2), y = window.capturedHeight() - static_cast<int>(r.y + r.height / 2);
  frontend_test::PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
  StepWindowFrames(window, 1);
  ASSERT_TRUE(world().Find("ButtonOpenShop")->GetComponent<engine::Button>()->pressed);
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  SaveShot("button-pressed.png");
  const Rgb down = At("ButtonOpenShop", 0.5f, 0.8f), edge = At("ButtonOpenShop", 0.02f, 0.8f);
  EXPECT_LT(down.r + down.g + down.b, 0.9f * (face.r + face.g + face.b)) << "darker while held";
  EXPECT_GT(Distance(edge, blue), 0.3f) << "drawn smaller: its left edge shows what is behind";
  // Slid off and let go (no click): it eases back, not at once.
  frontend_test::PushMouse(SDL_MOUSEMOTION, 5, 5);
  frontend_test::PushMouse(SDL_MOUSEBUTTONUP, 5, 5);
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  const Rgb easing = At("ButtonOpenShop", 0.5f, 0.8f);
  EXPECT_GT(easing.r + easing.g + easing.b, down.r + down.g + down.b + 0.02f) << "on its way back";
  EXPECT_LT(easing.r + easing.g + easing.b, face.r + face.g + face.b - 0.02f) << "not yet up";
  Shoot();
  EXPECT_LT(Distance(At("ButtonOpenShop", 0.5f, 0.8f), face), 0.05f) << "up again";
  EXPECT_LT(Distance(At("ButtonOpenShop", 0.02f, 0.8f), rim), 0.05f);
  EXPECT_EQ(world().Find("ShopPanel"), nullptr) << "sliding off cancelled the click: the shop is not shown";
}

// Gold that arrives runs up on the counter: a picture mid-way matches neither the old figure
// nor the new one, while the balance itself is already the new one.
TEST_F(MenuWindow, TheGoldCounterCountsUpToTheNewBalance) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
  const auto label = [&] {
    std::vector<float> px;
    for (float fy = 0.1f; fy < 0.9f; fy += 0.04f)
      for (float fx = 0.0f; fx < 1.0f; fx += 0.01f) px.push_back(At("MoneyText", fx, fy).r);
    return px;
  };
  const auto differ = [](const std::vector<float>& a, const std::vector<float>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += std::abs(a[i] - b[i]) > 0.4f;
    return n;
  };
  Shoot();
  const auto before = label();
  const int gold = GameManager::Player->Gold;
  EconomyScript::Instance->GiveGold(2500, true);
  EXPECT_EQ(GameManager::Player->Gold, gold + 2500) << "stored at once";
  StepWindowFrames(window, 10);
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  SaveShot("gold-counting.png");
  const auto mid = label();
  EXPECT_EQ(world().Find("MoneyText")->GetComponent<engine::Text>()->text, std::to_string(gold + 2500))
      << "the label's own text is the new balance";
  Shoot();
  const auto after = label();
  ASSERT_GT(differ(before, after), 20) << "the old and the new figure look different";
  EXPECT_GT(differ(mid, after), 20) << "mid-way it does not show the new figure yet";
  EXPECT_GT(differ(mid, before), 20) << "nor the old one any more";
}

// A dialog comes in: mid-way its box is a blend of what was behind it and its own colour, and
// its top has not yet risen into place.
TEST_F(MenuWindow, TheSettingsDialogFadesIn) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
  const auto pixel = [&](engine::Vector2 p) {
    const int row = window.capturedHeight() - 1 - static_cast<int>(p.y);
    const auto* c = &window.captured()[(static_cast<std::size_t>(row) * 540u + static_cast<std::size_t>(p.x)) * 4];
    return Rgb{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f};
  };
  // Where the box lies once in, and its colours there.
  Press("ButtonOpenSettings");
  Shoot();
  engine::Rect r;
  for (const frontend::UiWidget& w : layout.widgets())
    if (w.object->name() == "SettingsPanelBox") r = w.hitRect;
  ASSERT_GT(r.width, 0);
  const engine::Vector2 side{r.x + r.width * 0.05f, r.y + r.height * 0.5f},
      top{r.x + r.width * 0.5f, r.y + r.height - 3};
  const Rgb in = pixel(side), inTop = pixel(top);
  ASSERT_LT(Distance(in, {0.16f, 0.2f, 0.38f}), 0.3f) << "the dialog box once in";
  // What is there without it.
  Press("ButtonBackToMain");
  Shoot();
  const Rgb before = pixel(side);
  ASSERT_GT(Distance(before, in), 0.2f);
  // Mid-way: the third frame of a fifth of a second.
  ASSERT_TRUE(world().Find("ButtonOpenSettings")->GetComponent<engine::Button>()->Press());
  StepWindowFrames(window, 2);
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  SaveShot("settings-fading-in.png");
  const Rgb mid = pixel(side);
  EXPECT_GT(Distance(mid, in), 0.1f) << "not there yet";
  EXPECT_GT(Distance(mid, before), 0.1f) << "but on its way";
  EXPECT_GT(Distance(pixel(top), inTop), 0.1f) << "its top edge still below its place";
}

// A screen over the whole menu (the store) hides the scene and the menu under it: from the frame
// it appears in, the window keeps a still picture of them and draws the screen over that as it
// fades in. Drawn so, the store looks like the store drawn over the live menu (what moves
// underneath shows a few percent at most), its own widgets stay live, and the menu is drawn
// live again once the store closes.
TEST_F(MenuWindow, TheMenuUnderTheStoreIsKeptStillAndComesBackLive) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
  Shoot();
  const Rgb play = At("ButtonStartTheGame", 0.08f, 0.5f);
  const Rgb store{0.08f, 0.1f, 0.22f};
  Press("ButtonOpenStore");
  // Coming in: the play button still shows through, over the picture kept of it.
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  ASSERT_TRUE(window.UiMoving());
  const Rgb mid = At("ButtonStartTheGame", 0.08f, 0.5f);
  EXPECT_GT(Distance(mid, store), 0.1f) << "the store is not in yet";
  EXPECT_GT(Distance(mid, play), 0.1f) << "but on its way";

  Shoot();
  const std::vector<std::uint8_t> kept = window.captured();
  // The same store a hair less opaque than a screen that hides what is under it: drawn whole.
  engine::Image* face = world().Find("StoreUI2")->GetComponent<engine::Image>();
  const float alpha = face->color.a;
  face->color.a = alpha - 0.012f;
  window.RequestCapture();
  ASSERT_TRUE(window.RunFrame());
  face->color.a = alpha;
  ASSERT_EQ(window.captured().size(), kept.size());
  int worst = 0, differing = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i % 4 == 3) continue;  // the frame's alpha is not shown
    const int d = std::abs(static_cast<int>(window.captured()[i]) - static_cast<int>(kept[i]));
    worst = std::max(worst, d);
    differing += d > 3;
  }
  EXPECT_LE(worst, 10) << "brighter or darker than the store drawn whole";
  EXPECT_LT(differing, 5000) << "channels more than a trace off the store drawn whole";
  StepWindowFrames(window, 2);
  Shoot();
  layout.Build(world(), window.capturedWidth(), window.capturedHeight());
  ExpectColour("StoreUI2", 0.02f, 0.3f, {0.08f, 0.1f, 0.22f}, "the store's dark background");
  ExpectColour("CharacterList0", 0.08f, 0.5f, {0.98f, 0.58f, 0.14f}, "the current character's card");

  // Its next page is drawn over the same still picture.
  Press("LeftButton");
  Shoot();
  ExpectColour("StoreUI2", 0.02f, 0.3f, {0.08f, 0.1f, 0.22f}, "the store's dark background");
  ExpectColour("ShieldList0", 0.08f, 0.5f, {0.98f, 0.58f, 0.14f}, "the next page's current card");

  Press("CloseButton");
  Shoot();
  ExpectColour("ButtonStartTheGame", 0.08f, 0.5f, {0.3f, 0.8f, 0.35f}, "the menu's green play button, live again");
}

// A store on which nothing moves is shown from the picture kept of it, the very pixels it draws
// live; a press, a page change and a label's new text each show in their own frame.
TEST_F(MenuWindow, TheStoreHeldStillIsShownFromItsPictureAndEveryChangeShowsAtOnce) {
  ASSERT_TRUE(StepWindowUntil(
      window, [&] { return world().activeSceneName() == "Main"; }, 600));
  StepWindowFrames(window, 5);
  Press("ButtonOpenStore");
  const HeldStill still = HoldStill();
  layout.Build(world(), window.capturedWidth(), window.capturedHeight());
  EXPECT_EQ(DifferingPixels(still.live, still.kept), 0) << "the kept picture against the store drawn live";
  ExpectColour("StoreUI2", 0.02f, 0.3f, {0.08f, 0.1f, 0.22f}, "the store's dark background, from the picture");
  ExpectColour("CharacterList0", 0.08f, 0.5f, {0.98f, 0.58f, 0.14f}, "the current card, from the picture");

  // The finger comes down on the page arrow: it darkens in that frame, as it then stays.
  const frontend::UiWidget* arrow = Find("LeftButton");
  ASSERT_NE(arrow, nullptr);
  const int x = static_cast<int>(arrow->hitRect.x + arrow->hitRect.width / 2);
  const int y = window.capturedHeight() - static_cast<int>(arrow->hitRect.y + arrow->hitRect.height / 2);
  const float up = Brightness(still.kept, "LeftButton");
  frontend_test::PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
  const std::vector<std::uint8_t> pressed = Frame();
  EXPECT_FALSE(window.ShowedKeptPicture());
  EXPECT_LT(Brightness(pressed, "LeftButton"), up * 0.95f) << "the press darkens the arrow in its own frame";
  const HeldStill held = HoldStill();
  EXPECT_EQ(DifferingPixels(pressed, held.kept), 0) << "the whole press shows in its first frame";

  // Let go, the next page is drawn in that very frame.
  frontend_test::PushMouse(SDL_MOUSEBUTTONUP, x, y);
  Frame();
  EXPECT_FALSE(window.ShowedKeptPicture());
  layout.Build(world(), window.capturedWidth(), window.capturedHeight());
  ExpectColour("ShieldList0", 0.08f, 0.5f, {0.98f, 0.58f, 0.14f}, "the next page's current card, at once");
  EXPECT_EQ(Find("CharacterList0"), nullptr) << "the first page has gone";

  // A label whose text changes where it stands shows the new text in its first frame.
  const HeldStill page = HoldStill();
  const frontend::UiWidget* title = nullptr;
  for (const frontend::UiWidget& w : layout.widgets())
    if (w.text && w.object->name().find("Title") != std::string::npos) title = &w;
  ASSERT_NE(title, nullptr) << "the page has a title";
  title->text->text = "WWWW MMMM";
  const std::vector<std::uint8_t> renamed = Frame();
  EXPECT_FALSE(window.ShowedKeptPicture());
  const HeldStill after = HoldStill();
  EXPECT_EQ(DifferingPixels(renamed, after.kept), 0) << "the new text, whole, in its first frame";
  EXPECT_GT(DifferingPixels(renamed, page.kept), 200) << "not the old one";
}
