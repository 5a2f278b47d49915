// The window effects' timing, paths and triggers, without a window: how a board slides, where
// a flying coin is, how a full box wobbles, which vanished pick-ups count as taken, which
// board is in view and where each counter is.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/BoardSlide.h"
#include "frontend/EffectCurves.h"
#include "frontend/ParticlePool.h"
#include "frontend/PickupWatch.h"
#include "frontend/ScreenEffects.h"
#include "frontend/UiLayout.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/Text.h"

namespace frontend {
namespace {

// BoardSlideLeft gives the share of the way still to go, from 1 at the start to 0 in place, so the
// tests further down multiply it by the slide's distance.
TEST(EffectCurves, ABoardSlidesInFastFirstAndSettlesInTime) {
  const float T = effects::kBoardSlideSeconds;
  EXPECT_FLOAT_EQ(effects::BoardSlideLeft(0), 1);
  EXPECT_FLOAT_EQ(effects::BoardSlideLeft(T), 0);
  // A negative time reads as in place, not as waiting at the side, so the curve jumps from 0 to 1
  // at the very start.
  EXPECT_FLOAT_EQ(effects::BoardSlideLeft(-0.1f), 0) << "nothing before it starts";
  EXPECT_FLOAT_EQ(effects::BoardSlideLeft(5), 0) << "nor long after";
  EXPECT_LT(effects::BoardSlideLeft(T / 3), 0.35f) << "most of the way in the first third: an ease-out";
  // The start value 1 is the curve's own value at time 0, so step 1 must already be below it. The
  // strict comparison also rejects a flat stretch.
  float last = 1;
  for (int i = 1; i <= 30; ++i) {
    const float left = effects::BoardSlideLeft(T * static_cast<float>(i) / 30);
    EXPECT_LT(left, last) << "it never slides back, step " << i;
    last = left;
  }
}

TEST(EffectCurves, AFlightRunsFromTheTakeToTheCounterOnAnUpwardBowedArc) {
  struct Case {
    glm::vec2 from, to;
  };
  // The pairs fly right and left, up, level and down. None goes straight up or down: the line's
  // height below divides by to.x - from.x, which must not be 0.
  for (const Case& c : {Case{{270, 400}, {475, 893}}, Case{{400, 300}, {60, 900}}, Case{{100, 500}, {500, 500}},
                        Case{{500, 500}, {100, 520}}, Case{{300, 800}, {60, 300}}}) {
    SCOPED_TRACE(::testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
    EXPECT_LT(glm::distance(effects::FlightPoint(c.from, c.to, 0), c.from), 1e-3f);
    EXPECT_LT(glm::distance(effects::FlightPoint(c.from, c.to, 1), c.to), 1e-3f);
    EXPECT_LT(glm::distance(effects::FlightPoint(c.from, c.to, 7), c.to), 1e-3f) << "past the end it rests there";
    // Above the straight line half way: the line's height at the point's x is below it.
    const glm::vec2 mid = effects::FlightPoint(c.from, c.to, 0.5f);
    // Follows the straight line to the arc point's own x. For {100, 500} to {500, 500} the line
    // stays at 500 and the distance is 400, so the middle of the arc must lie above 520.
    const float lineY = c.from.y + (c.to.y - c.from.y) * (mid.x - c.from.x) / (c.to.x - c.from.x);
    EXPECT_GT(mid.y, lineY + 0.05f * glm::distance(c.from, c.to));
    // One more than the whole distance, so that step 0, which is still at the start, passes the
    // strict comparison too.
    float last = glm::distance(c.from, c.to) + 1;
    for (int i = 0; i <= 40; ++i) {
      const float d = glm::distance(effects::FlightPoint(c.from, c.to, static_cast<float>(i) / 40), c.to);
      EXPECT_LT(d, last) << "always closing in, step " << i;
      last = d;
    }
  }
  EXPECT_GT(effects::FlightScale(0.2f), 1.2f) << "the icon pops up as it leaves";
  EXPECT_LT(effects::FlightScale(1), 0.8f) << "and shrinks into the counter";
}

TEST(EffectCurves, AFullBoxWobblesBackAndForthForHalfASecondOnly) {
  const float T = effects::kShakeSeconds;
  // Both ends of the wobble are in the list, and the comparisons are exact: a tiny remainder of a
  // sine at T would not pass as still.
  for (float t : {-0.2f, 0.0f, T, T + 0.01f, 3.0f}) {
    EXPECT_EQ(effects::ShakeDegrees(t), 0) << "still at " << t;
    EXPECT_EQ(effects::ShakeScale(t), 1) << "its own size at " << t;
  }
  float most = 0;
  int turns = 0;
  float last = 0;
  // Samples strictly inside the wobble, from T/300 to 299T/300, as the still ends are checked
  // above.
  for (int i = 1; i < 300; ++i) {
    const float a = effects::ShakeDegrees(T * static_cast<float>(i) / 300);
    most = std::max(most, std::fabs(a));
    // A negative product means the lean changed sides since the last sample that was not 0.
    if (a * last < 0) ++turns;
    // Skipping zeros keeps a turn that passes exactly through 0: leans of 3, 0, -3 still count as
    // one turn.
    if (a != 0) last = a;
  }
  EXPECT_GT(most, 8) << "a lean to see";
  EXPECT_LE(most, 12.01f) << "but not a spin";
  EXPECT_GE(turns, 6) << "back and forth: a wobble";
  EXPECT_GT(effects::ShakeScale(T / 2), 1.03f);
}

TEST(ParticlePool, APickupsGlintsFlyOutEveryWayAsSoftStreaksAndSoonGo) {
  ParticlePool pool(200);
  pool.Confetti({0, 1, 0}, {0, 1, 0}, 10);
  pool.Sparkle({2, 0.5f, 6}, {1, 0.74f, 0.12f, 1}, 40);
  ASSERT_EQ(pool.alive(), 50u);
  // Six steps make a tenth of a second, so a glint more than 0.15 away has averaged over 1.5 units
  // a second.
  for (int i = 0; i < 6; ++i) pool.Update(1 / 60.0f);
  int sparks = 0, left = 0, right = 0, near = 0, far = 0;
  for (const auto& p : pool) {
    if (!p.spark()) continue;
    ++sparks;
    EXPECT_GT(glm::distance(p.position, glm::vec3(2, 0.5f, 6)), 0.15f) << "thrown out";
    // Each comparison adds 0 or 1, so these four count the glints on either side of the burst's
    // centre in x and in z.
    left += p.position.x < 2;
    right += p.position.x > 2;
    near += p.position.z < 6;
    far += p.position.z > 6;
    EXPECT_GT(p.colour.r, 0.95f) << "warm gold to white";
    EXPECT_LT(p.colour.b, p.colour.r);
  }
  EXPECT_EQ(sparks, 40);
  EXPECT_GT(std::min({left, right, near, far}), 5) << "every way round";
  // Drawn as streaks: soft across (the ribbon shader's v runs 0 to 1), where paper stays solid.
  std::vector<float> quads;
  pool.AppendQuads({1, 0, 0}, {0, 1, 0}, quads);
  ASSERT_EQ(quads.size(), 50 * ParticlePool::kFloatsPerParticle);
  int softQuads = 0;
  for (std::size_t q = 0; q < 50; ++q) {
    float low = 1, high = 0;
    for (std::size_t v = 0; v < 6; ++v) {
      // A particle is six vertices of nine floats, with v as the ninth: vertex 3 of a quad has it
      // at 3 * 9 + 8 = 35 from the quad's start.
      const float vCoord = quads[q * ParticlePool::kFloatsPerParticle + v * 9 + 8];
      low = std::min(low, vCoord);
      high = std::max(high, vCoord);
    }
    // Only a quad whose v reaches both 0 and 1 exactly is counted, which must give the 40 glints
    // and leave out the 10 pieces of paper.
    softQuads += low == 0 && high == 1;
  }
  EXPECT_EQ(softQuads, 40);
  // With the six steps above this makes 42 frames, or 0.7 seconds, since the burst.
  for (int i = 0; i < 36; ++i) pool.Update(1 / 60.0f);
  for (const auto& p : pool) EXPECT_FALSE(p.spark()) << "glints last well under a second; the confetti goes on";
}

// One frame of the scene walk as the renderer makes it: every object at its place.
void SeeFrame(PickupWatch& watch, const std::vector<engine::GameObject*>& objects) {
  // BeginFrame comes before the first See. Closing the frame is left to the caller, because
  // EndFrame returns the list the test checks.
  watch.BeginFrame();
  for (engine::GameObject* o : objects) {
    const engine::Vector3 p = o->transform().position();
    watch.See(*o, {p.x, p.y, p.z});
  }
}

// Three frames per case: one with everything drawn, one without the pick-up, and one more. A take
// needs a ball close by at the last sight of the pick-up, and the pick-up itself destroyed while
// its board stays.
TEST(PickupWatch, APickupGoneRightAfterABallWasUponItWasTakenOnce) {
  enum class Gone { Destroyed, WithItsBoard, Hidden };
  struct Case {
    const char* tag;
    float ballDistance;
    Gone gone;
    bool taken;
  };
  for (const Case& c : {Case{"Gold", 0.4f, Gone::Destroyed, true}, Case{"Key", 0.9f, Gone::Destroyed, true},
                        Case{"Gold", 4.0f, Gone::Destroyed, false},  // no ball near
                        Case{"Gold", 0.4f, Gone::WithItsBoard, false}, Case{"Gold", 0.4f, Gone::Hidden, false}}) {
    SCOPED_TRACE(::testing::Message() << c.tag << " ball " << c.ballDistance << " gone " << static_cast<int>(c.gone));
    engine::World world;
    engine::GameObject* board = world.CreateObject("Board");
    engine::GameObject* pickup = world.CreateObject("Pickup", &board->transform());
    pickup->SetTag(c.tag);
    pickup->transform().SetPosition({1, 0.5f, 6});
    engine::GameObject* ball = world.CreateObject("Ball");
    ball->SetTag("Ball");
    // The ball is off by the given distance along x alone: 0.4 puts it at x = 1.4, beside the
    // pick-up at x = 1.
    ball->transform().SetPosition({1 + c.ballDistance, 0.5f, 6});
    engine::GameObject* post = world.CreateObject("Post");
    PickupWatch watch;
    SeeFrame(watch, {pickup, ball, post});
    EXPECT_TRUE(watch.EndFrame().empty());
    // A hidden pick-up stays alive in the world and is merely not passed to SeeFrame, so being
    // undrawn must not be enough to count as taken.
    if (c.gone != Gone::Hidden) {
      // Destroying the board takes the pick-up with it, as its child. The world's frame then has
      // to run for the removal to be carried out before the watch looks again.
      world.Destroy(c.gone == Gone::Destroyed ? pickup : board);
      world.Frame();
    }
    SeeFrame(watch, {ball, post});  // not drawn either way
    const std::vector<TakenPickup> taken = watch.EndFrame();
    // An ASSERT, since taken[0] below must not be read from an empty list.
    ASSERT_EQ(taken.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(taken[0].kind, std::string(c.tag) == "Gold" ? PickupKind::Gold : PickupKind::Key);
      EXPECT_EQ(taken[0].world, glm::vec3(1, 0.5f, 6)) << "where it was last drawn";
    }
    SeeFrame(watch, {ball, post});
    EXPECT_TRUE(watch.EndFrame().empty()) << "reported once";
  }
}

class BoardSlideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::GameObject* cam = world.CreateObject("Main Camera");
    camera = cam->AddComponent<engine::Camera>();
    holder = world.CreateObject("LevelHolder");
    for (int i = 0; i < 3; ++i) {
      boards[i] = world.CreateObject("Board" + std::to_string(i), &holder->transform());
      // The boards start at z = 0, 18 and 36, so LookAt(4), LookAt(22) and LookAt(40) each aim 4
      // units into one of them.
      boards[i]->transform().SetPosition({0, 0, 18.0f * static_cast<float>(i)});
    }
    LookAt(4);
  }
  // The camera as the game's follow places it: behind and above, looking down the boards.
  void LookAt(float z) {
    // The camera stands 10 behind the point it looks at. For LookAt(22) it is at z = 12, still
    // short of the second board, so the board in view has to follow from where it looks and not
    // from where it stands.
    camera->transform().SetPosition({2.33f, 7.64f, z - 10});
    camera->transform().LookAt({0, 0, z});
  }
  engine::World world;
  engine::Camera* camera = nullptr;
  engine::GameObject* holder = nullptr;
  engine::GameObject* boards[3] = {};
};

TEST_F(BoardSlideTest, TheBoardComingIntoViewSlidesInAndTheOneInViewStaysPut) {
  BoardSlide slide;
  slide.Update(world, camera, 10.0);
  EXPECT_EQ(slide.board(), &boards[0]->transform()) << "the first board seen arrives too";
  // A null board is the resting state, reached at exactly one slide's length after the start.
  slide.Update(world, camera, 10.0 + effects::kBoardSlideSeconds);
  EXPECT_EQ(slide.board(), nullptr) << "and is in place after the slide";
  LookAt(14);  // further along the same board
  slide.Update(world, camera, 11.0);
  EXPECT_EQ(slide.board(), nullptr) << "moving within a board slides nothing";

  LookAt(22);  // the next stage
  slide.Update(world, camera, 12.0);
  ASSERT_EQ(slide.board(), &boards[1]->transform());
  // The slide's clock starts at the Update that first sees the board, here 12.0, so the whole
  // distance is still to go.
  EXPECT_FLOAT_EQ(slide.offset().x, effects::kBoardSlideDistance) << "it starts out to the side";
  EXPECT_EQ(slide.offset().y, 0);
  EXPECT_EQ(slide.offset().z, 0) << "sideways only: it does not run into its neighbours";
  slide.Update(world, camera, 12.0 + effects::kBoardSlideSeconds / 2);
  EXPECT_GT(slide.offset().x, 0);
  // An even slide would have half the distance left at half time; the ease-out must have under a
  // fifth.
  EXPECT_LT(slide.offset().x, effects::kBoardSlideDistance * 0.2f);
  // Half a second after the start, so kBoardSlideSeconds must not be longer than that.
  slide.Update(world, camera, 12.5);
  EXPECT_EQ(slide.board(), nullptr);
  LookAt(40);
  slide.Update(world, camera, 13.0);
  ASSERT_EQ(slide.board(), &boards[2]->transform());
  // The camera's way back to the podium at the level's end passes over the boards: none slides.
  LookAt(22);
  // The third board's slide from 13.0 is over by now, so a null board here means that going back
  // started no new one.
  slide.Update(world, camera, 14.0);
  EXPECT_EQ(slide.board(), nullptr);
  LookAt(4);
  slide.Update(world, camera, 14.1);
  EXPECT_EQ(slide.board(), nullptr);

  // A new level's boards in place of the old ones: its first board slides in.
  for (engine::GameObject* b : boards) world.Destroy(b);
  // Carries out the removals, so that the old boards have left the holder before the new one joins
  // it.
  world.Frame();
  engine::GameObject* fresh = world.CreateObject("Fresh", &holder->transform());
  LookAt(4);
  // The view went back to z = 4, which started nothing at 14.1. What differs now is that the board
  // there is a new object.
  slide.Update(world, camera, 20.0);
  EXPECT_EQ(slide.board(), &fresh->transform());
}

TEST_F(BoardSlideTest, NoHolderOrNoCameraSlidesNothing) {
  BoardSlide slide;
  slide.Update(world, nullptr, 1.0);
  EXPECT_EQ(slide.board(), nullptr);
  holder->SetActive(false);  // the holder hidden (and so not found) in a scene that shows no boards
  slide.Update(world, camera, 1.0);
  EXPECT_EQ(slide.board(), nullptr);
}

class CounterTest : public ::testing::Test {
 protected:
  engine::GameObject* Picture(const char* name, engine::Vector2 at, const char* sprite) {
    engine::GameObject* o = world.CreateObject(name, &canvas->transform());
    auto* rt = o->AddComponent<engine::RectTransform>();
    // Measured from the canvas's middle in reference units, two to a pixel in a 540 x 960 window:
    // {-300, 860} lands at 270 - 150 and 480 + 430, which is (120, 910).
    rt->anchoredPosition = at;
    rt->sizeDelta = {100, 100};
    o->AddComponent<engine::Image>()->sprite = sprite;
    return o;
  }
  glm::vec2 Counter(PickupKind kind) {
    // Built anew on every call, so that pictures added, hidden or given another sprite since the
    // last one are taken into account.
    layout.Build(world, 540, 960);
    return ScreenEffects::CounterFor(kind, layout, 540, 960);
  }
  void SetUp() override {
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
  }
  engine::World world;
  engine::GameObject* canvas = nullptr;
  UiLayout layout;
};

TEST_F(CounterTest, GoldGoesToTheGoldCounterAndAKeyToTheBalloonItFilled) {
  // No counter on screen: the corner where the menu keeps its gold (reference 90, 1840).
  EXPECT_EQ(Counter(PickupKind::Gold), glm::vec2(45, 920));
  EXPECT_EQ(Counter(PickupKind::Key), glm::vec2(45, 920));

  // Same sprite as the header's coin but another name, so the sprite alone must not make a
  // counter.
  Picture("VcCoin", {0, 0}, "coin");  // a price's coin is no counter
  EXPECT_EQ(Counter(PickupKind::Gold), glm::vec2(45, 920));
  Picture("GoldIcon", {-300, 860}, "coin");
  EXPECT_EQ(Counter(PickupKind::Gold), glm::vec2(120, 910)) << "the header's coin, in window pixels";

  engine::GameObject* balloons[3];
  // Balloon1 to Balloon3 stand at x = -440, -330 and -220, which is 50, 105 and 160 in window
  // pixels, all at height 830.
  for (int k = 0; k < 3; ++k)
    balloons[k] = Picture(("Balloon" + std::to_string(k + 1)).c_str(), {-440.0f + 110 * static_cast<float>(k), 700},
                          "balloon_empty");
  EXPECT_EQ(Counter(PickupKind::Key), glm::vec2(50, 830)) << "none full yet: the first";
  balloons[0]->GetComponent<engine::Image>()->sprite = "balloon_full";
  balloons[1]->GetComponent<engine::Image>()->sprite = "balloon_full";
  EXPECT_EQ(Counter(PickupKind::Key), glm::vec2(105, 830)) << "the last full one is the one just filled";
  balloons[1]->SetActive(false);
  EXPECT_EQ(Counter(PickupKind::Key), glm::vec2(50, 830)) << "only what is shown counts";
}

TEST_F(CounterTest, AFlightDrawsItsIconFromTheTakeAndEndsAfterLanding) {
  Picture("GoldIcon", {-300, 860}, "coin");
  layout.Build(world, 540, 960);
  ScreenEffects fx;
  const std::vector<TakenPickup> none;
  // The third value is the window point of the take and the last tells whether it was on screen.
  // Only the key, at (300, 400), may send off an icon.
  const std::vector<TakenPickup> taken = {{PickupKind::Key, {}, {300, 400}, true},
                                          {PickupKind::Gold, {}, {200, 300}, false}};  // behind the camera
  // The takes are handed over once, at 5.0. Later Updates pass an empty list, so the effects must
  // keep the running flight themselves.
  fx.Update(taken, layout, 5.0, 540, 960);
  ASSERT_FALSE(fx.items().empty());
  EXPECT_EQ(fx.items().back().sprite, "key");
  // Refers into the effects' own list, so it is read before the next Update changes that list. The
  // rect's origin is a corner; adding half the size gives the icon's centre, which is what follows
  // the arc.
  const engine::Rect& r = fx.items().back().rect;
  EXPECT_NEAR(r.x + r.width / 2, 300, 0.01f);
  EXPECT_NEAR(r.y + r.height / 2, 400, 0.01f);
  for (const OverlayItem& item : fx.items()) EXPECT_NE(item.sprite, "coin") << "no flight from off the screen";

  // Just past the landing, while the flash still runs; kArrivalSeconds has to be longer than this
  // 0.05.
  fx.Update(none, layout, 5.0 + effects::kFlightSeconds + 0.05, 540, 960);
  ASSERT_EQ(fx.items().size(), 1u) << "landed: only the counter's flash";
  EXPECT_EQ(fx.items()[0].sprite, "ring");
  fx.Update(none, layout, 5.0 + effects::kFlightSeconds + effects::kArrivalSeconds, 540, 960);
  EXPECT_TRUE(fx.items().empty()) << "and then nothing";
}

TEST_F(CounterTest, TheBoxLeansOnlyWhileItsBarReadsFull) {
  Picture("SurpiseBoxPicture", {0, 200}, "gift");
  engine::GameObject* label = world.CreateObject("SliderText", &canvas->transform());
  label->AddComponent<engine::RectTransform>();
  auto* text = label->AddComponent<engine::Text>();
  // The bar's fullness is read from this label's text, so changing the text is all it takes to
  // fill the box.
  text->text = "80 %";
  ScreenEffects fx;
  const std::vector<TakenPickup> none;
  // The order matters: Build makes the widgets, Update leans the box's widget in that layout, and
  // only then is the angle read.
  const auto leanAt = [&](double now) {
    layout.Build(world, 540, 960);
    fx.Update(none, layout, now, 540, 960);
    for (const UiWidget& w : layout.widgets())
      if (w.object->name() == "SurpiseBoxPicture") return w.angle;
    // No lean comes near this value, so a missing box fails the checks for 0.
    return -99.0f;
  };
  EXPECT_EQ(leanAt(1.0), 0);
  EXPECT_EQ(leanAt(1.1), 0);
  text->text = "100 %";
  // The wobble is timed from the first Update that reads the bar as full, so its time is 0 here.
  EXPECT_EQ(leanAt(2.0), 0) << "the wobble starts upright";
  float most = 0;
  for (int i = 1; i < 30; ++i) most = std::max(most, std::fabs(leanAt(2.0 + i / 60.0)));
  // The widget's angle is in radians: 0.14 is about 8.02 degrees.
  EXPECT_GT(most, 0.14f) << "about 8 degrees or more";
  // The label still reads 100 %, so staying full must not start a second wobble.
  EXPECT_EQ(leanAt(2.0 + effects::kShakeSeconds + 0.01), 0);
  // Shown again full (a later level): it wobbles again.
  label->SetActive(false);
  // The result is not needed, but the frame is: the effects must see the label gone, or the bar
  // would seem to have been full all along and nothing would start again.
  leanAt(3.0);
  label->SetActive(true);
  EXPECT_EQ(leanAt(4.0), 0);
  EXPECT_NE(leanAt(4.05), 0);
}

}  // namespace
}  // namespace frontend
