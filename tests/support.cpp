/*
 * Feeds random draws from a script or counts them, and prepares the picture, window and box that
 * tests run on. Script, position and counters are static, so they outlive a test unless reset. The
 * fixture therefore resets them both before setup and after each test.
 */
#include "support.h"

#include <cstdlib>

#include "invariants.h"
#include "window.h"

std::vector<int> test_random::script;
size_t test_random::next = 0;
long test_random::draws = 0;
bool test_random::pass_through = true;
bool test_random::overrun = false;

void test_random::produce(void) {
  draws++;
  int value = 0;
  // With {5, 7} scripted and no pass-through, the third draw hands on 0 and sets overrun.
  if (next < script.size())
    value = script[next++];
  else if (pass_through)
    value = prob_rand_source();
  else
    overrun = true;
  /* a draw carries 31 bits: a value outside them would not come back as scripted */
  EXPECT_TRUE(value >= 0) << "scripted draw " << value << " is no draw";
  prob_stream_single(value);
}

void test_random::set(std::initializer_list<int> values, bool then_pass_through) {
  script.assign(values);
  next = 0;
  draws = 0;
  overrun = false;
  pass_through = then_pass_through;
  prob_producer_set(produce);
}

// The empty script sends each draw on to prob_rand_source, with draws counting them.
void test_random::count_only(void) {
  script.clear();
  next = 0;
  draws = 0;
  overrun = false;
  pass_through = true;
  prob_producer_set(produce);
}

void test_random::reset(void) {
  script.clear();
  next = 0;
  draws = 0;
  overrun = false;
  pass_through = true;
  prob_producer_set(nullptr);
}

void test_picture_init(void) {
  color_map_set(nullptr);
  sandbox_display_init(nullptr, 0, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  display_view_init(1);
}

// A failed ASSERT returns from here only; the caller runs on, with the colour map not set.
void test_window_open(int scale) {
  // The final 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  ASSERT_NE(window_open(scale, 0), nullptr) << SDL_GetError();
  color_map_set(window_color);
}

void test_field_fill(const sandbox_element_t *element_ptr) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_init((int16_t)x, (int16_t)y, element_ptr);
}

/* The recount itself is the shared invariant check's, so that the unit
   tests, the soak and the fuzzer judge sectors by one rule. */
::testing::AssertionResult test_sectors_match_recount(bool require_clean) {
  if (const char *breach = invariants_sectors_breach(require_clean))
    return ::testing::AssertionFailure() << breach;
  return ::testing::AssertionSuccess();
}

void SandboxFixture::SetUp() {
  test_picture_init();
  test_random::reset();
  prob_seed(1);
  sandbox_init();
  // Comes last so that draws made by sandbox_init are not counted.
  test_random::count_only();
}

void SandboxFixture::TearDown() {
  test_random::reset();
}
