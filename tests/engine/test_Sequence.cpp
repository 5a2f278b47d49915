/*
 * Checks that coroutine sequences and repeating calls started from a component run on exact frames
 * and end when they should. Runner's coroutines note the frame count each time they resume, and
 * the tests advance a Fixture's world with StepFrames and compare the notes. The expected frames
 * rest on a step of 1/60 second, so half a second is 30 frames. A shared flag set by a local's
 * destructor shows when a sequence's state has been released.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/InvokeScheduler.h"
#include "system/Log.h"
#include "engine/SequenceScheduler.h"
#include "engine/World.h"
#include "support/Frames.h"

using testing_support::StepFrames;

using namespace engine;

namespace {

// Sets a flag when destroyed, to see that a stopped sequence's locals are released.
struct Guard {
  // Shared ownership lets the flag outlive both the coroutine and the component that started it.
  std::shared_ptr<bool> released;
  ~Guard() {
    if (released) *released = true;
  }
};

class Runner : public Component {
 public:
  std::vector<std::int64_t> resumedAt;  // frame counts at which the sequence resumed
  std::shared_ptr<bool> released = std::make_shared<bool>(false);

  // Takes a function that makes the wait, so one body serves different kinds of wait and gets a
  // new one on each pass.
  Sequence Repeat(BasicWait (*make)(), int times) {
    // Lives in the coroutine's frame, so it is destroyed when the body finishes and also when a
    // suspended sequence is dropped.
    Guard g{released};
    for (int i = 0; i < times; ++i) {
      co_await make();
      resumedAt.push_back(Time::frameCount());
    }
  }
  Sequence Seconds(double s, bool realtime) {
    Guard g{released};
    if (realtime)
      co_await WaitSecondsRealtime(s);
    else
      co_await WaitSeconds(s);
    resumedAt.push_back(Time::frameCount());
  }
  // The flag is read through the pointer at each check, so it must outlive the sequence.
  Sequence Until(const bool* flag) {
    co_await WaitUntil([flag] { return *flag; });
    resumedAt.push_back(Time::frameCount());
  }
  Sequence DeactivateSelf() {
    co_await NextFrame();
    gameObject().SetActive(false);  // stops this very sequence while it runs
    resumedAt.push_back(-1);        // still finishes this stretch
    co_await NextFrame();
    resumedAt.push_back(-2);  // never reached
  }
  // Throws only after a wait, so the exception arises while the world is stepping and not in the
  // call that starts the sequence.
  Sequence Throws() {
    co_await NextFrame();
    throw std::runtime_error("sequence broke");
  }
};

BasicWait MakeNextFrame() { return NextFrame(); }

// Members are initialised in this order, and each one needs the one before it.
struct Fixture {
  World world;
  GameObject* object = world.CreateObject("runner");
  Runner* runner = object->AddComponent<Runner>();
};

}  // namespace

TEST(Sequences, NextFrameResumesOncePerFrameStartingWithTheNext) {
  Fixture f;
  StepFrames(f.world, 1);  // frame 1
  f.runner->StartSequence(f.runner->Repeat(&MakeNextFrame, 3));
  // Two steps more than the three resumes need, to show that nothing is recorded after the end.
  StepFrames(f.world, 5);
  EXPECT_EQ(f.runner->resumedAt, (std::vector<std::int64_t>{2, 3, 4}));
  EXPECT_TRUE(*f.runner->released);
  EXPECT_EQ(f.world.sequences().Running(), 0u);
}

struct TimedCase {
  const char* name;
  double seconds;
  bool realtime;
  float timeScale;
  std::int64_t expectedFrame;  // -1: never within the run
};

class TimedWaits : public ::testing::TestWithParam<TimedCase> {};

TEST_P(TimedWaits, ResumeOnTheFirstFrameAtOrPastTheDeadline) {
  const TimedCase& c = GetParam();
  Fixture f;
  // Set before the sequence starts, so the whole wait runs at this scale. At 0.5 each frame adds
  // 1/120 second of game time, and 0.5 seconds takes 60 frames.
  Time::SetTimeScale(c.timeScale);
  f.runner->StartSequence(f.runner->Seconds(c.seconds, c.realtime));  // before frame 1, time 0
  // Runs well past frame 60, the latest expected resume, so an empty record means the wait did not
  // end.
  StepFrames(f.world, 200);
  if (c.expectedFrame < 0)
    EXPECT_TRUE(f.runner->resumedAt.empty());
  else
    EXPECT_EQ(f.runner->resumedAt, (std::vector<std::int64_t>{c.expectedFrame}));
}

INSTANTIATE_TEST_SUITE_P(Waits, TimedWaits,
                         ::testing::Values(TimedCase{"half_second", 0.5, false, 1.0f, 30},
                                           TimedCase{"one_second", 1.0, false, 1.0f, 60},
                                           TimedCase{"zero_waits_a_frame", 0.0, false, 1.0f, 1},
                                           TimedCase{"scaled_by_half", 0.5, false, 0.5f, 60},
                                           TimedCase{"paused_game_time_never_ends", 0.5, false, 0.0f, -1},
                                           TimedCase{"realtime_ignores_pause", 0.5, true, 0.0f, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sequences, EndOfFrameResumesInTheSameFrame) {
  Fixture f;
  StepFrames(f.world, 1);
  // Started between frames 1 and 2. The second wait begins at the end of frame 2 and must not be
  // met by that same frame, hence 2 and then 3.
  f.runner->StartSequence(f.runner->Repeat([] { return EndOfFrame(); }, 2));
  StepFrames(f.world, 2);
  EXPECT_EQ(f.runner->resumedAt, (std::vector<std::int64_t>{2, 3}));
}

TEST(Sequences, WaitUntilResumesInTheFirstFrameTheConditionHolds) {
  Fixture f;
  bool flag = false;
  f.runner->StartSequence(f.runner->Until(&flag));
  StepFrames(f.world, 3);
  EXPECT_TRUE(f.runner->resumedAt.empty());
  flag = true;
  StepFrames(f.world, 1);
  EXPECT_EQ(f.runner->resumedAt, (std::vector<std::int64_t>{4}));
}

TEST(Sequences, StopWhenTheObjectIsDestroyed) {
  Fixture f;
  f.runner->StartSequence(f.runner->Repeat(&MakeNextFrame, 100));
  // Copied before the destruction, because the runner goes away with its object and must not be
  // read afterwards.
  auto released = f.runner->released;
  StepFrames(f.world, 2);
  f.world.Destroy(f.object);
  StepFrames(f.world, 3);
  EXPECT_TRUE(*released);
  EXPECT_EQ(f.world.sequences().Running(), 0u);
}

TEST(Sequences, StopWhenTheObjectIsDeactivatedAndStayStopped) {
  Fixture f;
  f.runner->StartSequence(f.runner->Repeat(&MakeNextFrame, 100));
  StepFrames(f.world, 2);
  f.object->SetActive(false);
  // Checked without stepping a frame: deactivation releases the sequence at once.
  EXPECT_TRUE(*f.runner->released);
  f.object->SetActive(true);
  StepFrames(f.world, 3);
  // The two resumes come from before the deactivation; activating the object again does not revive
  // the sequence.
  EXPECT_EQ(f.runner->resumedAt.size(), 2u);
}

TEST(Sequences, KeepRunningWhenOnlyTheComponentIsDisabled) {
  Fixture f;
  f.runner->StartSequence(f.runner->Repeat(&MakeNextFrame, 3));
  f.runner->SetEnabled(false);
  StepFrames(f.world, 4);
  EXPECT_EQ(f.runner->resumedAt.size(), 3u);
}

TEST(Sequences, ASequenceThatDeactivatesItsOwnObjectEndsSafely) {
  Fixture f;
  f.runner->StartSequence(f.runner->DeactivateSelf());
  StepFrames(f.world, 4);
  EXPECT_EQ(f.runner->resumedAt, (std::vector<std::int64_t>{-1}));
  EXPECT_EQ(f.world.sequences().Running(), 0u);
}

TEST(Sequences, StartOnAnInactiveObjectIsRefused) {
  Fixture f;
  f.object->SetActive(false);
  // A refused start returns an id that tests as false.
  EXPECT_FALSE(f.runner->StartSequence(f.runner->Repeat(&MakeNextFrame, 1)));
  EXPECT_EQ(f.world.sequences().Running(), 0u);
}

TEST(Sequences, StopById) {
  Fixture f;
  const SequenceId id = f.runner->StartSequence(f.runner->Repeat(&MakeNextFrame, 10));
  StepFrames(f.world, 2);
  f.runner->StopSequence(id);
  StepFrames(f.world, 2);
  EXPECT_EQ(f.runner->resumedAt.size(), 2u);
}

TEST(Sequences, AnExceptionEndsTheSequenceAndIsLogged) {
  Fixture f;
  // Emptied first, so a message from an earlier test cannot satisfy the search below.
  Log::ClearCapture();
  f.runner->StartSequence(f.runner->Throws());
  StepFrames(f.world, 2);
  EXPECT_EQ(f.world.sequences().Running(), 0u);
  bool logged = false;
  for (const auto& l : Log::Captured()) logged |= l.text.find("sequence broke") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST(RepeatingCalls, FireAfterTheDelayThenAtTheRateUntilCancelled) {
  Fixture f;
  std::vector<std::int64_t> frames;
  // The delay of 0.5 seconds ends on frame 30, and each 0.25 seconds after that adds 15 frames.
  const InvokeId id = f.runner->InvokeRepeating([&] { frames.push_back(Time::frameCount()); }, 0.5f, 0.25f);
  StepFrames(f.world, 60);
  EXPECT_EQ(frames, (std::vector<std::int64_t>{30, 45, 60}));
  f.runner->CancelInvoke(id);
  StepFrames(f.world, 30);
  EXPECT_EQ(frames.size(), 3u);
}

TEST(RepeatingCalls, EndWithTheirComponentButNotWithDeactivation) {
  Fixture f;
  int calls = 0;
  // With no delay and a period of one frame it fires once per step, so calls count frames.
  f.runner->InvokeRepeating([&] { ++calls; }, 0, 1.0f / 60);
  f.object->SetActive(false);
  StepFrames(f.world, 3);
  EXPECT_EQ(calls, 3);
  f.object->SetActive(true);
  f.world.Destroy(f.object);
  StepFrames(f.world, 3);
  EXPECT_EQ(calls, 4);  // the frame of the destruction still fires
  EXPECT_EQ(f.world.invokes().Pending(), 0u);
}
