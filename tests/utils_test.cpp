// Numeric helpers: clamping (bounds first) and the coin flip from one draw.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support.h"
#include "utils.h"

namespace {

// Checks the integer and float clamps against tables of bounds, input and expected result, and the
// coin flip against a scripted list of draws. The clamp tests share no state, but the coin test
// loads the list in test_random first and resets it last.
struct ClipCase {
  int min;
  int max;
  int value;
  int expected;
};

TEST(UtilsTest, ClipToIntervalHoldsValueWithinBounds) {
  // Rows sit on each bound and one step either side, then at the int extremes, where a clamp that
  // subtracted could overflow: INT_MIN in 0..319 must give 0.
  const ClipCase cases[] = {
      {0, 319, -1, 0},
      {0, 319, 0, 0},
      {0, 319, 1, 1},
      {0, 319, 318, 318},
      {0, 319, 319, 319},
      {0, 319, 320, 319},
      {0, 239, 100000, 239},
      {-5, 5, -6, -5},
      {-5, 5, 4, 4},
      {7, 7, 7, 7},
      {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -3, -3},
      {0, 319, std::numeric_limits<int>::min(), 0},
      {0, 319, std::numeric_limits<int>::max(), 319},
  };
  for (const ClipCase &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "clip_to_interval(" << c.min << ", " << c.max << ", " << c.value << ")");
    EXPECT_EQ(clip_to_interval(c.min, c.max, c.value), c.expected);
  }
}

struct ClipfCase {
  float min;
  float max;
  float value;
  float expected;
};

TEST(UtilsTest, ClipToIntervalfHoldsValueWithinBounds) {
  const float inf = std::numeric_limits<float>::infinity();
  const ClipfCase cases[] = {
      {0.0f, 1.0f, -0.05f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f},     {0.0f, 1.0f, 0.3f, 0.3f},
      {0.0f, 1.0f, 1.0f, 1.0f},   {0.0f, 1.0f, 1.05f, 1.0f},    {0.0f, 1.0f, -inf, 0.0f},
      {0.0f, 1.0f, inf, 1.0f},    {-2.5f, -1.5f, -2.0f, -2.0f}, {-2.5f, -1.5f, 0.0f, -1.5f},
  };
  for (const ClipfCase &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "clip_to_intervalf(" << c.min << ", " << c.max << ", " << c.value << ")");
    // Exact float equality works because the expected result is always one of the three arguments,
    // with no rounding: 1.05 gives 1.0, 0.3 stays 0.3.
    EXPECT_EQ(clip_to_intervalf(c.min, c.max, c.value), c.expected);
  }
}

// A NaN compares false with both bounds and so ends up at max.
TEST(UtilsTest, ClipToIntervalfSendsNanToMax) {
  EXPECT_EQ(clip_to_intervalf(0.0f, 1.0f, std::nanf("")), 1.0f);
  // The sign of a NaN must not steer it to min.
  EXPECT_EQ(clip_to_intervalf(-3.0f, 2.0f, -std::numeric_limits<float>::quiet_NaN()), 2.0f);
}

TEST(UtilsTest, RandomBooleanIsLowestBitOfOneDraw) {
  // Neighbours such as 1024 and 1025 differ only in bit 0, so a flip using a higher bit would
  // fail.
  test_random::set({0, 1, 2, 3, 2147483646, 2147483647, 1024, 1025});
  const int expected[] = {0, 1, 0, 1, 0, 1, 0, 1};
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(random_boolean(), expected[i]);
    // Checked after every call, so a flip that took two draws fails at i = 0.
    EXPECT_EQ(test_random::draws, i + 1);
  }
  EXPECT_FALSE(test_random::overrun);
  test_random::reset();
}

} // namespace
