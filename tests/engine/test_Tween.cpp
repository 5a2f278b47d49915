/*
 * Steps tweens through a real World and checks where they leave their targets, when their
 * completions run and when their slots are given back. A test makes tweens through the free Tween
 * functions, advances the world with StepFrames, then reads the target's transform or counters
 * that the completion lambdas change. The expected numbers rest on a frame of 1/60 s, so a
 * one-second tween takes 60 frames. The later tests turn to tweens that end early, whose slot may
 * then hold another tween while an old TweenRef still points at it.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Tween.h"
#include "engine/World.h"
#include "support/Frames.h"

using testing_support::StepFrames;

using namespace engine;

namespace {

struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

// The world must be declared before the object: default member initialisers run in declaration
// order, and the object is created from the world.
struct Fixture {
  World world;
  GameObject* object = world.CreateObject("mover");
  // Reads the world position. The mover has no parent, so this equals its local position and also
  // serves the tests that tween locally.
  float X() const { return object->transform().position().x; }
};

}  // namespace

TEST(Easing, SamplesMatchTheStandardCurves) {
  // The points are chosen where the curves are easy to work out by hand. InOutQuad at 0.25 is 2 *
  // 0.25 * 0.25 = 0.125, and OutSine at 1/3 is the sine of 30 degrees, 0.5. InBack dips below zero
  // first: 2.70158 * 0.125 - 1.70158 * 0.25 = -0.0876975.
  const EaseCase cases[] = {
      {Ease::Linear, 0.25f, 0.25f},       {Ease::InQuad, 0.5f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InOutQuad, 0.75f, 0.875f},  {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},     {Ease::InOutSine, 0.5f, 0.5f},     {Ease::OutSine, 1.0f / 3, 0.5f},
      {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBack, 0.5f, -0.0876975f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f) << static_cast<int>(c.ease) << " at " << c.t;
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  // Walks the enum by its integer values, so it covers what is declared from Linear to OutElastic.
  // A curve added after OutElastic needs a new upper bound here.
  for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::OutElastic); ++e) {
    EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(e), 0), 0) << e;
    EXPECT_FLOAT_EQ(Evaluate(static_cast<Ease>(e), 1), 1) << e;
  }
}

TEST(Tweens, MoveReachesTheTargetExactlyAtTheDurationAndCompletesOnce) {
  Fixture f;
  int completions = 0;
  TweenMove(f.object->transform(), Vector3{10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  StepFrames(f.world, 30);  // made before the first frame, so it advances from frame 1
  EXPECT_NEAR(f.X(), 5, 1e-3);
  // 59 of 60 frames have now run, one short of the duration, so the completion must still be
  // waiting.
  StepFrames(f.world, 29);
  EXPECT_EQ(completions, 0);
  StepFrames(f.world, 1);
  // Held to a tighter comparison than the halfway point: the last frame has to land on the target,
  // not merely close to it.
  EXPECT_FLOAT_EQ(f.X(), 10);
  EXPECT_EQ(completions, 1);
  // Ten frames past the end would show a second completion or a tween that stays active.
  StepFrames(f.world, 10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(f.world.tweens().Active(), 0u);
}

TEST(Tweens, WithoutAnEaseTheGameWideDefaultApplies) {
  Fixture f;
  TweenMove(f.object->transform(), Vector3{1, 0, 0}, 1.0f);
  StepFrames(f.world, 30);  // half way through
  // The distance is 1, so x equals the eased fraction itself. Comparing with Evaluate keeps the
  // test valid if the default changes to another curve.
  EXPECT_NEAR(f.X(), Evaluate(Tween::defaultEase, 0.5f), 1e-3);
  // With a Linear default, the check above could not tell a default that was applied from an ease
  // that was ignored.
  EXPECT_NE(Tween::defaultEase, Ease::Linear);
}

struct LoopCase {
  const char* name;
  // Total number of plays, not extra repeats; -1 repeats without end.
  int loops;
  LoopType type;
  // Each play lasts one second, so 60 of these frames make one play.
  int framesAfterStart;
  float expectedX;
  bool complete;
};

class TweenLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(TweenLoops, PositionAndCompletion) {
  const LoopCase& c = GetParam();
  Fixture f;
  bool done = false;
  // Moving from 0 to 1 in one second with a linear ease makes x the fraction of the current play,
  // so the expected values can be read straight from the frame count.
  TweenLocalMove(f.object->transform(), Vector3{1, 0, 0}, 1.0f)
      .SetEase(Ease::Linear)
      .SetLoops(c.loops, c.type)
      .OnComplete([&] { done = true; });
  StepFrames(f.world, c.framesAfterStart);
  EXPECT_NEAR(f.X(), c.expectedX, 1e-3);
  EXPECT_EQ(done, c.complete);
}

// Divide the frames by 60 to get the plays done. 90 frames is 1.5 plays, so Restart is at 0.5 of
// its second play; 75 frames is 1.25 plays, so Yoyo has come back to 1 - 0.25 = 0.75; 630 frames
// is 10.5 plays. The names become part of the test names, so they may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Loops, TweenLoops,
                         ::testing::Values(LoopCase{"restart_mid_second_play", 2, LoopType::Restart, 90, 0.5f, false},
                                           LoopCase{"restart_ends_at_target", 2, LoopType::Restart, 120, 1.0f, true},
                                           LoopCase{"yoyo_on_the_way_back", 2, LoopType::Yoyo, 75, 0.75f, false},
                                           LoopCase{"yoyo_even_plays_end_at_start", 2, LoopType::Yoyo, 120, 0.0f, true},
                                           LoopCase{"yoyo_odd_plays_end_at_target", 3, LoopType::Yoyo, 180, 1.0f, true},
                                           LoopCase{"forever_never_completes", -1, LoopType::Restart, 630, 0.5f,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tweens, UnscaledTweensRunWhileTheGameIsPaused) {
  Fixture f;
  GameObject* other = f.world.CreateObject("other");
  TweenMove(f.object->transform(), Vector3{1, 0, 0}, 0.5f).SetUpdate(true);
  TweenMove(other->transform(), Vector3{1, 0, 0}, 0.5f);
  // At scale 0 the scaled clock stands still while the unscaled one goes on. The first tween has
  // opted into the unscaled clock and finishes its 30 frames; the second one stays at 0.
  Time::SetTimeScale(0);
  StepFrames(f.world, 31);
  EXPECT_FLOAT_EQ(f.X(), 1);
  EXPECT_FLOAT_EQ(other->transform().position().x, 0);
}

TEST(Tweens, CompletionsFireInTheOrderTheTweensWereMade) {
  Fixture f;
  std::vector<std::string> order;
  GameObject* b = f.world.CreateObject("b");
  // Object b was created after the mover but its tween is made first, so the expected order can
  // come only from the tweens.
  TweenScale(b->transform(), 2.0f, 0.5f).OnComplete([&] { order.push_back("b"); });
  TweenScale(f.object->transform(), 2.0f, 0.5f).OnComplete([&] {
    order.push_back("a");
    // A completion may start the next tween.
    TweenScale(f.object->transform(), 1.0f, 0.5f).OnComplete([&] { order.push_back("a2"); });
  });
  // Both tweens end on frame 30. The tween started by the completion has by then had at most one
  // frame of its 30, so "a2" must still be absent.
  StepFrames(f.world, 31);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
  StepFrames(f.world, 31);
  EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "a2"}));
  EXPECT_FLOAT_EQ(f.object->transform().localScale().x, 1);
}

TEST(Tweens, DieWithTheirTargetWithoutCompleting) {
  Fixture f;
  bool done = false;
  TweenRef ref = TweenMove(f.object->transform(), Vector3{1, 0, 0}, 0.5f).OnComplete([&] { done = true; }).Ref();
  StepFrames(f.world, 5);
  EXPECT_TRUE(ref.IsActive());
  f.world.Destroy(f.object);
  // The tween had about 25 frames left, so 40 would have completed it had it outlived its target.
  StepFrames(f.world, 40);
  EXPECT_FALSE(done);
  EXPECT_FALSE(ref.IsActive());
}

TEST(Tweens, KillWithCompleteJumpsToTheEnd) {
  Fixture f;
  bool done = false;
  TweenRef ref = TweenMove(f.object->transform(), Vector3{4, 0, 0}, 1.0f).OnComplete([&] { done = true; }).Ref();
  StepFrames(f.world, 3);
  ref.Kill(true);
  // No frame runs between the kill and this check: the completion is called and the end value
  // applied inside Kill itself.
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(f.X(), 4);
}

TEST(Tweens, IntegerTweenRoundsToTheNearestValue) {
  Fixture f;
  int value = 0;
  std::vector<int> seen;
  TweenInt(
      *f.object, [&] { return value; },
      [&](int v) {
        value = v;
        seen.push_back(v);
      },
      100, 1.0f)
      .SetEase(Ease::Linear);
  StepFrames(f.world, 61);
  EXPECT_EQ(value, 100);
  // An assertion that stops the test, because the lines below index up to element 29.
  ASSERT_GE(seen.size(), 30u);
  EXPECT_EQ(seen[0], 2);  // 1/60 of 100 = 1.67
  // Element 29 is the 30th frame: 30/60 of 100.
  EXPECT_EQ(seen[29], 50);
}

TEST(Tweens, RotationTakesTheShortWay) {
  Fixture f;
  TweenRotate(f.object->transform(), Vector3{0, 90, 0}, 1.0f).SetEase(Ease::Linear);
  StepFrames(f.world, 30);
  // The long way round would go through -270 degrees and read 225 here instead of 45.
  EXPECT_NEAR(f.object->transform().eulerAngles().y, 45, 0.1);
  StepFrames(f.world, 30);
  EXPECT_NEAR(f.object->transform().eulerAngles().y, 90, 0.1);
}

// Tweens live in reused slots: what ends a tween must also end every ref to it, even once
// another tween has taken its slot.
struct EndCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture; the fixture and the ref
  // are passed in.
  void (*end)(Fixture&, TweenRef&);
};
// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class TweenEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(TweenEnds, OldRefsDoNotReachTheTweenThatReusesTheSlot) {
  Fixture f;
  GameObject* other = f.world.CreateObject("other");
  // Kept as a reference for its address, which is compared below with that of the next tween.
  Tween& first = TweenMove(f.object->transform(), Vector3{1, 0, 0}, 0.1f);
  TweenRef ref = first.Ref();
  StepFrames(f.world, 1);
  ASSERT_TRUE(ref.IsActive());
  GetParam().end(f, ref);
  EXPECT_FALSE(ref.IsActive());

  int nextDone = 0;
  Tween& next =
      TweenMove(other->transform(), Vector3{5, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++nextDone; });
  // Without this the rest proves nothing: a stale ref is harmless if the new tween sits in a
  // different slot.
  ASSERT_EQ(&next, &first) << "the new tween should take the freed slot";
  EXPECT_FALSE(ref.IsActive());
  // Both forms of Kill must do nothing through the stale ref. If it reached the new tween, the
  // first would raise nextDone and either would stop the motion checked below.
  ref.Kill(true);
  ref.Kill();
  EXPECT_EQ(nextDone, 0);
  EXPECT_TRUE(next.Ref().IsActive());
  StepFrames(f.world, 30);
  EXPECT_NEAR(other->transform().position().x, 2.5f, 1e-3);
}

// The first tween lasts 0.1 s, 6 frames, and one has run, so 10 more complete it. Kills through a
// ref are followed by one frame and destruction by two before the slot is expected back; KillAll
// needs none.
INSTANTIATE_TEST_SUITE_P(Slots, TweenEnds,
                         ::testing::Values(EndCase{"completes", [](Fixture& f, TweenRef&) { StepFrames(f.world, 10); }},
                                           EndCase{"killed",
                                                   [](Fixture& f, TweenRef& r) {
                                                     r.Kill();
                                                     StepFrames(f.world, 1);
                                                   }},
                                           EndCase{"killed_completing",
                                                   [](Fixture& f, TweenRef& r) {
                                                     r.Kill(true);
                                                     StepFrames(f.world, 1);
                                                   }},
                                           EndCase{"target_destroyed",
                                                   [](Fixture& f, TweenRef&) {
                                                     f.world.Destroy(f.object);
                                                     StepFrames(f.world, 2);
                                                   }},
                                           EndCase{"kill_all",
                                                   [](Fixture& f, TweenRef&) { f.world.tweens().KillAll(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tweens, ACompletionMayMakeAndKillTweensInTheMiddleOfAFrame) {
  Fixture f;
  GameObject* d = f.world.CreateObject("d");
  GameObject* c = f.world.CreateObject("c");
  TweenRef later;
  bool killedCompleted = false;
  // Runs on frame 30, in the middle of the tween update. The lambda holds "later" by reference, so
  // it sees the ref assigned further down, before the first frame is stepped.
  TweenMove(f.object->transform(), Vector3{1, 0, 0}, 0.5f).OnComplete([&] {
    later.Kill();  // made after this one, so not advanced yet in this frame
    TweenRef made = TweenMove(c->transform(), Vector3{9, 0, 0}, 1.0f).OnComplete([&] { killedCompleted = true; }).Ref();
    // Killed before it has ever advanced, so it must neither move c towards 9 nor complete.
    made.Kill();
    TweenMove(c->transform(), Vector3{-4, 0, 0}, 0.5f).SetEase(Ease::Linear);
  });
  later = TweenMove(d->transform(), Vector3{10, 0, 0}, 1.0f).SetEase(Ease::Linear).Ref();
  // On frame 30 the first tween completes and kills "later" before its turn, leaving d after 29
  // steps: 10 * 29 / 60 = 4.83.
  StepFrames(f.world, 30);
  EXPECT_NEAR(d->transform().position().x, 10 * 29 / 60.0, 1e-4);  // where frame 29 left it
  EXPECT_FLOAT_EQ(c->transform().position().x, 0);                 // new tweens wait a frame
  StepFrames(f.world, 1);
  // Had the killed tween applied first, the live one would have started from its value.
  EXPECT_NEAR(c->transform().position().x, -4.0 / 30, 1e-5);
  StepFrames(f.world, 30);
  EXPECT_FLOAT_EQ(c->transform().position().x, -4);
  EXPECT_NEAR(d->transform().position().x, 10 * 29 / 60.0, 1e-4);
  EXPECT_FALSE(killedCompleted);
  EXPECT_EQ(f.world.tweens().Active(), 0u);
}

TEST(Tweens, CompletionsKeepCreationOrderWhenSlotsAreReusedInAnotherOrder) {
  Fixture f;
  std::vector<std::string> order;
  std::set<const Tween*> firstSlots, reused;
  // Gathers the addresses of the three tweens, which identify their slots.
  for (int i = 0; i < 3; ++i) firstSlots.insert(&TweenScale(f.object->transform(), 2.0f, 0.1f));
  StepFrames(f.world, 10);  // all three end in one frame and free their slots together
  for (const char* name : {"x", "y", "z"})
    reused.insert(&TweenScale(f.object->transform(), 1.0f, 0.2f).OnComplete([&order, name] { order.push_back(name); }));
  // Sets compare without regard to order: the same three slots must be in use again, whichever
  // tween took which.
  ASSERT_EQ(reused, firstSlots);
  // 0.2 s is 12 frames, so the three complete in one frame and the order depends on creation
  // alone.
  StepFrames(f.world, 13);
  EXPECT_EQ(order, (std::vector<std::string>{"x", "y", "z"}));
}

TEST(Tweens, CompletionsOfEverySizeFireOnceAndLetGoOfTheirCaptures) {
  Fixture f;
  auto token = std::make_shared<int>(0);
  std::array<int, 16> big{};
  big[15] = 7;
  int small = 0, large = 0, wrapped = 0, replaced = 0;
  Transform& t = f.object->transform();
  TweenMove(t, Vector3{1, 0, 0}, 0.1f).OnComplete([&small, token] { ++small; });
  // The captured array adds 16 ints, which makes this closure much larger than the one above. It
  // adds big[15], so firing once gives 7 and firing twice would give 14.
  TweenMove(t, Vector3{1, 0, 0}, 0.1f).OnComplete([&large, token, big] { large += big[15]; });
  TweenMove(t, Vector3{1, 0, 0}, 0.1f).OnComplete(std::function<void()>([&wrapped, token] { ++wrapped; }));
  // Calling an empty std::function throws, so this one must pass without disturbing the others.
  TweenMove(t, Vector3{1, 0, 0}, 0.1f).OnComplete(std::function<void()>());
  TweenMove(t, Vector3{1, 0, 0}, 0.1f)
      .OnComplete([token] { ADD_FAILURE() << "a replaced completion fired"; })
      .OnComplete([&] { ++replaced; });
  // One owner here plus the small, large and wrapped completions. The replaced completion also
  // held a copy, and it must already have dropped it.
  EXPECT_EQ(token.use_count(), 4);
  StepFrames(f.world, 10);
  EXPECT_EQ(small, 1);
  EXPECT_EQ(large, 7);
  EXPECT_EQ(wrapped, 1);
  EXPECT_EQ(replaced, 1);
  // Back to the local owner alone: completions that have fired no longer keep their captures
  // alive.
  EXPECT_EQ(token.use_count(), 1);
}
