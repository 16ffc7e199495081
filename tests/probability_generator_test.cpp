#include <gtest/gtest.h>

#include <cstdlib>

#include "probability.h"

/* The program's own generator must give exactly the C library's sequence:
   the known answers were made with rand(), and a player's seed from the
   clock must play out the same either way. Reseeding mid-run (every seed
   after the first) must start the sequence afresh, as srand() does. The
   seeds cover 0 (taken as 1), a seed word that is negative when signed,
   and the ones the scenes use. */
TEST(ProbabilityGenerator, DrawsTheCLibrarySequenceForEverySeed) {
  prob_rand_hook = nullptr;
  const unsigned int seeds[] = {0, 1, 11, 12, 12345, 0x80000000u, 0xffffffffu};
  for (unsigned int seed : seeds) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    srand(seed);
    prob_seed(seed);
    long mismatches = 0;
    long first_mismatch = -1;
    for (long k = 0; k < 1000000; k++) {
      const int expected = rand();
      const int got = prob_rand();
      if (got != expected && mismatches++ == 0)
        first_mismatch = k;
    }
    EXPECT_EQ(mismatches, 0) << "first at draw " << first_mismatch;
  }
}

/* The seam stays in front of the generator: a hook takes every draw of
   prob_rand() and leaves the generator's own sequence where it was. */
TEST(ProbabilityGenerator, HookTakesDrawsWithoutAdvancingTheGenerator) {
  prob_seed(7);
  const int first = prob_rand_source();
  prob_seed(7);
  prob_rand_hook = [] { return 42; };
  EXPECT_EQ(prob_rand(), 42);
  EXPECT_EQ(prob_rand(), 42);
  prob_rand_hook = nullptr;
  EXPECT_EQ(prob_rand(), first);
}
