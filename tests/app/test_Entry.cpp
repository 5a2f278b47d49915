// The splash and the initializer share one request of scene "Main", whichever gets there first,
// and the loading screen goes once the menu is there.

#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/Entry.h"
#include "app/InitializerManager.h"
#include "engine/Image.h"
#include "support/Frames.h"

using testing_support::StepSeconds;

using apptest::AppFixture;

namespace {

struct Splash : AppFixture {
  InitializerManager* init = nullptr;
  Entry* entry = nullptr;
  engine::Image* fullbar = nullptr;
  engine::GameObject* logoPanel = nullptr;
  engine::GameObject* canvas = nullptr;
  int mainLoads = 0;
  bool profileBeforeMain = true;

  Splash(bool withInitializer, float waitTime) {
    world.DontDestroyOnLoad(&manager->gameObject());  // as the game's application objects are
    world.RegisterScene("Main", [this](engine::World&) {
      ++mainLoads;
      if (!GameManager::Player) profileBeforeMain = false;
    });
    world.Build([&] {
      if (withInitializer) {
        engine::GameObject* o = world.CreateObject("Initializer");
        canvas = world.CreateObject("InitializeCanvas", &o->transform());
        auto* bar = world.CreateObject("bar", &o->transform())->AddComponent<engine::Image>();
        bar->SetFillAmount(0);
        init = o->AddComponent<InitializerManager>();
        init->InitializerLoading = bar;
        init->InitializeCanvas = canvas;
        init->Data = data;
      }
      engine::GameObject* s = world.CreateObject("Splash");
      logoPanel = world.CreateObject("LogoPanel", &s->transform());
      fullbar = world.CreateObject("Fullbar", &s->transform())->AddComponent<engine::Image>();
      fullbar->SetFillAmount(0);
      entry = s->AddComponent<Entry>();
      entry->waitTime = waitTime;
      entry->LogoPanel = logoPanel;
      entry->fullbar = fullbar;
    });
  }
};

}  // namespace

TEST(Splash, MainLoadsOnceAfterTheProfileWhicheverComesFirst) {
  // 0.01 s waits: the splash is ready long before the profile; 1 s: the initializer's bar is
  // full first; 0.95 s: both within a frame or two of each other.
  for (float wait : {0.01f, 1.0f, 0.95f}) {
    Splash s(true, wait);
    StepSeconds(s.world, 4);
    EXPECT_EQ(s.mainLoads, 1) << "wait " << wait;
    EXPECT_TRUE(s.profileBeforeMain) << "wait " << wait;
    EXPECT_FALSE(s.canvas->activeSelf()) << "the loading screen goes with the menu's arrival";
  }
}

TEST(Splash, AloneItFadesInHidesItsLogoAndFillsItsBarToTheLoad) {
  Splash s(false, 1);
  StepSeconds(s.world, 1);
  EXPECT_TRUE(s.entry->start);
  EXPECT_TRUE(s.logoPanel->activeSelf());
  StepSeconds(s.world, 0.3);
  EXPECT_FALSE(s.logoPanel->activeSelf()) << "hidden after the first wait";
  EXPECT_EQ(s.mainLoads, 0);
  StepSeconds(s.world, 1.2);
  EXPECT_EQ(s.mainLoads, 1);
}
