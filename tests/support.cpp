#include "support.h"

#include "invariants.h"

std::vector<int> test_random::script;
size_t test_random::next = 0;
long test_random::draws = 0;
bool test_random::pass_through = true;
bool test_random::overrun = false;

int test_random::hook(void) {
  draws++;
  if (next < script.size())
    return script[next++];
  if (pass_through)
    return prob_rand_source();
  overrun = true;
  return 0;
}

void test_random::set(std::initializer_list<int> values, bool then_pass_through) {
  script.assign(values);
  next = 0;
  draws = 0;
  overrun = false;
  pass_through = then_pass_through;
  prob_rand_hook = hook;
}

void test_random::count_only(void) {
  script.clear();
  next = 0;
  draws = 0;
  overrun = false;
  pass_through = true;
  prob_rand_hook = hook;
}

void test_random::reset(void) {
  script.clear();
  next = 0;
  draws = 0;
  overrun = false;
  pass_through = true;
  prob_rand_hook = nullptr;
}

void test_video_init(void) {
  ASSERT_TRUE(play_video_init()) << SDL_GetError();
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
  test_video_init();
  test_random::reset();
  prob_seed(1);
  sandbox_init();
  test_random::count_only();
}

void SandboxFixture::TearDown() {
  test_random::reset();
}
