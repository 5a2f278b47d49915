/*
 * Runs the start-up chain frame by frame and watches it from outside, through the bar's fill, the
 * status text and the requests for scene "Main". StartUp builds the scene and wires the manager's
 * fields; the tests then only advance frames. One test follows the chain to its end, the other
 * starts it in a state that leads nowhere.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "app/InitializerManager.h"
#include "engine/Image.h"
#include "engine/Text.h"

using apptest::AppFixture;

namespace {

struct StartUp : AppFixture {
  InitializerManager* init = nullptr;
  engine::Image* bar = nullptr;
  engine::Text* status = nullptr;
  std::vector<std::string> loaded;

  StartUp() {
    // Stands in for the real scene and only records that it was asked for.
    world.RegisterScene("Main", [this](engine::World&) { loaded.push_back("Main"); });
    world.Build([&] {
      engine::GameObject* o = world.CreateObject("Initializer");
      bar = world.CreateObject("bar", &o->transform())->AddComponent<engine::Image>();
      bar->SetFillAmount(0);
      status = world.CreateObject("status", &o->transform())->AddComponent<engine::Text>();
      init = o->AddComponent<InitializerManager>();
      init->InitializerLoading = bar;
      init->ConnectionStatusTxt = status;
      init->Data = data;
    });
  }
};

}  // namespace

TEST(StartUpChain, FromAFreshManagerTheBarStepsToFullAndMainLoadsOnce) {
  StartUp s;
  s.data->IAP.reset();  // the chain reads the packaged catalog itself
  std::vector<float> fills;
  std::vector<std::string> states;
  // Stops at the first load, or after 240 frames (four seconds at 60 a second) so that a stuck
  // chain fails instead of hanging.
  for (int frame = 0; frame < 240 && s.loaded.empty(); ++frame) {
    s.world.Frame();
    const float fill = s.bar->fillAmount();
    // Records a status only when it changes, which turns many frames of the same text into one
    // entry.
    if (!s.status->text.empty() && (states.empty() || states.back() != s.status->text))
      states.push_back(s.status->text);
    fills.push_back(fill);
  }
  // Each step ends exactly on its mark, in order.
  auto frameAt = [&](float mark) {
    for (std::size_t i = 0; i < fills.size(); ++i)
      if (std::abs(fills[i] - mark) < 1e-5f) return static_cast<int>(i);
    // A missed mark gives -1, which fails either the check against 0 or the one that it comes
    // after the previous mark.
    return -1;
  };
  ASSERT_EQ(s.loaded, (std::vector<std::string>{"Main"}));
  const int at01 = frameAt(0.1f), at02 = frameAt(0.2f), at03 = frameAt(0.3f), at1 = frameAt(1.0f);
  EXPECT_GE(at01, 0);
  EXPECT_LT(at01, at02);
  EXPECT_LT(at02, at03);
  EXPECT_LT(at03, at1);
  // Four half-second steps: about two seconds from the first frame to the menu.
  EXPECT_NEAR(static_cast<double>(fills.size()) / 60.0, 2.0, 0.1);
  EXPECT_FLOAT_EQ(s.bar->fillAmount(), 1.0f);
  EXPECT_EQ(states, (std::vector<std::string>{"DataPlayerFromDivice", "DataFileSaves", "Ready"}));
  EXPECT_TRUE(GameManager::Player != nullptr) << "the profile was loaded on the way";
  EXPECT_TRUE(s.init->gameObject().persistent());
  // Calling the ready step again never asks for the menu twice.
  s.init->Initializer();
  s.init->Initializer();
  EXPECT_EQ(s.loaded.size(), 1u);
}

TEST(StartUpChain, StatesOutsideTheChainStopIt) {
  StartUp s;
  // Set before the first frame, so the chain never takes its first step.
  s.init->InitializeEnum = MetaData::InitEnum::NeverComplete;
  for (int i = 0; i < 120; ++i) s.world.Frame();
  EXPECT_FLOAT_EQ(s.bar->fillAmount(), 0.0f);
  EXPECT_TRUE(s.loaded.empty());
}
