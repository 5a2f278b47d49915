// The window's small effects, drawn and captured: a coin picked up sparkles and flies to the
// gold counter, the board the view moves to slides in, a full surprise box wobbles. The world
// runs on the fixed clock, so each capture is at a known moment of its effect.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "frontend/AudioPlayer.h"
#include "frontend/EffectCurves.h"
#include "frontend/Frontend.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/MeshRenderer.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"
#include "support/MainCamera.h"
#include "support/CapturedFrame.h"
#include "support/WindowFrames.h"

namespace frontend {
namespace {

using testing_support::StepWindowFrames;

using Picture = testing_support::CapturedFrame;

// Gold and the warm glints around it: strong red and green, little blue. Nothing else in these
// scenes (a green board, a blue sky, a red marker) is that colour.
bool Golden(const std::uint8_t* p) { return p[0] > 190 && p[1] > 130 && p[2] < 140 && p[0] > p[2] + 90; }

engine::GameObject* UiPicture(engine::World& world, engine::Transform& canvas, const char* name, glm::vec2 anchor,
                              glm::vec2 size, const char* sprite, engine::Color colour) {
  engine::GameObject* o = world.CreateObject(name, &canvas);
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->anchor = {anchor.x, anchor.y};
  rt->sizeDelta = {size.x, size.y};
  auto* image = o->AddComponent<engine::Image>();
  image->sprite = sprite;
  image->color = colour;
  return o;
}

engine::GameObject* Block(engine::World& world, const char* name, engine::Vector3 at, engine::Vector3 scale,
                          engine::Color colour, engine::Transform* parent = nullptr) {
  engine::GameObject* o = world.CreateObject(name, parent);
  o->transform().SetPosition(at);
  o->transform().SetLocalScale(scale);
  o->AddComponent<engine::MeshRenderer>()->color = colour;
  return o;
}

class EffectsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (Xvfb is started by the window tests' environment)";
    camera = testing_support::AddMainCamera(world);
    LookAtBoard(0);
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
  }
  void Open() {
    WindowOptions options;
    options.vsync = false;
    ASSERT_TRUE(window.Open(options, world));
  }
  void LookAtBoard(float z) {
    camera->transform().SetPosition({0, 4, z - 6});
    camera->transform().LookAt({0, 0, z + 4});
  }
  // The next frame's picture. With BENDSHOT_EFFECT_SHOTS set to a folder, each is kept there
  // as a PNG too, to look at by eye.
  Picture Capture() {
    window.RequestCapture();
    StepWindowFrames(window, 1);
    if (const char* folder = std::getenv("BENDSHOT_EFFECT_SHOTS"))
      window.SaveScreenshot(std::string(folder) + "/" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                            std::to_string(++captures) + ".png");
    return {window.captured(), window.capturedWidth(), window.capturedHeight()};
  }
  glm::vec2 OnScreen(engine::Vector3 p) const {
    const engine::Vector3 s = camera->WorldToScreenPoint(p);
    return {s.x, s.y};
  }

  engine::World world{std::make_unique<engine::FixedClock>()};
  Frontend window;
  engine::Camera* camera = nullptr;
  engine::GameObject* canvas = nullptr;
  int captures = 0;
};

// A board with a coin on it and the ball upon the coin, as the frame before the ball takes it.
engine::GameObject* CoinUnderTheBall(engine::World& world) {
  Block(world, "Board", {0, -0.1f, 4}, {6, 0.2f, 14}, {0.3f, 0.7f, 0.35f, 1});
  engine::GameObject* coin = world.CreateObject("Gold");
  coin->SetTag("Gold");
  coin->transform().SetPosition({0.8f, 0.5f, 2});
  Block(world, "Coin", {0.8f, 0.5f, 2}, {0.45f, 0.45f, 0.04f}, {1, 0.7f, 0.05f, 1}, &coin->transform());
  engine::GameObject* ball = Block(world, "Ball", {0.3f, 0.5f, 1.6f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.3f, 1, 1});
  ball->SetTag("Ball");
  return coin;
}

TEST_F(EffectsWindow, ACoinTakenSparklesWhereItWasAndFliesAlongItsArcToTheGoldCounter) {
  engine::GameObject* coin = CoinUnderTheBall(world);
  // The gold counter's coin in the top-right corner, far from the board.
  UiPicture(world, canvas->transform(), "GoldIcon", {0.88f, 0.93f}, {96, 96}, "coin", engine::Color::White());
  Open();
  StepWindowFrames(window, 5);
  const glm::vec2 taken = OnScreen(coin->transform().position());
  const glm::vec2 counter{540 * 0.88f, 960 * 0.93f};
  const Picture before = Capture();
  const glm::vec2 mid = effects::FlightPoint(taken, counter, 0.5f);
  ASSERT_EQ(before.Count(mid, 14, Golden), 0) << "nothing golden on the way before the coin is taken";

  world.Destroy(coin);  // as the ball's touch does
  StepWindowFrames(window, 1);
  ASSERT_FALSE(world.FindAny("Gold")) << "gone at the end of that frame; the next one sees it taken";
  // Captures at frames counted from the one that sees it taken (1/60 s each).
  int frame = 0;
  const auto captureAt = [&](int wanted) {
    StepWindowFrames(window, wanted - frame);
    frame = wanted + 1;
    return Capture();
  };
  const auto progressAt = [](int frames) { return static_cast<float>(frames) / 60.0f / effects::kFlightSeconds; };

  // A tenth of a second on: glints all around where it was, its own mesh gone with it.
  const Picture burst = captureAt(6);
  const int ringOfGlints = burst.Count(taken, 70, Golden) - burst.Count(taken, 12, Golden);
  EXPECT_GT(ringOfGlints, 25) << "glints thrown out around " << taken.x << "," << taken.y;

  // Half way through its flight the icon is on its arc, bowed above the straight line; late in
  // the flight it is close by the counter, not yet on it.
  const Picture half = captureAt(15);
  const glm::vec2 onArc = effects::FlightPoint(taken, counter, progressAt(15));
  EXPECT_GT(half.Count(onArc, 12, Golden), 60) << "the coin icon at " << onArc.x << "," << onArc.y;
  const glm::vec2 chord = glm::normalize(counter - taken);
  const glm::vec2 fromLine = onArc - taken;
  EXPECT_GT(std::abs(fromLine.x * chord.y - fromLine.y * chord.x), 25) << "a bowed arc, not the straight line";
  const Picture late = captureAt(21);
  const glm::vec2 nearCounter = effects::FlightPoint(taken, counter, progressAt(21));
  ASSERT_GT(glm::distance(nearCounter, counter), 60) << "the test looks beside the counter, not on it";
  EXPECT_GT(late.Count(nearCounter, 12, Golden), 40)
      << "the icon by the counter at " << nearCounter.x << "," << nearCounter.y;

  // Landed and done: nothing golden left on the way.
  const Picture after = captureAt(60);
  EXPECT_EQ(after.Count(onArc, 14, Golden), 0);
  EXPECT_EQ(after.Count(nearCounter, 14, Golden), 0);
}

// The game has no sound for a pick-up; the window chimes for a coin taken, and only when the
// player has sound effects on.
TEST(EffectsWindowSound, ACoinTakenChimesOnlyWithSoundEffectsOn) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (Xvfb is started by the window tests' environment)";
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that plays into nothing, on any machine
  const struct {
    const char* what;
    std::function<bool()> soundEffectsOn;
    bool chimes;
  } cases[] = {
      {"sound effects on", [] { return true; }, true},
      {"sound effects off", [] { return false; }, false},
      {"no setting given (a tool's window)", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::World world{std::make_unique<engine::FixedClock>()};
    testing_support::AddMainCamera(world, {0, 4, -6}, {0, 0, 4});
    engine::GameObject* coin = CoinUnderTheBall(world);
    Frontend window;
    WindowOptions options;
    options.vsync = false;
    options.soundEffectsOn = c.soundEffectsOn;
    ASSERT_TRUE(window.Open(options, world));
    // The device opens a few frames in, once the first frames are shown.
    for (int frame = 0; frame < 30 && !window.audio()->hasDevice(); ++frame) StepWindowFrames(window, 1);
    ASSERT_TRUE(window.audio()->hasDevice()) << "the dummy audio device did not open";
    EXPECT_FALSE(window.audio()->IsPlaying(sound::Recipe::Coin)) << "no chime before the take";
    world.Destroy(coin);
    StepWindowFrames(window, 2);  // the frame it goes, then the one that sees it taken
    EXPECT_EQ(window.audio()->IsPlaying(sound::Recipe::Coin), c.chimes);
  }
}

TEST_F(EffectsWindow, TheBoardTheViewMovesToSlidesInFromTheSideAndSettles) {
  // Two boards of a level, one behind the other, each with a red post on its middle line.
  engine::GameObject* holder = world.CreateObject("LevelHolder");
  for (int i = 0; i < 2; ++i) {
    engine::GameObject* board = world.CreateObject("Board" + std::to_string(i), &holder->transform());
    board->transform().SetPosition({0, 0, 18.0f * static_cast<float>(i)});
    Block(world, "Floor", {0, -0.1f, 18.0f * static_cast<float>(i) + 8}, {6, 0.2f, 16}, {0.3f, 0.7f, 0.35f, 1},
          &board->transform());
    Block(world, "Post", {0, 0.6f, 18.0f * static_cast<float>(i) + 6}, {0.5f, 1.2f, 0.5f}, {0.95f, 0.1f, 0.1f, 1},
          &board->transform());
  }
  const auto red = [](const std::uint8_t* p) { return p[0] > 90 && p[1] * 3 < p[0] && p[2] * 3 < p[0]; };
  Open();
  StepWindowFrames(window, 30);  // the first board's own arrival is over
  const glm::vec2 post0 = OnScreen({0, 0.6f, 6});
  EXPECT_GT(Capture().Count(post0, 6, red), 100) << "the first board's post in its place";

  // The view moves on to the second board: it starts out to the side and slides in, fast
  // first and gently at the end.
  LookAtBoard(18);
  const glm::vec2 post1 = OnScreen({0, 0.6f, 24});
  const glm::vec2 startedAt = OnScreen({effects::kBoardSlideDistance, 0.6f, 24});
  ASSERT_GT(startedAt.x - post1.x, 60) << "the slide's start is well clear of the post's place";
  int frame = 0;
  const auto captureAt = [&](int wanted) {
    StepWindowFrames(window, wanted - frame);
    frame = wanted + 1;
    return Capture();
  };
  const Picture early = captureAt(2);
  const float left = effects::BoardSlideLeft(2 / 60.0f);
  const glm::vec2 slidingAt = OnScreen({effects::kBoardSlideDistance * left, 0.6f, 24});
  EXPECT_EQ(early.Count(post1, 6, red), 0) << "not yet in its place";
  EXPECT_GT(early.Count(slidingAt, 6, red), 60) << "on its way, at " << slidingAt.x << "," << slidingAt.y;
  EXPECT_GT(slidingAt.x - post1.x, 25);
  const Picture settled = captureAt(24);
  EXPECT_GT(settled.Count(post1, 6, red), 100) << "in its place once the slide is over";
}

TEST_F(EffectsWindow, AFullSurpriseBoxWobblesBeforeItOpensAndOnlyThen) {
  // The box's picture (a plain magenta square here) over its percent label.
  UiPicture(world, canvas->transform(), "SurpiseBoxPicture", {0.5f, 0.6f}, {420, 420}, "", {1, 0, 1, 1});
  engine::GameObject* label = world.CreateObject("SliderText", &canvas->transform());
  auto* rt = label->AddComponent<engine::RectTransform>();
  rt->anchor = {0.5f, 0.3f};
  rt->sizeDelta = {400, 100};
  auto* percent = label->AddComponent<engine::Text>();
  percent->text = "80 %";
  percent->fontSize = 64;
  Open();
  // The square spans 210 x 210 pixels about (270, 576). A lean pokes one top corner out above
  // its top edge while the other drops inside: count magenta in the band just above, each half.
  const auto magenta = [](const std::uint8_t* p) { return p[0] > 200 && p[2] > 200 && p[1] < 60; };
  const int top = 576 + 105;
  const auto lean = [&](const Picture& p) {
    const int leftHalf = p.CountIn(150, top + 2, 268, top + 16, magenta);
    const int rightHalf = p.CountIn(272, top + 2, 390, top + 16, magenta);
    return std::abs(leftHalf - rightHalf);
  };
  int most = 0;
  for (int i = 0; i < 10; ++i) most = std::max(most, lean(Capture()));
  EXPECT_LT(most, 20) << "a box on its way to 80 % stands still";

  percent->text = "100 %";
  int leaning = 0;
  most = 0;
  for (int i = 0; i < 30; ++i) {  // the half second of the wobble
    const int l = lean(Capture());
    most = std::max(most, l);
    leaning += l > 150;
  }
  EXPECT_GT(most, 400) << "the full box leans well over";
  EXPECT_GE(leaning, 6) << "again and again: a wobble, not one tilt";
  most = 0;
  for (int i = 0; i < 10; ++i) most = std::max(most, lean(Capture()));
  EXPECT_LT(most, 20) << "and then it is still, as the offer opens";
}

}  // namespace
}  // namespace frontend
