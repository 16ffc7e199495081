/*
** Test support: a dummy video surface, a scripted or counting random source
** behind the program's one random seam, and the grid hash used by the known
** answers.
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
#include "probability.h"
#include "sandbox.h"

/* Sets up SDL's dummy video once per process and points `screen` at a
   320x240x16 surface. */
void test_video_init(void);

/* 64-bit FNV-1a over every word of the bordered grid, each as 4 little-endian bytes. */
uint64_t test_grid_hash(void);

/* A zeroed event of the given type. */
inline SDL_Event event_of_type(int type) {
  SDL_Event event;
  memset(&event, 0, sizeof event);
  event.type = (Uint8)type;
  return event;
}

/* Fills the whole field with fresh particles of one element. */
void test_field_fill(const sandbox_element_t *element_ptr);

/* Recounts every sector by brute force (dominant element with ties to the
   higher index, homogeneous against the top-left cell, inert, geometry) and
   compares with the stored summary. With require_clean, a dirty sector is a
   failure too: that is the state every update pass must leave behind. */
::testing::AssertionResult test_sectors_match_recount(bool require_clean = true);

/*
** The random seam under test control. While installed, every draw of the
** program comes from here: scripted values first (in order), then, when the
** script is used up, the real generator (pass-through) or a failure.
*/
struct test_random {
  static std::vector<int> script;
  static size_t next;
  static long draws;
  static bool pass_through; /* after the script: draw from the real generator */
  static bool overrun;      /* a draw was asked for beyond a strict script */

  static int hook(void);
  /* Scripts these values; strict: any further draw is recorded as overrun and returns 0. */
  static void set(std::initializer_list<int> values, bool then_pass_through = false);
  /* Counts draws but takes every number from the real generator. */
  static void count_only(void);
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
