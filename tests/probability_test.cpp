// Probability values: making them from fractions, testing them against the
// shared random sequence, and composing them. Draws are counted through the
// random seam, because the order and number of draws fix the whole sequence.

#include <gtest/gtest.h>

#include <cstdint>

#include "probability.h"
#include "support.h"

namespace {

class ProbabilityTest : public ::testing::Test {
protected:
  void SetUp() override { test_random::reset(); }
  void TearDown() override { test_random::reset(); }
};

struct ConsCase {
  uint32_t numerator;
  uint32_t denominator;
  prob_t expected;
};

TEST_F(ProbabilityTest, ConsYieldsTruncatedScaledFraction) {
  const ConsCase cases[] = {
      {0, 0, 0}, // numerator 0 short-cuts before any division
      {0, 7, 0},
      {0, 4294967295u, 0},
      {1, 1, PROB_CERTAIN},
      {4, 4, PROB_CERTAIN},
      {4000000000u, 4000000000u, PROB_CERTAIN},
      {4294967295u, 4294967295u, PROB_CERTAIN},
      {1, 2, 1073741823},
      {1, 250, 8589934},
      {1, 13, 165191049},
      {3, 4, 1610612735},
      {7, 8, 1879048191},
      {9, 10, 1932735282},
      {1, 100000, 21474},
      {1, 3, 715827882},
      {2, 3, 1431655764},
      {1, 4294967295u, 0},
      // The product needs 64 bits: these overflow a 32-bit multiply.
      {4000000000u, 4000000001u, 2147483646},
      {4294967294u, 4294967295u, 2147483646},
      {2147483647u, 4294967294u, 1073741823},
  };
  test_random::count_only();
  for (const ConsCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "prob_cons(" << c.numerator << ", " << c.denominator << ")");
    EXPECT_EQ(prob_cons(c.numerator, c.denominator), c.expected);
  }
  EXPECT_EQ(test_random::draws, 0) << "making a value must not draw";
}

TEST_F(ProbabilityTest, ConsDiesWhenNumeratorExceedsDenominator) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(prob_cons(1, 0), "prob_cons.*numerator <= denominator");
  EXPECT_DEATH(prob_cons(5, 4), "numerator <= denominator");
  EXPECT_DEATH(prob_cons(4294967295u, 4294967294u), "numerator <= denominator");
}

struct BooleanCase {
  prob_t probability;
  int drawn;
  bool expected;
};

// One scripted draw per case: true exactly when the draw is below the value.
TEST_F(ProbabilityTest, BooleanComparesOneDrawAgainstValue) {
  const BooleanCase cases[] = {
      {0, 0, false},
      {0, 2147483647, false},
      {1, 0, true},
      {1, 1, false},
      {8589934, 8589933, true},
      {8589934, 8589934, false},
      {1610612735, 1610612734, true},
      {1610612735, 1610612735, false},
      {2147483646, 0, true},
      {2147483646, 2147483645, true},
      {2147483646, 2147483646, false},
      {2147483646, 2147483647, false},
  };
  for (const BooleanCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.probability << ", drawn " << c.drawn);
    test_random::set({c.drawn});
    EXPECT_EQ(prob_boolean(c.probability), c.expected);
    EXPECT_EQ(test_random::draws, 1);
    EXPECT_FALSE(test_random::overrun);
  }
}

TEST_F(ProbabilityTest, BooleanCertainIsTrueWithoutDrawing) {
  test_random::set({}); // strict: any draw is an overrun
  for (int i = 0; i < 3; i++)
    EXPECT_TRUE(prob_boolean(PROB_CERTAIN));
  EXPECT_EQ(test_random::draws, 0);
  EXPECT_FALSE(test_random::overrun);
}

TEST_F(ProbabilityTest, BooleanNeverStillDrawsOneNumberEachTime) {
  test_random::count_only();
  prob_seed(7);
  for (int i = 0; i < 100; i++)
    EXPECT_FALSE(prob_boolean(0));
  EXPECT_EQ(test_random::draws, 100);
}

// The draw comes from the shared sequence: seeding the generator again
// reproduces the same answers, and the test producer sees every draw.
TEST_F(ProbabilityTest, BooleanDrawsFromSharedSequence) {
  const prob_t half = prob_cons(1, 2);
  prob_seed(12345);
  int expected_draws[64];
  for (int &d : expected_draws)
    d = prob_rand_source();
  prob_seed(12345);
  test_random::count_only();
  for (int i = 0; i < 64; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(prob_boolean(half), (uint32_t)expected_draws[i] < half);
  }
  EXPECT_EQ(test_random::draws, 64);
}

struct ComposeCase {
  prob_t a;
  prob_t b;
  prob_t expected;
};

TEST_F(ProbabilityTest, ComposeShiftsProductBy31Bits) {
  const ComposeCase cases[] = {
      // divided by 2^31, not 2^31 - 1: certain composed with certain is no longer certain
      {PROB_CERTAIN, PROB_CERTAIN, 2147483646},
      {1073741823, 1073741823, 536870911},
      {0, 0, 0},
      {0, 12345, 0},
      {PROB_CERTAIN, 0, 0},
      {PROB_CERTAIN, 8589934, 8589933},
      {8589934, PROB_CERTAIN, 8589933},
      {PROB_CERTAIN, 1, 0},
      {PROB_CERTAIN, 2, 1},
      {1610612735, 1879048191, 1409286142},
  };
  test_random::count_only();
  for (const ComposeCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "prob_compose(" << c.a << ", " << c.b << ")");
    EXPECT_EQ(prob_compose(c.a, c.b), c.expected);
    EXPECT_EQ(prob_compose(c.b, c.a), c.expected);
  }
  EXPECT_EQ(prob_compose(prob_cons(1, 2), prob_cons(1, 2)), prob_cons(1, 4));
  EXPECT_EQ(test_random::draws, 0) << "composing must not draw";
}

// prob_seed is the one way to restart the shared sequence.
TEST_F(ProbabilityTest, SeedRestartsSequence) {
  prob_seed(99);
  const int first = prob_rand();
  const int second = prob_rand();
  prob_seed(99);
  EXPECT_EQ(prob_rand(), first);
  EXPECT_EQ(prob_rand(), second);
  EXPECT_GE(first, 0);
}

} // namespace
