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
  prob_producer_set(nullptr);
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

/* The seam stays in front of the generator: another producer takes every
   draw of prob_rand() and leaves the generator's own sequence where it was,
   also in the middle of a line it has already made; prob_rand_source()
   reaches the generator past it. */
TEST(ProbabilityGenerator, AnotherProducerTakesDrawsWithoutAdvancingTheGenerator) {
  prob_producer_set(nullptr);
  prob_seed(7);
  int expected[4];
  for (int &e : expected)
    e = prob_rand();
  prob_seed(7);
  EXPECT_EQ(prob_rand(), expected[0]); /* the generator has made a line */
  prob_producer_set([] { prob_stream_single(42); });
  EXPECT_EQ(prob_rand(), 42);
  EXPECT_EQ(prob_rand(), 42);
  EXPECT_EQ(prob_rand_source(), expected[1]);
  prob_seed(7); /* reseeding leaves the producer in place */
  EXPECT_EQ(prob_rand(), 42);
  EXPECT_EQ(prob_rand_source(), expected[0]);
  prob_producer_set(nullptr);
  EXPECT_EQ(prob_rand(), expected[1]);
  EXPECT_EQ(prob_rand(), expected[2]);
}

/* A reservation leaves the sequence as it is: the words still in the stream
   are carried in front of the next line, whatever their number, and drawn
   first. Reservations of every size at every place in a line, with draws
   tested and untested between them, must give rand()'s sequence. Another
   producer cannot reserve and must say so. */
TEST(ProbabilityGenerator, ReservingKeepsTheCLibrarySequence) {
  prob_producer_set(nullptr);
  srand(5);
  prob_seed(5);
  long mismatches = 0;
  for (int round = 0; round < 20000; round++) {
    const int count = 1 + (round * 37) % PROB_RESERVE_MAX;
    prob_stream_t stream = prob_stream;
    ASSERT_TRUE(prob_reserve(stream, count));
    ASSERT_GE(prob_stream_room(stream), (uint32_t)count);
    prob_reserved_t reserved = {stream.next};
    const int drawn = round % 3 ? count : count / 2;
    for (int i = 0; i < drawn; i++)
      mismatches += prob_rand(reserved) != rand();
    stream.next = reserved.next;
    prob_stream = stream;
    for (int i = 0; i < round % 5; i++)
      mismatches += prob_rand() != rand();
  }
  EXPECT_EQ(mismatches, 0);

  prob_producer_set([] { prob_stream_single(42); });
  prob_stream_t stream = prob_stream;
  EXPECT_FALSE(prob_reserve(stream, 2));
  EXPECT_EQ(prob_rand(), 42);
  prob_producer_set(nullptr);
}
