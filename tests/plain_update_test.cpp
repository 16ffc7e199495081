// The game's update pass against the plain one written from the rules
// (tests/harness/plain.h). Frame by frame, from one grid, one set of sectors,
// one order of the direction tables and one point of the random sequence,
// both passes must leave the same grid (border included), the same sectors,
// the same direction tables, and must have drawn the same numbers.
// The worlds are the four bench scenes and random fills with every element,
// walls, words in the border, the emitters pouring and a pen painting.
// Each world runs twice: with a counting producer behind the seam, where the
// scan cannot reserve draws and tests every one (so the counts are exact),
// and with the shared generator behind it, where the scan takes the road the
// game takes, drawing reserved words without tests.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "emitter.h"
#include "plain.h"
#include "scenes.h"
#include "support.h"

namespace {

/* The sanitizer build runs every world for a fifth of its frames, the ARM
   build (run under an emulator) for half of them. */
#if defined(__SANITIZE_ADDRESS__)
constexpr int FRAMES_DIVISOR = 5;
#elif defined(__arm__)
constexpr int FRAMES_DIVISOR = 2;
#else
constexpr int FRAMES_DIVISOR = 1;
#endif

/* Everything a pass reads or writes, and how far the sequence has got. */
struct world_t {
  particle_t grid[SANDBOX_CELLS];
  sandbox_sector_t sectors[SANDBOX_SECTORS_COUNT];
  vect_t normal[4];
  vect_t diagonal[4];
  prob_generator_t generator;
  prob_stream_t stream;
  long draws;
};

/* The producer behind the seam while a world runs: the game's own numbers,
   one per call, counted. */
long draws_counted = 0;

void counting_produce(void) {
  draws_counted++;
  prob_stream_single(prob_rand_source());
}

void world_save(world_t &w) {
  memcpy(w.grid, sandbox, sizeof w.grid);
  memcpy(w.sectors, sandbox_sectors, sizeof w.sectors);
  memcpy(w.normal, normal_directions, sizeof w.normal);
  memcpy(w.diagonal, diagonal_directions, sizeof w.diagonal);
  w.generator = prob_generator;
  w.stream = prob_stream;
  w.draws = draws_counted;
}

void world_restore(const world_t &w) {
  memcpy(sandbox, w.grid, sizeof w.grid);
  memcpy(sandbox_sectors, w.sectors, sizeof w.sectors);
  memcpy(normal_directions, w.normal, sizeof w.normal);
  memcpy(diagonal_directions, w.diagonal, sizeof w.diagonal);
  prob_generator = w.generator;
  prob_stream = w.stream;
  draws_counted = w.draws;
}

std::string hex(uint32_t word) {
  char text[16];
  snprintf(text, sizeof text, "0x%08" PRIx32, word);
  return text;
}

/* The first `count` numbers the shared sequence would hand out from world
   w, with the generator behind the seam: the words the stream still holds,
   then those the generator would make behind its line, whose last 31 words
   are the lags. Where the words lie in the line depends on when it was last
   refilled (a reservation refills early, carrying the words not yet drawn),
   so this, not the layout, is the generator's state. */
std::vector<uint32_t> sequence_ahead(const world_t &w, size_t count) {
  constexpr int end = PROB_GENERATOR_FRONT + PROB_GENERATOR_LINE;
  const long offset = w.stream.next - prob_generator.words;
  std::vector<uint32_t> line(w.generator.words + end - PROB_GENERATOR_WORDS,
                             w.generator.words + end);
  std::vector<uint32_t> ahead(w.generator.words + offset, w.generator.words + end);
  while (ahead.size() < count) {
    const size_t n = line.size();
    line.push_back(line[n - PROB_GENERATOR_WORDS] + line[n - PROB_GENERATOR_SEPARATION]);
    ahead.push_back(line.back());
  }
  ahead.resize(count);
  return ahead;
}

/* Enough of the sequence ahead to fix the generator's state: 31 words in a
   row give every later one. */
constexpr size_t STATE_WORDS = 2 * PROB_GENERATOR_WORDS;

/* The numbers drawn from `start` to `after` (with the generator behind the
   seam): where the sequence ahead of `after` begins in that ahead of
   `start`; -1 when not within `limit` draws. Slow; for a failure's message. */
long draws_between(const world_t &start, const world_t &after, size_t limit) {
  const std::vector<uint32_t> from = sequence_ahead(start, limit + STATE_WORDS);
  const std::vector<uint32_t> to = sequence_ahead(after, STATE_WORDS);
  for (size_t i = 0; i <= limit; i++)
    if (std::equal(to.begin(), to.end(), from.begin() + (long)i))
      return (long)i;
  return -1;
}

std::string sector_text(const sandbox_sector_t &s) {
  return "{x " + std::to_string(s.x) + ", y " + std::to_string(s.y) + ", " +
         std::to_string(s.width) + "x" + std::to_string(s.height) + ", dominant " +
         std::to_string(s.dominant_element - elements) + ", homogeneous " +
         std::to_string(s.homogeneous_flag) + ", inert " + std::to_string(s.inert_flag) +
         ", dirty " + std::to_string(s.dirty_flag) + "}";
}

/* The first difference between what the game's pass left (`fast`) and what
   the plain pass left (`plain`), both begun from `start`; empty when there is
   none. With `generated`, the generator was behind the seam: the draws are
   compared as the sequence ahead of each, and counted only for the message. */
std::string world_difference(const world_t &fast, const world_t &plain, const world_t &start,
                             bool generated) {
  int first = -1, differing = 0;
  for (int i = 0; i < SANDBOX_CELLS; i++)
    if (fast.grid[i] != plain.grid[i] && differing++ == 0)
      first = i;
  if (differing)
    return "first differing cell (" + std::to_string(first % SANDBOX_PITCH - 1) + ", " +
           std::to_string(first / SANDBOX_PITCH - 1) + "): fast " + hex(fast.grid[first]) +
           ", plain " + hex(plain.grid[first]) + " (" + std::to_string(differing) +
           " cells differ)";
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++) {
    const sandbox_sector_t &f = fast.sectors[i], &p = plain.sectors[i];
    if (f.x != p.x || f.y != p.y || f.width != p.width || f.height != p.height ||
        f.dominant_element != p.dominant_element || f.homogeneous_flag != p.homogeneous_flag ||
        f.inert_flag != p.inert_flag || f.dirty_flag != p.dirty_flag)
      return "sector " + std::to_string(i) + ": fast " + sector_text(f) + ", plain " +
             sector_text(p);
  }
  if (generated) {
    if (sequence_ahead(fast, STATE_WORDS) != sequence_ahead(plain, STATE_WORDS)) {
      constexpr size_t limit = 4000000; /* past a frame's most */
      const long fast_draws = draws_between(start, fast, limit);
      const long plain_draws = draws_between(start, plain, limit);
      return "generator state differs: numbers drawn: fast " +
             (fast_draws < 0 ? "over " + std::to_string(limit) : std::to_string(fast_draws)) +
             ", plain " +
             (plain_draws < 0 ? "over " + std::to_string(limit) : std::to_string(plain_draws));
    }
  } else if (fast.draws != plain.draws)
    return "numbers drawn: fast " + std::to_string(fast.draws - start.draws) + ", plain " +
           std::to_string(plain.draws - start.draws);
  for (int k = 0; k < 4; k++)
    if (fast.normal[k].x != plain.normal[k].x || fast.normal[k].y != plain.normal[k].y ||
        fast.diagonal[k].x != plain.diagonal[k].x || fast.diagonal[k].y != plain.diagonal[k].y)
      return "direction tables differ at entry " + std::to_string(k);
  return "";
}

// ---- the worlds -------------------------------------------------------------

typedef std::mt19937 fill_random_t; /* the fills' own numbers, not the game's */

uint32_t any_element(fill_random_t &r) {
  return r() % ELEMENTS_MAX;
}

/* Every field and border cell a random element; emitters pouring. */
void fill_dense(fill_random_t &r) {
  emitters_place();
  for (int y = -1; y <= SANDBOX_HEIGHT; y++)
    for (int x = -1; x <= SANDBOX_WIDTH; x++)
      sandbox_particle_set(x, y, any_element(r));
}

/* One cell in twelve a random element, the rest nothing; emitters pouring. */
void fill_sparse(fill_random_t &r) {
  emitters_place();
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      if (r() % 12 == 0)
        sandbox_particle_set(x, y, any_element(r));
}

void fill_rect(int x0, int y0, int x1, int y1, uint32_t element) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++)
      if (x >= 0 && x < SANDBOX_WIDTH && y >= 0 && y < SANDBOX_HEIGHT)
        sandbox_particle_set(x, y, element);
}

/* Solid blocks of every element (particles boxed in by their own kind) and
   wall lines, some reaching the field's edge; the border full of words;
   the emitters pouring at full flow. */
void fill_blocks(fill_random_t &r) {
  for (const emitter_placement_t &p : emitter_placements)
    emitter_init(p.emitter_ptr, p.element_ptr, 1.0f, p.x, p.width, 1);
  for (int i = 0; i < 60; i++) {
    const int x = (int)(r() % 330) - 5, y = (int)(r() % 250) - 5;
    fill_rect(x, y, x + 4 + (int)(r() % 50), y + 4 + (int)(r() % 40), any_element(r));
  }
  for (int i = 0; i < 12; i++) {
    const int x = (int)(r() % SANDBOX_WIDTH), y = (int)(r() % SANDBOX_HEIGHT);
    if (i % 2)
      fill_rect(x, y, x + 80, y, ELEMENT_WALL);
    else
      fill_rect(x, y, x, y + 60, ELEMENT_WALL);
  }
  for (int x = -1; x <= SANDBOX_WIDTH; x++) {
    sandbox[sandbox_index(x, -1)] = any_element(r);
    sandbox[sandbox_index(x, SANDBOX_HEIGHT)] = any_element(r);
  }
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    sandbox[sandbox_index(-1, y)] = any_element(r);
    sandbox[sandbox_index(SANDBOX_WIDTH, y)] = any_element(r);
  }
}

/* An empty box under the pouring emitters; the pen does the rest. */
void fill_empty(fill_random_t &) {
  emitters_place();
}

/* A disc of a random element (nothing erases), as the pen paints between
   passes: it may land in a clean, inert sector and turn it dirty. */
void paint(fill_random_t &r) {
  const int cx = (int)(r() % SANDBOX_WIDTH), cy = (int)(r() % SANDBOX_HEIGHT);
  const int radius = 1 + (int)(r() % 12);
  const uint32_t element = any_element(r);
  for (int y = cy - radius; y <= cy + radius; y++)
    for (int x = cx - radius; x <= cx + radius; x++)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && x >= 0 &&
          x < SANDBOX_WIDTH && y >= 0 && y < SANDBOX_HEIGHT)
        sandbox_particle_init((int16_t)x, (int16_t)y, &elements[element]);
}

struct world_case_t {
  const char *name;
  const char *scene;             /* a bench scene's name, or null for a fill */
  void (*fill)(fill_random_t &); /* after sandbox_init, for a fill */
  unsigned seed;                 /* the game's seed and the fill's */
  int paint_every;               /* frames between pen discs; 0 for none */
  int frames;                    /* the busiest worlds run fewer */
};

const world_case_t world_cases[] = {
    {"start", "start", nullptr, 0, 0, 300},
    {"full", "full", nullptr, 0, 0, 100}, /* the scene's own length */
    {"forest", "forest", nullptr, 0, 0, 300},
    {"walls", "walls", nullptr, 0, 0, 300},
    {"dense", nullptr, fill_dense, 101, 0, 150},
    {"sparse", nullptr, fill_sparse, 102, 5, 300},
    {"blocks", nullptr, fill_blocks, 103, 7, 200},
    {"painting", nullptr, fill_empty, 104, 1, 200},
};

void PrintTo(const world_case_t &c, std::ostream *out) {
  *out << c.name;
}

/* What stands behind the seam while a world runs. */
enum class seam_t {
  counting,  /* counting_produce: the scan's tested road, every draw counted */
  generator, /* the shared generator: the reserved road the game takes */
};

typedef std::tuple<world_case_t, seam_t> plain_case_t;

class PlainUpdate : public ::testing::TestWithParam<plain_case_t> {
protected:
  void TearDown() override { test_random::reset(); }
};

/* The world before a pass, what the plain pass made of it, and what the
   game's pass made of it; static, as a world is large. */
world_t before, plain_after, fast_after;

TEST_P(PlainUpdate, LeavesWhatTheFastPassLeaves) {
  const world_case_t &c = std::get<0>(GetParam());
  const bool generated = std::get<1>(GetParam()) == seam_t::generator;
  test_picture_init();
  test_random::reset();
  fill_random_t fill_random(c.seed);
  if (c.scene) {
    const scene_t *scene_ptr = scene_find(c.scene);
    ASSERT_NE(scene_ptr, nullptr) << c.scene;
    scene_ptr->setup();
  } else {
    prob_seed(c.seed);
    sandbox_init();
    c.fill(fill_random);
  }
  prob_producer_set(generated ? nullptr : counting_produce);
  const int frames = c.frames / FRAMES_DIVISOR;
  for (int frame = 1; frame <= frames; frame++) {
    if (c.paint_every && frame % c.paint_every == 0)
      paint(fill_random);
    emitters_emit();
    world_save(before);
    plain_update();
    world_save(plain_after);
    world_restore(before);
    sandbox_update();
    world_save(fast_after);
    const std::string difference = world_difference(fast_after, plain_after, before, generated);
    if (!difference.empty())
      FAIL() << "world " << c.name << (generated ? " (generator)" : " (counting)")
             << ", after frame " << frame << ": " << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(Worlds, PlainUpdate,
                         ::testing::Combine(::testing::ValuesIn(world_cases),
                                            ::testing::Values(seam_t::counting, seam_t::generator)),
                         [](const ::testing::TestParamInfo<plain_case_t> &info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == seam_t::generator ? "_generator"
                                                                                : "_counting");
                         });

} // namespace
