#include "support.h"

#include <SDL.h>
#include <cstdlib>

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
  static SDL_Surface *surface = nullptr;
  if (!surface) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SDL_Init(SDL_INIT_VIDEO);
    surface = SDL_SetVideoMode(SANDBOX_WIDTH, SANDBOX_HEIGHT, 16, 0);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
  }
  screen = surface;
  sandbox_display_init(surface, SANDBOX_WIDTH, SANDBOX_HEIGHT);
}

uint64_t test_grid_hash(void) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < SANDBOX_CELLS; i++)
    for (int b = 0; b < 4; b++) {
      h ^= (sandbox[i] >> (8 * b)) & 0xffu;
      h *= 0x100000001b3ull;
    }
  return h;
}

void test_field_fill(const sandbox_element_t *element_ptr) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_init((int16_t)x, (int16_t)y, element_ptr);
}

::testing::AssertionResult test_sectors_match_recount(bool require_clean) {
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++) {
    const sandbox_sector_t &s = sandbox_sectors[i];
    const int x0 = (i % SANDBOX_SECTORS_X) * SANDBOX_SECTOR_SIZE;
    const int y0 = (i / SANDBOX_SECTORS_X) * SANDBOX_SECTOR_SIZE;
    if (s.x != x0 || s.y != y0 || s.width != SANDBOX_SECTOR_SIZE || s.height != SANDBOX_SECTOR_SIZE)
      return ::testing::AssertionFailure() << "sector " << i << " has geometry (" << s.x << ", "
                                           << s.y << ", " << s.width << ", " << s.height << ")";
    if (require_clean && s.dirty_flag)
      return ::testing::AssertionFailure() << "sector " << i << " is dirty";
    if (s.dirty_flag)
      continue; /* a dirty summary is allowed to be stale */
    int counts[ELEMENTS_MAX] = {0};
    const uint32_t reference = sandbox_particle_get(x0, y0) & PARTICLE_TYPE_MASK;
    bool homogeneous = true;
    bool inert = true;
    for (int y = y0; y < y0 + SANDBOX_SECTOR_SIZE; y++)
      for (int x = x0; x < x0 + SANDBOX_SECTOR_SIZE; x++) {
        const uint32_t index = sandbox_particle_get(x, y) & PARTICLE_TYPE_MASK;
        if (index >= ELEMENTS_MAX)
          return ::testing::AssertionFailure()
                 << "cell (" << x << ", " << y << ") holds element index " << index;
        counts[index]++;
        homogeneous = homogeneous && index == reference;
        inert = inert && !elements[index].active_flag && elements[index].float_flag;
      }
    uint32_t dominant = 0;
    for (uint32_t e = 1; e < ELEMENTS_MAX; e++)
      if (counts[e] >= counts[dominant])
        dominant = e;
    if (s.dominant_element != &elements[dominant] || (s.homogeneous_flag != 0) != homogeneous ||
        (s.inert_flag != 0) != inert)
      return ::testing::AssertionFailure()
             << "sector " << i << " summary (dominant "
             << (s.dominant_element ? s.dominant_element - elements : -1) << ", homogeneous "
             << int(s.homogeneous_flag) << ", inert " << int(s.inert_flag)
             << ") differs from the recount (dominant " << dominant << ", homogeneous "
             << homogeneous << ", inert " << inert << ")";
  }
  return ::testing::AssertionSuccess();
}

void SandboxFixture::SetUp() {
  test_video_init();
  test_random::reset();
  prob_seed(1);
  sandbox_init();
  test_random::count_only();
}

void SandboxFixture::TearDown() { test_random::reset(); }
