/*
** Test support on top of the harness (tests/harness): video that fails the
** test when it cannot be had, a scripted or counting random source behind
** the program's one random seam, and the sandbox fixture.
*/
#ifndef TUMBLEGRIT_TESTS_SUPPORT_H
#define TUMBLEGRIT_TESTS_SUPPORT_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "display.h"
#include "play.h"
#include "scenes.h"
#include "probability.h"
#include "sandbox.h"

/* The picture, view and colours of the headless host: the game's own
   picture, no window. */
void test_picture_init(void);
/* The desktop's window on SDL's dummy driver at `scale`, the game drawing
   into it (or into its own picture, shown in it) in the window's colours;
   fails the test when SDL cannot give one. */
void test_window_open(int scale);

/* Fills the whole field with fresh particles of one element. */
void test_field_fill(const sandbox_element_t *element_ptr);

/* Recounts every sector by brute force (dominant element with ties to the
   higher index, homogeneous against the top-left cell, inert, geometry) and
   compares with the stored summary. With require_clean, a dirty sector is a
   failure too: that is the state every update pass must leave behind. */
::testing::AssertionResult test_sectors_match_recount(bool require_clean = true);

/*
** The random seam under test control. While installed, this is the producer
** behind the seam and hands out one draw per call, so every draw the program
** consumes passes through here: scripted values first (in order), then, when
** the script is used up, the real generator (pass-through) or a failure.
*/
struct test_random {
  static std::vector<int> script;
  static size_t next;
  static long draws;
  static bool pass_through; /* after the script: draw from the real generator */
  static bool overrun;      /* a draw was asked for beyond a strict script */

  /* The producer: the next scripted (or generated) value as the one draw. */
  static void produce(void);
  /* Scripts these values (each 0..2147483647); strict: any further draw is
     recorded as overrun and gives 0. */
  static void set(std::initializer_list<int> values, bool then_pass_through = false);
  /* Counts draws but takes every number from the real generator. */
  static void count_only(void);
  /* Puts the generator back behind the seam, where it left off. */
  static void reset(void);
};

/* A fixture with video up, the random seam counting, and a freshly
   initialised, empty sandbox seeded with 1. */
class SandboxFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

#endif
