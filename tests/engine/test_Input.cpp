/*
 * Drives touch, key and screen input by queueing events and sampling them, then checks what game
 * code would read in that frame. Most tests go through a World, whose Frame call takes the sample,
 * and read the result with static calls. The blocking test samples an Input of its own directly.
 * Queued events are not merged: a press and its release queued together show up in successive
 * frames. Events must therefore be queued before the frame that is meant to show them.
 */
#include <gtest/gtest.h>

#include "engine/World.h"

using namespace engine;

namespace {

// One frame of the script. With an expected count of 0 the remaining expectations are placeholders
// that the loop skips, and x matters only for "down" and "move".
struct Step {
  const char* queue;  // "down", "move", "up", "cancel" or "" (nothing this frame)
  float x;
  int expectedCount;
  TouchPhase expectedPhase;
  float expectedX;
  float expectedDeltaX;
};

// An empty string matches no branch, so that frame runs without a new event.
void Queue(Input& in, const Step& s) {
  const std::string q = s.queue;
  if (q == "down") in.QueueTouchDown({s.x, 10});
  if (q == "move") in.QueueTouchMove({s.x, 10});
  if (q == "up") in.QueueTouchUp();
  if (q == "cancel") in.QueueTouchCancel();
}

}  // namespace

// A lifted or cancelled finger still counts as one touch for a frame, at its last position, and is
// gone in the next. The delta is measured from the previous frame: 100 to 130 gives 30, then 130
// to 120 gives -10.
TEST(InputTouch, PhasesFollowTheFingerOneEventPerFrame) {
  const Step steps[] = {
      {"down", 100, 1, TouchPhase::Began, 100, 0},   {"", 0, 1, TouchPhase::Stationary, 100, 0},
      {"move", 130, 1, TouchPhase::Moved, 130, 30},  {"move", 120, 1, TouchPhase::Moved, 120, -10},
      {"", 0, 1, TouchPhase::Stationary, 120, 0},    {"up", 0, 1, TouchPhase::Ended, 120, 0},
      {"", 0, 0, TouchPhase::Began, 0, 0},           {"down", 50, 1, TouchPhase::Began, 50, 0},
      {"cancel", 0, 1, TouchPhase::Canceled, 50, 0}, {"", 0, 0, TouchPhase::Began, 0, 0},
  };
  World world;
  int frame = 0;
  for (const Step& s : steps) {
    Queue(world.input(), s);
    world.Frame();
    ++frame;
    // The count has to hold before touch 0 is read, so a mismatch ends the test here.
    ASSERT_EQ(Input::touchCount(), s.expectedCount) << "frame " << frame;
    if (s.expectedCount == 0) continue;
    const Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, s.expectedPhase) << "frame " << frame;
    EXPECT_FLOAT_EQ(t.position.x, s.expectedX) << "frame " << frame;
    EXPECT_FLOAT_EQ(t.deltaPosition.x, s.expectedDeltaX) << "frame " << frame;
  }
}

TEST(InputTouch, QueuedEventsSpreadOverFramesSoATapShowsBeganThenEnded) {
  World world;
  world.input().QueueTouchDown({5, 5});
  world.input().QueueTouchUp();
  world.Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  world.Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  world.Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

// In the release frame the key already reads as not held, while the key-up flag is true for that
// frame only.
TEST(InputKeys, APressAndItsReleaseFallInDifferentFrames) {
  World world;
  world.input().QueueKeyDown("back");
  world.input().QueueKeyUp("back");
  world.Frame();
  EXPECT_TRUE(Input::GetKeyDown("back"));
  EXPECT_TRUE(Input::GetKey("back"));
  EXPECT_FALSE(Input::GetKeyUp("back"));
  world.Frame();
  EXPECT_FALSE(Input::GetKeyDown("back"));
  EXPECT_TRUE(Input::GetKeyUp("back"));
  EXPECT_FALSE(Input::GetKey("back"));
  world.Frame();
  EXPECT_FALSE(Input::GetKeyUp("back"));
}

TEST(InputScreen, SizeIsWhatTheDriverSets) {
  World world;
  EXPECT_EQ(Input::screenWidth(), 1080);
  world.input().SetScreenSize(540, 960);
  EXPECT_EQ(Input::screenWidth(), 540);
  EXPECT_EQ(Input::screenHeight(), 960);
}

// Blocking ends a held finger with one Canceled sample, so whoever follows the touch sees it
// finish. Unblocking replays nothing, but a touch queued afterwards begins as usual.
TEST(InputBlocked, DropsQueuedEventsAndCancelsAFingerThatWasDown) {
  Input in;
  in.QueueTouchDown({5, 5});
  in.Sample();
  ASSERT_EQ(in.CurrentTouch()->phase, TouchPhase::Began);
  in.SetBlocked(true);
  in.QueueTouchMove({50, 5});
  in.QueueKeyDown("back");
  in.Sample();
  ASSERT_TRUE(in.CurrentTouch());
  EXPECT_EQ(in.CurrentTouch()->phase, TouchPhase::Canceled);
  in.Sample();
  EXPECT_EQ(in.TouchCount(), 0);
  EXPECT_FALSE(in.KeyDown("back"));
  in.SetBlocked(false);
  in.Sample();
  EXPECT_EQ(in.TouchCount(), 0) << "what came while blocked is gone";
  EXPECT_FALSE(in.KeyDown("back"));
  in.QueueTouchDown({7, 7});
  in.Sample();
  EXPECT_EQ(in.CurrentTouch()->phase, TouchPhase::Began);
}
