#pragma once
// Stepping an open game window frame by frame in tests. A window that stops running (closed, or
// the game asked to quit) fails the test where it happened.

#include <gtest/gtest.h>

namespace testing_support {

template <class Window>
void StepWindowFrames(Window& window, int frames) {
  for (int i = 0; i < frames; ++i)
    ASSERT_TRUE(window.RunFrame()) << "the window stopped at frame " << i + 1 << " of " << frames;
}

// Window frames until `done` holds, asked before each frame, at most `limitFrames`; whether it
// came to hold (false too when the window stopped first).
template <class Window, class Done>
bool StepWindowUntil(Window& window, Done done, int limitFrames) {
  for (int i = 0; i < limitFrames; ++i) {
    if (done()) return true;
    if (!window.RunFrame()) return false;
  }
  return done();
}

// Window frames until the interface has come to rest (screens in, presses eased back, counters
// done), at most `limitFrames`; a picture taken then shows every widget in its own colours.
template <class Window>
void StepWindowUntilStill(Window& window, int limitFrames = 60) {
  for (int i = 0; i < limitFrames && window.UiMoving(); ++i)
    ASSERT_TRUE(window.RunFrame()) << "the window stopped while the interface was moving";
}

}  // namespace testing_support
