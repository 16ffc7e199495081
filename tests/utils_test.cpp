// Numeric helpers: clamping (bounds first), the coin flip from one draw, and
// the 2-D integer vectors.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support.h"
#include "utils.h"
#include "vmath.h"

namespace {

struct ClipCase {
  int min;
  int max;
  int value;
  int expected;
};

TEST(UtilsTest, ClipToIntervalHoldsValueWithinBounds) {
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
    EXPECT_EQ(clip_to_intervalf(c.min, c.max, c.value), c.expected);
  }
}

// A NaN compares false with both bounds and so ends up at max.
TEST(UtilsTest, ClipToIntervalfSendsNanToMax) {
  EXPECT_EQ(clip_to_intervalf(0.0f, 1.0f, std::nanf("")), 1.0f);
  EXPECT_EQ(clip_to_intervalf(-3.0f, 2.0f, -std::numeric_limits<float>::quiet_NaN()), 2.0f);
}

TEST(UtilsTest, RandomBooleanIsLowestBitOfOneDraw) {
  test_random::set({0, 1, 2, 3, 2147483646, 2147483647, 1024, 1025});
  const int expected[] = {0, 1, 0, 1, 0, 1, 0, 1};
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(random_boolean(), expected[i]);
    EXPECT_EQ(test_random::draws, i + 1);
  }
  EXPECT_FALSE(test_random::overrun);
  test_random::reset();
}

// ---- vectors ----

void expect_vect(vect_t actual, int x, int y) {
  EXPECT_EQ(actual.x, x);
  EXPECT_EQ(actual.y, y);
}

TEST(VmathTest, ConsAndCoordinates) {
  expect_vect(vcons(3, -4), 3, -4);
  expect_vect(vcons(-32768, 32767), -32768, 32767);
  EXPECT_EQ(vcoord_x(vcons(-17, 250)), -17);
  EXPECT_EQ(vcoord_y(vcons(-17, 250)), 250);
}

TEST(VmathTest, ArithmeticOnComponents) {
  const vect_t a = vcons(5, -3);
  const vect_t b = vcons(-2, 10);
  expect_vect(vneg(a), -5, 3);
  expect_vect(vadd(a, b), 3, 7);
  expect_vect(vsub(a, b), 7, -13);
  expect_vect(vadds(a, 4), 9, 1);
  expect_vect(vadds(a, -4), 1, -7);
  expect_vect(vsubs(a, 4), 1, -7);
  expect_vect(vsubs(a, -4), 9, 1);
  expect_vect(vmuls(a, -3), -15, 9);
  expect_vect(vmuls(a, 0), 0, 0);
}

// Scalars are 16-bit, but the stored components are full ints: results past
// the 16-bit range are kept whole.
TEST(VmathTest, ComponentsAreNotLimitedTo16Bits) {
  const vect_t big = vmuls(vcons(30000, -30000), 3);
  expect_vect(big, 90000, -90000);
  expect_vect(vadd(big, big), 180000, -180000);
  expect_vect(vadds(vcons(32767, -32768), 32767), 65534, -1);
  expect_vect(vsubs(vcons(-32768, 0), 32767), -65535, -32767);
  expect_vect(vneg(vcons(-32768, -32768)), 32768, 32768);
  expect_vect(vdivs(big, 2), 45000, -45000);
}

TEST(VmathTest, DivsTruncatesTowardZero) {
  expect_vect(vdivs(vcons(7, -7), 2), 3, -3);
  expect_vect(vdivs(vcons(7, -7), -2), -3, 3);
  expect_vect(vdivs(vcons(-1, 1), 2), 0, 0);
  expect_vect(vdivs(vcons(320, 240), 16), 20, 15);
}

TEST(VmathTest, EqlComparesBothComponents) {
  EXPECT_EQ(veql(vcons(1, 2), vcons(1, 2)), 1);
  EXPECT_EQ(veql(vcons(1, 2), vcons(1, 3)), 0);
  EXPECT_EQ(veql(vcons(1, 2), vcons(0, 2)), 0);
  EXPECT_EQ(veql(vcons(1, 2), vcons(2, 1)), 0);
  // differs only beyond 16 bits
  EXPECT_EQ(veql(vmuls(vcons(1, 1), 2), vadd(vcons(1, 1), vcons(1, 1))), 1);
  EXPECT_EQ(veql(vmuls(vcons(30000, 0), 3), vcons(24464, 0)), 0);
}

} // namespace
