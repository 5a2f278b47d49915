// The main menu over a small scene: its start, the first-run defaults, the switches, the rate-us
// prompt, the preview of the next level, the gold display and bonus, and the menu shop's draws.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/AppFixture.h"
#include "level/LevelHolder.h"
#include "level/MusicControl.h"
#include "level/SoundManger.h"
#include "menu/HeaderScript.h"
#include "menu/MainMenuManger.h"
#include "engine/AudioSource.h"
#include "system/Log.h"
#include "engine/MeshRenderer.h"
#include "engine/Random.h"
#include "kits/ServiceKits.h"
#include "support/TempDir.h"
#include "services/VandrelAdsManager.h"
#include "services/VandrelAnalyticsHelper.h"
#include "support/Frames.h"

using testing_support::StepSeconds;

using testing::ElementsAre;

namespace {

using Menu = MainMenuManger;
using engine::GameObject;

// The two markers differ only in the sign of x, so a ball or character placed on the wrong side
// fails the comparison. They are set as local positions but compared with world positions, which
// works only while the first board and its Markers object stand at the origin.
const engine::Vector3 kPlayerMarker{-1, 0.5f, 2};
const engine::Vector3 kAiMarker{1, 0.5f, 2};

engine::Template Named(const std::string& name, const std::string& material) {
  // The lambda is kept in the template and runs after this function has returned, so it captures
  // its own copy of the material; a captured reference would dangle.
  return {name, [material](GameObject& root) { root.AddComponent<engine::MeshRenderer>()->material = material; }};
}

// A board whose first child holds the two ball markers.
engine::Template Board() {
  return {"Board", [](GameObject& root) {
            engine::World& w = root.world();
            GameObject* markers = w.CreateObject("Markers", &root.transform());
            GameObject* p = w.CreateObject("P", &markers->transform());
            p->SetTag("BallPostionPlayer");
            p->transform().SetLocalPosition(kPlayerMarker);
            GameObject* a = w.CreateObject("A", &markers->transform());
            a->SetTag("BallPostionAi");
            a->transform().SetLocalPosition(kAiMarker);
          }};
}

engine::Template Character() {
  return {"Character", [](GameObject& root) {
            engine::World& w = root.world();
            auto* skins = root.AddComponent<SkinsManger>();
            skins->SkinRenderer = w.CreateObject("Body", &root.transform())->AddComponent<engine::MeshRenderer>();
            skins->Canves = w.CreateObject("Label", &root.transform());
          }};
}

// The application objects of AppFixture plus sound, music, analytics, ads and the level holder,
// and a menu built as the scene does it, with shelves of nine slots.
struct MenuFixture : apptest::AppFixture {
  engine::ServiceKits kits{std::filesystem::path()};
  std::vector<std::string> events;
  engine::AudioSource* music = nullptr;
  // Points at the current menu from Open until Close. After Close it must not be used until
  // another Open sets it again, so tests copy what they still need first.
  Menu* menu = nullptr;
  GameObject* menuObject = nullptr;
  // Keeps the registration so the destructor can take the listener off the static event list
  // again.
  engine::CallbackToken clicks;
  int clickCount = 0;

  MenuFixture() {
    // The kits become current and the listener is attached before any object is built, so events
    // sent while the scene is being set up are recorded too.
    engine::ServiceKits::SetCurrent(&kits);
    kits.appAnalytics().Events().Add([this](const engine::AnalyticsEvent& e) { events.push_back(e.name); });
    engine::Log::SetCapture(true);
    // The log is shared by the whole process. Clearing it here keeps lines of earlier tests out of
    // RecipesLogged and the message searches.
    engine::Log::ClearCapture();
    engine::Log::SetStderr(false);  // a thousand recipe lines per start
    FreshProfile();
    // Starting from zero means the 1500 seen after a first start is exactly what that start gave.
    Player().Gold = 0;
    world.Build([&] {
      world.CreateObject("Analytics")->AddComponent<VandrelAnalyticsHelper>();
      world.CreateObject("Ads")->AddComponent<VandrelAdsManager>()->isTester = true;
      world.CreateObject("LevelHolder")->AddComponent<LevelHolder>();
      GameObject* sounds = world.CreateObject("SoundManger");
      auto* manager = sounds->AddComponent<SoundManger>();
      auto* button = world.CreateObject("Button", &sounds->transform())->AddComponent<engine::AudioSource>();
      // The object name "Button" is what the click counter below filters on; renaming it would
      // leave clickCount at zero.
      button->clip = "click";
      manager->listSound.emplace_back(button);
      GameObject* m = world.CreateObject("MusicControl");
      music = m->AddComponent<engine::AudioSource>();
      music->clip = "music";
      music->loop = true;
      m->AddComponent<MusicControl>()->audiosource = music;
    });
    // Counts starts only, and only of the button's source, so a sound ending or the music starting
    // does not change the number.
    clicks = engine::AudioSource::Events().Add([this](const engine::AudioSource& s, bool started) {
      if (started && s.gameObject().name() == "Button") ++clickCount;
    });
    // A fixed seed makes the random choices that use this generator repeat from run to run.
    engine::Random::Global().Seed(7);
  }
  // Everything undone here is static state that outlives the fixture. The listeners capture this,
  // and the kits member is destroyed after this body, so both the click listener and the
  // current-kits pointer have to go first.
  ~MenuFixture() {
    engine::AudioSource::Events().Remove(clicks);
    engine::ServiceKits::SetCurrent(nullptr);
    engine::Log::SetCapture(false);
    engine::Log::SetStderr(true);
  }

  // Panels begin hidden, so a test that finds one shown knows the menu itself opened it.
  GameObject* Panel(const char* name) {
    GameObject* o = world.CreateObject(name);
    o->SetActive(false);
    return o;
  }

  // Each slot has the same layout: the face image on the slot, the highlight as child 0 and the
  // picture as child 1, both hidden. The creation order matters, because the Highlight helper and
  // the shop tests reach the children by index.
  std::vector<engine::Handle<engine::Image>> Shelf(const std::string& prefix, GameObject& parent) {
    std::vector<engine::Handle<engine::Image>> slots;
    for (int i = 0; i < 9; ++i) {
      GameObject* slot = world.CreateObject(prefix + std::to_string(i), &parent.transform());
      auto* face = slot->AddComponent<engine::Image>();
      world.CreateObject("Highlight", &slot->transform())->SetActive(false);
      world.CreateObject("Picture", &slot->transform())->AddComponent<engine::Image>()->gameObject().SetActive(false);
      slots.emplace_back(face);
    }
    return slots;
  }

  // Builds the menu; it starts on the next frame.
  void Open() {
    // All fields are filled in the same callback that adds the component, so they are in place
    // before the menu starts on the next frame.
    world.Build([&] {
      menuObject = world.CreateObject("MainMenuManger");
      menu = menuObject->AddComponent<Menu>();
      menu->StartPanel = Panel("StartPanel");
      menu->ShopPanel = Panel("ShopPanel");
      menu->SettingsPanel = Panel("SettingsPanel");
      menu->RateUsPanel = Panel("RateUsPanel");
      menu->HandShow = Panel("HandShow");
      menu->CurrentLevelText = world.CreateObject("CurrentLevelText")->AddComponent<engine::Text>();
      menu->MoneyText = world.CreateObject("MoneyText")->AddComponent<engine::Text>();
      menu->SoundButtonImage = world.CreateObject("SoundButtonImage")->AddComponent<engine::Image>();
      menu->MusicButtonImage = world.CreateObject("MusicButtonImage")->AddComponent<engine::Image>();
      menu->SoundOn = menu->MusicOn = "on";
      menu->SoundOff = menu->MusicOff = "off";
      menu->OrangeBackground = "owned";
      menu->UnknownSprite = "unknown";
      // The skin shelf and the next arrow begin visible, the ball shelf and the previous arrow
      // hidden: the state that belongs to sub-panel 0.
      menu->SkinShopPanel = world.CreateObject("SkinShopPanel");
      menu->BallShopPanel = Panel("BallShopPanel");
      menu->NextButton = world.CreateObject("NextButton");
      menu->PreviousButton = Panel("PreviousButton");
      menu->SkinButtonsArray = Shelf("SkinButtonsArray", *menu->SkinShopPanel);
      menu->BallsButtonsArray = Shelf("BallsButtonsArray", *menu->BallShopPanel);
      for (int i = 0; i < 9; ++i) {
        // Both lists get the same sprite names, numbered like the slots, so the large picture for
        // ball 0 is expected to read "ball_0".
        for (auto* list : {&menu->DownSkinsImage, &menu->UpSkinImagesArray})
          list->push_back("skin_" + std::to_string(i));
        for (auto* list : {&menu->DownBallsImage, &menu->UpBallImagesArray})
          list->push_back("ball_" + std::to_string(i));
      }
      menu->SkinsUpImage = world.CreateObject("SkinsUpImage")->AddComponent<engine::Image>();
      menu->BallsUpImage = world.CreateObject("BallsUpImage")->AddComponent<engine::Image>();

      // Three materials and two AI balls match skinCount and aiBallCount set below. The preview
      // test uses the stored AI indices to look into these lists, so lists and counts have to
      // change together.
      menu->skinsData.SkinsMaterials = {"skin1", "skin2", "skin5"};
      menu->BallsData.PlayersBallsSkins = {Named("ball1", "ball1")};
      menu->BallsData.AiBallsSkins = {Named("AiBall0", "Ai0"), Named("AiBall1", "Ai1")};
      menu->PlayerSkin = menu->AiSkin = Character();
      LevelBuilder& b = menu->LevelsData;
      b.boards.emplace("Board", Board());
      for (int level = 0; level < 2; ++level) {
        LevelSettings s;
        // Two stages a level, which is why the preview test expects exactly two boards for level
        // 0.
        s.Level.stages.resize(2);
        for (auto& stage : s.Level.stages) stage.Board = "Board";
        b.levels.LevelsContainer.push_back(s);
      }
      b.skinCount = 3;
      b.aiBallCount = 2;
    });
  }
  // May be called again after Close: the profile and the store stay, so the second start sees what
  // the first one wrote.
  void Start() {
    Open();
    world.Frame();
  }
  // Leaves the menu, as a scene change does.
  void Close() {
    // Only the menu object is destroyed; the panels, texts and shelves of this round stay in the
    // world, and the next Open creates new ones and points the new menu at them.
    world.Destroy(menuObject);
    world.Frame();
  }
  // The fallback of -1 tells a missing key from a stored 0.
  int Int(const char* key) { return store->GetInt(key, -1); }
  int Owned(const char* key) {
    // Ownership is a string with one character per slot, '1' meaning owned: "100000000" counts as
    // 1, "111111101" as 8.
    const std::string flags = store->GetString(key);
    return static_cast<int>(std::count(flags.begin(), flags.end(), '1'));
  }
  // Looks at the object's own flag, not at its parents, and treats an empty handle as not shown.
  bool Shown(const engine::Handle<GameObject>& o) { return o && o->activeSelf(); }
};

GameObject* Highlight(const std::vector<engine::Handle<engine::Image>>& shelf, int i) {
  return &shelf[static_cast<std::size_t>(i)]->transform().GetChild(0)->gameObject();
}

// Counts lines that begin with "Level" and contain " = 3/" further on, so "Level7 = 3/..." counts
// while other lines that merely mention a level do not.
int RecipesLogged() {
  int n = 0;
  for (const auto& line : engine::Log::Captured())
    if (line.text.rfind("Level", 0) == 0 && line.text.find(" = 3/") != std::string::npos) ++n;
  return n;
}

}  // namespace

TEST(MainMenuStart, TheFirstStartWritesTheDefaultsOnceAndShowsTheStartPanel) {
  MenuFixture f;
  f.Start();
  EXPECT_EQ(f.Int("FirstTime"), 1);
  EXPECT_EQ(f.Plain("Gold"), "1500") << "the first gold goes through the economy";
  EXPECT_EQ(f.Player().Gold, 1500);
  EXPECT_EQ(f.menu->MoneyText->text, "1500");
  EXPECT_EQ(f.Int("Music"), 1);
  EXPECT_EQ(f.Int("SoundsEffect"), 1);
  EXPECT_EQ(f.Int("RateUsAfter"), 4);
  EXPECT_EQ(f.store->GetString("OwnedSkins"), "100000000");
  EXPECT_EQ(f.store->GetString("OwnedBalls"), "100000000");
  EXPECT_EQ(f.Int("CurrentLevel"), 0);
  // Spot checks at the first, a middle and the last index; the missing Level1000 and the count of
  // logged recipes cover the range between.
  for (int k : {0, 500, 999})
    EXPECT_THAT(f.store->GetString("Level" + std::to_string(k)), testing::StartsWith("3/")) << k;
  EXPECT_FALSE(f.store->HasKey("Level1000"));
  EXPECT_EQ(RecipesLogged(), 1000);

  EXPECT_THAT(f.events, ElementsAre("V2_StartGame", "V2_FirstOpenGame", "V2_MainScene"));
  // Levels are stored from 0 and shown from 1, so stored level 0 reads "Level 1".
  EXPECT_EQ(f.menu->CurrentLevelText->text, "Level 1");
  EXPECT_TRUE(f.Shown(f.menu->StartPanel));
  EXPECT_TRUE(f.Shown(f.menu->HandShow));
  for (auto* panel : {&f.menu->ShopPanel, &f.menu->SettingsPanel, &f.menu->RateUsPanel}) EXPECT_FALSE(f.Shown(*panel));
  EXPECT_EQ(f.menu->SoundButtonImage->sprite, "on");
  EXPECT_EQ(f.menu->MusicButtonImage->sprite, "on");
}

TEST(MainMenuStart, ComingBackFromALevelWritesNoDefaultsAndHidesTheHint) {
  MenuFixture f;
  f.Start();
  const std::string recipe = f.store->GetString("Level7");
  f.Close();
  // Written between the two menus, because the values have to be in the store before the next
  // start reads them.
  f.store->SetInt("ComeFromGame", 1);
  f.store->SetInt("CurrentLevel", 1);
  // Events and log are emptied so that the checks below judge the second start alone.
  f.events.clear();
  engine::Log::ClearCapture();
  f.Start();
  EXPECT_THAT(f.events, ElementsAre("V2_MainScene"));
  EXPECT_EQ(f.Plain("Gold"), "1500");
  EXPECT_EQ(f.store->GetString("Level7"), recipe) << "generated levels stay as first drawn";
  EXPECT_EQ(RecipesLogged(), 0);
  EXPECT_FALSE(f.Shown(f.menu->HandShow));
  EXPECT_EQ(f.menu->CurrentLevelText->text, "Level 2");
}

TEST(MainMenuStart, FirstRunDefaultsAreOnDiskWhenTheCallReturns) {
  // Declared first so that it is destroyed last, after the stores opened inside the directory are
  // gone.
  testing_support::TempDir tmp;
  MenuFixture f;
  auto file = engine::PrefsStore::Open(tmp / "data");
  engine::PrefsStore::SetCurrent(file.get());
  f.Open();
  // Called directly, with no frame run after Open, so nothing but this call can have written the
  // defaults.
  f.menu->FirstInitialize();
  // A second connection sees only what is committed.
  const auto other = engine::PrefsStore::Open(tmp / "data");
  EXPECT_EQ(other->GetInt("FirstTime"), 1);
  EXPECT_EQ(other->GetString("Level999").substr(0, 2), "3/");
  EXPECT_EQ(other->Keys().size(), 1012u) << "twelve settings and the recipes";
  // The file store is destroyed before the fixture, so the fixture's own store must be current
  // again by then.
  engine::PrefsStore::SetCurrent(f.store.get());
}

TEST(MainMenuStart, TheRateUsPromptOpensOnceAtItsLevel) {
  struct Case {
    int level, showed;
    bool opens;
  };
  // The prompt level is the 4 that the first start stores as RateUsAfter. Level 5 with the prompt
  // not yet shown stays closed, so the match is exact and not "at least".
  for (const Case c : {Case{4, 0, true}, Case{4, 1, false}, Case{3, 0, false}, Case{5, 0, false}}) {
    MenuFixture f;
    // This first start only writes the defaults; the case's values go in afterwards, where they
    // cannot be overwritten by them.
    f.Start();
    f.Close();
    f.store->SetInt("CurrentLevel", c.level);
    f.store->SetInt("RateUsShowed", c.showed);
    f.Start();
    EXPECT_EQ(f.Shown(f.menu->RateUsPanel), c.opens) << c.level << "/" << c.showed;
    EXPECT_EQ(f.Int("RateUsShowed"), c.opens ? 1 : c.showed);
    if (!c.opens) continue;
    EXPECT_EQ(f.menu->CurrentLevelText->text, "Level 5");
    f.menu->ButtonRateUsLater();
    f.Close();
    f.Start();
    EXPECT_FALSE(f.Shown(f.menu->RateUsPanel)) << "shown once only";
  }
}

TEST(MainMenuSettings, TheSwitchesFlipTheStoredSettingsAndActAtOnce) {
  MenuFixture f;
  f.Start();
  f.menu->ButtonOpenSettings();
  EXPECT_TRUE(f.Shown(f.menu->SettingsPanel));
  EXPECT_FALSE(f.Shown(f.menu->StartPanel));

  // Opening the settings may have clicked already, so the count starts again here.
  f.clickCount = 0;
  f.menu->ButtonChangeSoundEffect();
  EXPECT_EQ(f.Int("SoundsEffect"), 0);
  EXPECT_EQ(f.menu->SoundButtonImage->sprite, "off");
  EXPECT_EQ(f.clickCount, 0) << "turning effects off is silent";
  f.menu->ButtonChangeSoundEffect();
  EXPECT_EQ(f.Int("SoundsEffect"), 1);
  EXPECT_EQ(f.menu->SoundButtonImage->sprite, "on");
  EXPECT_EQ(f.clickCount, 1) << "turning them on plays the click";

  // Without music playing at this point, the later check that it stopped would pass for nothing.
  ASSERT_TRUE(f.music->isPlaying());
  f.menu->ButtonChangeMusic();
  EXPECT_EQ(f.Int("Music"), 0);
  EXPECT_FALSE(f.music->isPlaying());
  EXPECT_EQ(f.menu->MusicButtonImage->sprite, "off");
  f.menu->ButtonChangeMusic();
  EXPECT_TRUE(f.music->isPlaying());

  f.menu->ButtonBackToMain();
  EXPECT_TRUE(f.Shown(f.menu->StartPanel));
  EXPECT_FALSE(f.Shown(f.menu->SettingsPanel));
}

TEST(MainMenuPreview, BothSidesStandOnTheFirstBoardDressedAsStored) {
  MenuFixture f;
  f.Start();
  ASSERT_EQ(LevelHolder::instance->StagesList.size(), 2u) << "level 0 has two boards";
  EXPECT_FLOAT_EQ(LevelHolder::instance->StagesList[1]->transform().position().z, 18);
  ASSERT_TRUE(f.menu->CurrentPlayerBall);
  EXPECT_EQ(f.menu->CurrentPlayerBall->name(), "ball1");
  EXPECT_EQ(f.menu->CurrentPlayerBall->transform().position(), kPlayerMarker);
  ASSERT_TRUE(f.menu->playerSkinsManger);
  // The character stands beside and behind its ball: from the marker (-1, 0.5, 2) the offset gives
  // (-1.25, 0.5, 1.5).
  EXPECT_EQ(f.menu->playerSkinsManger->transform().position(), kPlayerMarker + engine::Vector3(-0.25f, 0, -0.5f));
  EXPECT_EQ(f.menu->playerSkinsManger->SkinRenderer->material, "skin1") << "the profile's character";

  ASSERT_TRUE(f.menu->AiSkinsManger);
  // The AI's looks are not known in advance, so the stored indices are read back and the scene is
  // held against them: a stored ball of 1 must give an object named "AiBall1".
  const int ball = f.Int("AiCurrentBall"), skin = f.Int("AiCurrentSkin");
  ASSERT_TRUE(f.menu->AiBall);
  EXPECT_EQ(f.menu->AiBall->name(), "AiBall" + std::to_string(ball)) << "the very looks the level will use";
  EXPECT_EQ(f.menu->AiSkinsManger->SkinRenderer->material,
            f.menu->skinsData.SkinsMaterials[static_cast<std::size_t>(skin)]);
  EXPECT_EQ(f.menu->AiBall->transform().position(), kAiMarker);
}

TEST(MainMenuGold, TheHeaderFollowsTheEconomyWhileItLives) {
  MenuFixture f;
  f.FreshProfile();
  engine::Text* text = nullptr;
  GameObject* header = nullptr;
  f.world.Build([&] {
    header = f.world.CreateObject("Header");
    text = header->AddComponent<engine::Text>();
    header->AddComponent<HeaderScript>()->goldText = text;
  });
  EXPECT_EQ(text->text, "0");
  f.economy->GiveGold(50, true);
  EXPECT_EQ(text->text, "50");
  f.world.Destroy(header);
  f.world.Frame();
  f.economy->GiveGold(50, true);  // must not touch the destroyed header
  EXPECT_EQ(f.Plain("Gold"), "100");
}

TEST(MainMenuGold, TheBonusPaysOnceThroughTheEconomyWhenTheRewardIsGranted) {
  MenuFixture f;
  f.Start();
  f.events.clear();
  f.menu->ButtonAddReward();
  f.menu->ButtonAddReward();  // listed once however often pressed
  EXPECT_THAT(f.events, ElementsAre("V2_AdReward", "V2_Ad", "V2_AdReward", "V2_Ad"));
  EXPECT_EQ(f.Plain("Gold"), "1500") << "nothing before the reward";
  // Stands for the ad network granting the reward. One payment makes 1500 + 1500 = 3000; a handler
  // listed twice would make 4500.
  VandrelAdsManager::instance->OnUserEarnedReward.Invoke();
  EXPECT_EQ(f.Plain("Gold"), "3000");
  EXPECT_EQ(f.menu->Money, 3000);
  EXPECT_EQ(f.menu->MoneyText->text, "3000");
  VandrelAdsManager::instance->OnUserEarnedReward.Invoke();
  EXPECT_EQ(f.Plain("Gold"), "3000") << "the handler removed itself";
}

TEST(MainMenuPromo, ThePromoButtonSaysPromoCodesAreUnavailableUntilTheWindowExists) {
  MenuFixture f;
  f.Start();
  f.menu->ButtonOpenPromoCode();
  bool said = false;
  for (const auto& line : engine::Log::Captured()) said |= line.text == "Promo codes are unavailable in this build";
  EXPECT_TRUE(said);
  GameObject* window = f.world.CreateObject("PromoCodeUI");
  // Hidden beforehand, so finding it active shows that the button opened it.
  window->SetActive(false);
  f.menu->promoCodeUI = window;
  f.menu->ButtonOpenPromoCode();
  EXPECT_TRUE(window->activeSelf());
}

TEST(MenuShop, ThreeDrawsSpendTheGoldAndTheFourthIsRefused) {
  MenuFixture f;
  f.Start();
  f.menu->ButtonOpenShop();
  ASSERT_EQ(f.menu->Money, 1500);
  for (int draw = 1; draw <= 3; ++draw) {
    // A draw costs 500, so the three rounds leave 1000, 500 and 0, while the owned count goes 2,
    // 3, 4 with the slot owned from the start.
    f.menu->ButtonBuySkin();
    // Paid and won at the press, before the highlight has shown anything.
    EXPECT_EQ(f.Plain("Gold"), std::to_string(1500 - 500 * draw));
    EXPECT_EQ(f.Owned("OwnedSkins"), 1 + draw);
    const std::vector<int>& list = f.menu->lastDraw();
    // Stops the test if the list has another length, since the next check reads its last entry.
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(f.store->GetString("OwnedSkins")[static_cast<std::size_t>(list.back())], '1') << "the 50th entry wins";
    EXPECT_TRUE(f.menu->drawRunning());
    // Nine seconds is enough for the highlight to finish, so each round starts with no draw
    // running.
    StepSeconds(f.world, 9);
    EXPECT_FALSE(f.menu->drawRunning());
  }
  EXPECT_EQ(f.menu->Money, 0);
  EXPECT_EQ(f.store->GetString("OwnedSkins").size(), 9u);
  f.clickCount = 0;
  f.menu->ButtonBuySkin();
  EXPECT_EQ(f.clickCount, 1) << "only the click";
  EXPECT_EQ(f.Owned("OwnedSkins"), 4);
  EXPECT_EQ(f.Plain("Gold"), "0");
  EXPECT_FALSE(f.menu->drawRunning());
}

TEST(MenuShop, TheHighlightHopsAndTheShelfEndsOnTheSelectionWithTheWinnerShown) {
  MenuFixture f;
  f.Start();
  f.menu->ButtonOpenShop();
  f.menu->ButtonBuySkin();
  // A copy, so the comparisons after the draw do not depend on what the menu does with its own
  // list.
  const std::vector<int> list = f.menu->lastDraw();
  const auto& shelf = f.menu->SkinButtonsArray;
  std::vector<int> seen;
  // The frame limit turns a draw that never ends into a failed check below instead of a test that
  // hangs.
  for (int frame = 0; frame < 600 && f.menu->drawRunning(); ++frame) {
    // Slot 0 is left out because it is the selected one and has its highlight lit anyway. A slot
    // is noted only when it differs from the last one noted, so a highlight resting for several
    // frames counts as one hop.
    for (int i = 0; i < 9; ++i)
      if (i != 0 && Highlight(shelf, i)->activeSelf() && (seen.empty() || seen.back() != i)) seen.push_back(i);
    f.world.Frame();
  }
  EXPECT_FALSE(f.menu->drawRunning());
  EXPECT_GT(seen.size(), 5u) << "the highlight moves over the candidates";
  for (int i : seen) EXPECT_NE(std::find(list.begin(), list.end(), i), list.end());
  // After the draw: the selection highlight only, the winner's face owned with its picture.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Highlight(shelf, i)->activeSelf(), i == 0) << i;
  const auto& won = shelf[static_cast<std::size_t>(list.back())];
  EXPECT_EQ(won->sprite, "owned");
  EXPECT_TRUE(won->transform().GetChild(1)->gameObject().activeSelf());
  // After one draw only slot 0 and the winner are owned, so slot 1 must still be unknown; if slot
  // 1 is the winner, slot 2 is looked at instead.
  EXPECT_EQ(shelf[list.back() == 1 ? 2u : 1u]->sprite, "unknown");
}

TEST(MenuShop, TheLastItemIsGrantedAtOnceAndAFullShelfTakesNoGold) {
  MenuFixture f;
  f.Start();
  // Only slot 7 is missing. The menu is closed and started again so that it works from these
  // flags.
  f.store->SetString("OwnedBalls", "111111101");
  f.Close();
  f.Start();
  f.economy->GiveGold(1000, true);
  f.menu->UpdateMoney(1000);
  f.menu->ButtonBuyBall();
  EXPECT_EQ(f.store->GetString("OwnedBalls"), "111111111");
  EXPECT_FALSE(f.menu->drawRunning()) << "no highlight for a single candidate";
  // 1500 from the first start plus 1000 given, less 500 for the ball, leaves 2000.
  EXPECT_EQ(f.Plain("Gold"), "2000");
  f.menu->ButtonBuyBall();
  EXPECT_EQ(f.Plain("Gold"), "2000") << "nothing left to win, nothing taken";
}

TEST(MenuShop, QuittingDuringTheHighlightKeepsWhatWasBought) {
  MenuFixture f;
  f.Start();
  f.menu->ButtonBuyBall();
  // Copied out now, because the menu that holds the list is gone after Close.
  const int winner = f.menu->lastDraw().back();
  StepSeconds(f.world, 1);
  f.Close();  // the menu goes mid-draw
  EXPECT_EQ(f.store->GetString("OwnedBalls")[static_cast<std::size_t>(winner)], '1');
  EXPECT_EQ(f.Plain("Gold"), "1000");
}

TEST(MenuShop, TheArrowsStepBetweenTheTwoShelvesAndStopAtTheEnds) {
  MenuFixture f;
  f.Start();
  f.menu->ButtonOpenShop();
  // The three presses counted below are previous at the first shelf, next to the second, and next
  // at the second; only the middle one changes the shelf.
  f.clickCount = 0;
  f.menu->ButttonPreviousSubPanel();
  EXPECT_EQ(f.menu->currentSubPanel, 0);
  f.menu->ButttonNextSubPanel();
  EXPECT_EQ(f.menu->currentSubPanel, 1);
  EXPECT_TRUE(f.Shown(f.menu->BallShopPanel));
  EXPECT_FALSE(f.Shown(f.menu->SkinShopPanel));
  EXPECT_FALSE(f.Shown(f.menu->NextButton));
  EXPECT_TRUE(f.Shown(f.menu->PreviousButton));
  EXPECT_EQ(f.menu->BallsUpImage->sprite, "ball_0");
  f.menu->ButttonNextSubPanel();
  EXPECT_EQ(f.menu->currentSubPanel, 1);
  EXPECT_EQ(f.clickCount, 3) << "every press clicks, even at the ends";
  f.menu->ButtonCloseShop();
  EXPECT_FALSE(f.Shown(f.menu->ShopPanel));
  EXPECT_TRUE(f.Shown(f.menu->StartPanel));
}
