// The bot's drag: a bend in the opponent's units becomes pixels of the player's screen.

#include <gtest/gtest.h>

#include "content/AutoplayBot.h"

using content::AutoplayBot;

TEST(AutoplayBot, ABendBecomesTheSameShareOfAnyScreenWidth) {
  // A bend of 0.5 is one player drag unit: 35 % of the width, whatever the width.
  struct Case {
    float bend;
    int width;
    float pixels;
  } cases[] = {
      {0.5f, 1080, 378}, {0.5f, 540, 189}, {-0.3f, 1080, -226.8f}, {-0.3f, 540, -113.4f}, {0, 1080, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(AutoplayBot::DragPixels(c.bend, c.width), c.pixels, 0.01f) << c.bend << " on " << c.width;
  // A window of no width must not make every drag nothing or a NaN.
  EXPECT_NEAR(AutoplayBot::DragPixels(0.5f, 0), 0.35f, 1e-5f);
}

TEST(AutoplayBot, TheFingerMovesEvenlyAndEndsOnTheDrag) {
  const auto steps = AutoplayBot::DragSteps(-300, 4);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_FLOAT_EQ(steps[0], -75);
  EXPECT_FLOAT_EQ(steps[1], -150);
  EXPECT_FLOAT_EQ(steps.back(), -300);
  // No frames still drags, in one step.
  EXPECT_EQ(AutoplayBot::DragSteps(120, 0), std::vector<float>{120});
}
