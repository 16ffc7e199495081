// The update pass: the per-cell visit, the bottom-up scan with its row coins
// and sector skipping, the end-of-pass bit clearing and recount, and whole
// scenes run from a seed. Seeded scenes use the real generator with no
// scripted hook, so their numbers are those of the game itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "particle-counter.h"
#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"

namespace {

using namespace scene;

constexpr particle_t M = PARTICLE_MOVED_BIT;
constexpr particle_t T = PARTICLE_TRANSFORMED_BIT;

class SandboxUpdateTest : public SceneFixture {};

void run(int frames) {
  for (int i = 0; i < frames; i++)
    sandbox_update();
}

/* Four layers across the whole field; it drains out of the open box. */
void layered_scene(void) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_set(x, y, y < 60 ? SAND : y < 120 ? WATER : y < 180 ? OIL : SALT_WATER);
}

/* A closed box holding every element, with room to fall, rise, burn and grow. */
void mixed_box_scene(void) {
  wall_box(0, 0, 319, 239);
  fill_rect(20, 41, 150, 90, SAND);
  fill_rect(170, 41, 300, 90, SALT);
  fill_rect(1, 100, 318, 105, SALT_WATER);
  fill_rect(1, 120, 318, 170, WATER);
  fill_rect(1, 171, 318, 200, OIL);
  fill_rect(100, 201, 220, 238, PLANT);
  fill_rect(30, 210, 60, 230, STEAM);
  fill_rect(250, 210, 280, 230, FIRE);
}

// ---- known answers --------------------------------------------------------

// The full scene's answers (tests/harness/scenes.cpp): the same four layers
// from seed 12, reached by the update pass alone.
TEST(SandboxUpdateKnownAnswer, LayeredFieldFromSeed12) {
  test_picture_init();
  test_random::reset();
  const scene_t *full = scene_find("full");
  ASSERT_NE(full, nullptr);
  full->setup();
  int frame = 0;
  for (int i = 0; i <= full->checkpoints_count; i++) {
    const scene_answer_t answer = scene_answer(full, i);
    run(answer.frame - frame);
    frame = answer.frame;
    SCOPED_TRACE(frame);
    EXPECT_EQ(scene_grid_hash(), answer.hash);
    EXPECT_EQ(sandbox_particles_count(), answer.particles);
  }
}

// The open box empties over its edges: by frame 1000 the whole grid, border
// included, is back to all zero words.
TEST(SandboxUpdateKnownAnswer, LayeredFieldDrainsCompletelyBy1000Frames) {
  fresh_box(12);
  const uint64_t empty = scene_grid_hash();
  EXPECT_EQ(empty, 0x832cfb4a10f24265ull);
  layered_scene();
  run(1000);
  EXPECT_EQ(scene_grid_hash(), empty);
  EXPECT_EQ(sandbox_particles_count(), 0);
}

TEST(SandboxUpdateKnownAnswer, MixedClosedBoxAfter1000Frames) {
  fresh_box(2024);
  mixed_box_scene();
  run(1000);
  EXPECT_EQ(scene_grid_hash(), 0xf6f7f0408ed3e490ull);
  // nothing, wall, sand, water, oil, salt, salt water, steam, plant, fire
  std::vector<int> expected = {31831, 1116, 6550, 2426, 7378, 3485, 8038, 530, 15446, 0};
  expected.resize(ELEMENTS_MAX); // an element added later has no particles here
  EXPECT_EQ(census(), expected);
}

// The scan reserves a block row's draws and then draws and reads without
// tests; behind a producer that hands out the same generator's words one at a
// time nothing can be reserved, and every block row is visited with a test at
// every draw and a check of every word. Both roads must make the same box.
TEST(SandboxUpdateKnownAnswer, MixedClosedBoxTheSameWhenEveryDrawIsTested) {
  fresh_box(2024);
  mixed_box_scene();
  prob_producer_set([] { prob_stream_single(prob_rand_source()); });
  run(1000);
  prob_producer_set(nullptr);
  EXPECT_EQ(scene_grid_hash(), 0xf6f7f0408ed3e490ull);
}

// ---- after every pass -----------------------------------------------------

TEST(SandboxUpdateInvariants, EveryPassLeavesBitsClearAndSectorsRecounted) {
  for (int scene_index = 0; scene_index < 2; scene_index++) {
    SCOPED_TRACE(scene_index ? "mixed closed box" : "layered open field");
    fresh_box(31 + scene_index);
    if (scene_index)
      mixed_box_scene();
    else
      layered_scene();
    for (int frame = 1; frame <= 150; frame++) {
      sandbox_update();
      ASSERT_TRUE(field_bits_clear()) << "frame " << frame;
      ASSERT_TRUE(test_sectors_match_recount()) << "frame " << frame;
    }
  }
}

// ---- the per-cell visit ---------------------------------------------------

TEST_F(SandboxUpdateTest, VisitReactsThenMovesByTheWordReadFirst) {
  struct Cell {
    int dx, dy;
    particle_t word;
  };
  struct Case {
    const char *name;
    std::vector<Cell> before;
    std::vector<int> draws;
    std::vector<Cell> after; // cells not listed must hold 0
  };
  const std::vector<int> quiet_visit = draws(visit(SIDES), {NO, NO, NO, NO});
  const Case cases[] = {
      {"steam condensing in its own visit falls at once as water",
       {{0, 0, STEAM}},
       draws(visit(SIDES), {YES, NO, NO, NO, /* move */ NO, 0, YES}),
       {{0, 0, NOTHING | T | M}, {0, 1, WATER | T | M}}},
      {"fire going out lets the oil above drop into its cell",
       {{0, 0, FIRE}, {0, -1, OIL}},
       draws(visit(SIDES), {YES, NO, NO, NO, /* move */ NO, GIVE_WAY, YES}),
       {{0, 0, OIL | M}, {0, -1, NOTHING | M | T}, {0, 1, NOTHING | T}}},
      {"a moved particle draws nothing and stays", {{0, 0, SAND | M}}, {}, {{0, 0, SAND | M}}},
      {"moved steam still reacts but does not move",
       {{0, 0, STEAM | M}},
       quiet_visit,
       {{0, 0, STEAM | M}}},
      {"transformed salt does not react but falls",
       {{0, 0, SALT | T}},
       {NO, 0, YES},
       {{0, 0, NOTHING | M}, {0, 1, SALT | T | M}}},
      {"a plant reacts and never moves", {{0, 0, PLANT}}, quiet_visit, {{0, 0, PLANT}}},
      {"a wall draws nothing", {{0, 0, WALL}}, {}, {{0, 0, WALL}}},
      {"nothing draws nothing", {{0, 1, WATER}}, {}, {{0, 1, WATER}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sandbox_init();
    for (const Cell &cell : c.before)
      put(100 + cell.dx, 100 + cell.dy, cell.word);
    script(c.draws);
    neighbourhood_update(100, 100);
    EXPECT_TRUE(script_used_up());
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        particle_t expected = 0;
        for (const Cell &cell : c.after)
          if (cell.dx == dx && cell.dy == dy)
            expected = cell.word;
        EXPECT_EQ(sandbox_particle_get(100 + dx, 100 + dy), expected)
            << "(" << dx << ", " << dy << ")";
      }
  }
}

TEST_F(SandboxUpdateTest, VisitStopsOnAnInvalidWord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  put(100, 100, ELEMENTS_MAX);
  EXPECT_DEATH(neighbourhood_update(100, 100), "index < ELEMENTS_MAX");
  EXPECT_DEATH(sandbox_update(), "index < ELEMENTS_MAX");
}

// ---- the scan --------------------------------------------------------------

TEST_F(SandboxUpdateTest, EmptyBoxDrawsOneCoinPerRow) {
  sandbox_update();
  EXPECT_EQ(test_random::draws, 240);
  sandbox_update();
  EXPECT_EQ(test_random::draws, 480);
}

TEST_F(SandboxUpdateTest, CleanInertSectorsAreSkipped) {
  fill_rect(0, 0, SANDBOX_WIDTH - 1, SANDBOX_HEIGHT - 1, WALL);
  fill_rect(0, 100, SANDBOX_WIDTH - 1, 140, NOTHING);
  sandbox_update();
  ASSERT_EQ(dirty_sectors(), 0);
  // Sand stored behind the sectors' back in a clean inert sector: were it
  // visited, it would at least draw for its rest.
  sandbox[sandbox_index(100, 120)] = SAND;
  sandbox[sandbox_index(5, 5)] = SAND;
  test_random::count_only();
  sandbox_update();
  EXPECT_EQ(test_random::draws, 240);
  EXPECT_EQ(sandbox_particle_get(100, 120), SAND);
  EXPECT_EQ(sandbox_particle_get(5, 5), SAND);
}

TEST_F(SandboxUpdateTest, PaintedSandFallsInTheSamePass) {
  put(100, 100, SAND); // its sector still reads inert, but is dirty
  script(pass_script({{100, {NO, 0, YES}}}));
  sandbox_update();
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(sandbox_particle_get(100, 101), SAND);
  EXPECT_EQ(sandbox_particle_get(100, 100), 0u);
}

TEST_F(SandboxUpdateTest, RowCoinIsDrawnBeforeTheRowIsScanned) {
  // The first draw is an odd coin (left to right) too high to be a rest; the
  // second makes the sand rest. Drawn the other way round, the sand would not
  // rest, would fall out of the box, and the script would run out.
  put(5, 239, SAND);
  std::vector<int> s = {NO, YES};
  for (int y = 238; y >= 0; y--)
    s.push_back(COIN_0);
  script(s);
  sandbox_update();
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(sandbox_particle_get(5, 239), SAND);
}

TEST_F(SandboxUpdateTest, RowCoinSetsTheScanDirection) {
  // Three sand grains on one row, two in one sector and one far right. The
  // first grain visited rests, the second falls straight, the third falls
  // to its right: the outcome names the visiting order.
  const std::vector<int> row = {YES, NO, 0, YES, NO, 0, NO, COIN_0, 0};
  struct Case {
    int coin;
    int rests, straight, diagonal;
  };
  const Case cases[] = {{LEFT_TO_RIGHT, 16, 31, 300}, {RIGHT_TO_LEFT, 300, 31, 16}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.coin);
    sandbox_init();
    put(16, 100, SAND);
    put(31, 100, SAND);
    put(300, 100, SAND);
    script(pass_script({{100, row}}, c.coin));
    sandbox_update();
    EXPECT_TRUE(script_used_up());
    EXPECT_EQ(element_at(c.rests, 100), SAND);
    EXPECT_EQ(element_at(c.straight, 101), SAND);
    EXPECT_EQ(element_at(c.diagonal + 1, 101), SAND);
    EXPECT_EQ(count_element(SAND), 3);
  }
}

TEST_F(SandboxUpdateTest, SlidingAlongTheScanMeetsTheParticleAgain) {
  const std::vector<int> quiet = draws(visit(SIDES), {NO, NO, NO, NO});
  // salt on a wall floor: no rest, coin 0 (right), sideways allowed, nothing gives way
  const std::vector<int> slide = draws(quiet, {NO, COIN_0, NO, 0});
  struct Case {
    int coin;
    std::vector<int> row;
  };
  const Case cases[] = {
      {LEFT_TO_RIGHT, draws(slide, quiet)}, // met again at x = 101: it reacts, no second move
      {RIGHT_TO_LEFT, slide},               // x = 101 was already scanned
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.coin);
    sandbox_init();
    fill_rect(90, 101, 110, 101, WALL);
    put(100, 100, SALT);
    script(pass_script({{100, c.row}}, c.coin));
    sandbox_update();
    EXPECT_TRUE(script_used_up());
    EXPECT_EQ(sandbox_particle_get(101, 100), SALT);
  }
}

TEST_F(SandboxUpdateTest, AWriteIntoASkippedSectorGetsItVisitedFromThenOn) {
  // Steam on the top row of sector 20 rises into sector 0, which is clean
  // and inert. From that row on, sector 0 is visited: the steam reacts again
  // on row 15, and sand stored unmarked on row 5 takes its rest draw.
  put(5, 16, STEAM);
  sandbox[sandbox_index(10, 5)] = SAND;
  const std::vector<int> quiet = draws(visit(SIDES), {NO, NO, NO, NO});
  script(pass_script({{16, draws(quiet, {NO, 0, YES})}, {15, quiet}, {5, {YES}}}));
  sandbox_update();
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(sandbox_particle_get(5, 15), STEAM);
  EXPECT_EQ(sandbox_particle_get(10, 5), SAND);

  // Without the steam nothing marks sector 0 and the sand is never visited.
  sandbox_init();
  sandbox[sandbox_index(10, 5)] = SAND;
  script(pass_script({}));
  sandbox_update();
  EXPECT_TRUE(script_used_up());
}

struct EdgeCase {
  const char *name;
  int x, y;
  uint32_t element;
  std::vector<int> row_draws;
  int out_x, out_y;
};

void PrintTo(const EdgeCase &c, std::ostream *os) {
  *os << c.name;
}

class SandboxUpdateEdgeTest : public SandboxUpdateTest,
                              public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(SandboxUpdateEdgeTest, ParticleLeavesAndIsGoneAfterTheNextPass) {
  const EdgeCase &c = GetParam();
  put(c.x, c.y, c.element);
  script(pass_script({{c.y, c.row_draws}}));
  sandbox_update();
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(sandbox_particle_get(c.out_x, c.out_y), c.element | M);
  EXPECT_EQ(sandbox_particles_count(), 0);
  EXPECT_TRUE(field_bits_clear());

  script(pass_script({}));
  sandbox_update();
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(sandbox_particle_get(c.out_x, c.out_y), 0u);
  EXPECT_EQ(sandbox_particles_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SandboxUpdateEdgeTest,
    ::testing::Values(EdgeCase{"bottom", 100, 239, SAND, {NO, 0, YES}, 100, 240},
                      EdgeCase{"top", 100, 0, STEAM,
                               draws(visit(SIDES), {NO, NO, NO, NO, NO, 0, YES}), 100, -1},
                      EdgeCase{"left", 0, 100, SAND, {NO, 0, NO, COIN_1, 0}, -1, 101},
                      EdgeCase{"right", 319, 100, SAND, {NO, 0, NO, COIN_0, 0}, 320, 101}),
    [](const ::testing::TestParamInfo<EdgeCase> &info) { return std::string(info.param.name); });

// ---- the boxed shortcut -----------------------------------------------------

/*
** A particle boxed in by its own kind (the five cells it could move to hold
** its very word) is refused by all five without a draw, so the scan makes its
** rest draw and skips the side coin and the draw before the sideways moves
** unseen. Here every draw has one value, so it means the same wherever it
** falls, and the draws of a pass over a closed box full of one element are
** counted against those the seams make cell by cell: neighbourhood_transform
** for the reaction visit, pull_get for the move. The walls lining the box
** send its edge cells down the ordinary road and its inner cells down the
** shortcut, in runs that cross sector edges.
*/
namespace boxed {
int value;
long draws;
void produce(void) {
  draws++;
  prob_stream_single(value);
}
} // namespace boxed

struct BoxedDraw {
  const char *meaning;
  int value;
};

// Every value lets each reaction chance of the box fail; odd values scan the
// rows left to right and try the left side first, even ones the other way.
const BoxedDraw boxed_draws[] = {
    {"no rest, the sideways moves tried, odd", NO},
    {"no rest, the sideways moves tried, even", NO - 1},
    {"no rest, the sideways moves skipped, even", 0x60000000},
    {"no rest, the sideways moves skipped, odd", 0x60000001},
    {"rest, even", 0x04000000},
    {"rest, odd", 0x04000001},
};

TEST_F(SandboxUpdateTest, ABoxedParticleDrawsWhatItsMoveWould) {
  const int x0 = 40, y0 = 40, x1 = 90, y1 = 60;
  for (uint32_t e = 0; e < ELEMENTS_MAX; e++) {
    if (!elements[e].mobile_flag || elements[e].float_flag)
      continue; // it never starts a move
    for (const BoxedDraw &d : boxed_draws)
      for (particle_t bits : {0u, T}) {
        // A fresh word acts first, where its element acts; a reaction that the
        // value lets happen would make the count hang on its writes.
        const bool acts = !bits && elements[e].active_flag;
        if (acts && (elements[e].transforms[e].probability > (prob_t)d.value ||
                     elements[e].transforms[WALL].probability > (prob_t)d.value))
          continue;
        SCOPED_TRACE(testing::Message() << sandbox_element_name(&elements[e]) << ", " << d.meaning
                                        << (bits ? ", transformed" : ""));
        sandbox_init();
        wall_box(x0, y0, x1, y1);
        fill_rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, e | bits);
        sandbox_sectors_update();
        const uint64_t grid = scene_grid_hash();
        boxed::value = d.value;
        boxed::draws = 0;
        prob_producer_set(boxed::produce);

        for (int y = y0 + 1; y < y1; y++)
          for (int x = x0 + 1; x < x1; x++) {
            if (acts)
              neighbourhood_transform(x, y);
            const vect_t to = pull_get(x, y);
            ASSERT_TRUE(to.x == x && to.y == y) << "(" << x << ", " << y << ") moves";
          }
        ASSERT_EQ(scene_grid_hash(), grid) << "the seams changed the box";
        const long expected = SANDBOX_HEIGHT + boxed::draws; // the row coins and the cells'

        boxed::draws = 0;
        sandbox_update();
        EXPECT_EQ(boxed::draws, expected);
        EXPECT_EQ(count_element(e), (x1 - x0 - 1) * (y1 - y0 - 1));
        test_random::count_only();
      }
  }
}

// ---- seeded scenes ----------------------------------------------------------

double mean_row(uint32_t element, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++)
      if (element_at(x, y) == element) {
        sum += y;
        n++;
      }
  return n ? sum / n : -1;
}

int count_in(uint32_t element, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++)
      n += element_at(x, y) == element;
  return n;
}

TEST(SandboxScene, SandColumnSettlesIntoASlope) {
  fresh_box(3);
  wall_box(40, 100, 120, 200);
  fill_rect(80, 110, 81, 159, SAND); // 100 grains, 50 high
  run(150);
  for (int frame = 150; frame <= 400; frame++) {
    SCOPED_TRACE(frame);
    int height[121] = {0};
    for (int x = 41; x < 120; x++)
      for (int y = 199; y > 100; y--)
        if (element_at(x, y) == SAND) {
          height[x] = 200 - y;
          // a grain may hang for one frame after a diagonal slip, never more
          ASSERT_FALSE(element_at(x, y + 1) == NOTHING && element_at(x, y + 2) == NOTHING)
              << "grain at (" << x << ", " << y << ") is falling";
        }
    int peak = 0, steepest = 0, width = 0;
    for (int x = 41; x < 120; x++) {
      peak = std::max(peak, height[x]);
      width += height[x] > 0;
      if (x > 41)
        steepest = std::max(steepest, std::abs(height[x] - height[x - 1]));
    }
    ASSERT_LE(steepest, 2);
    ASSERT_GE(peak, 3);
    ASSERT_LE(peak, 8);
    ASSERT_GE(width, 20);
    if (frame == 400) {
      double centre = 0, flank = 0;
      for (int x = 41; x < 120; x++) {
        const double d = std::fabs(x - 80.5);
        if (d <= 5)
          centre += height[x] / 10.0;
        else if (d > 10 && d <= 20)
          flank += height[x] / 20.0;
      }
      EXPECT_GT(centre, flank + 1);
    }
  }
  EXPECT_EQ(count_element(SAND), 100);
}

TEST(SandboxScene, WaterSinksThroughOil) {
  fresh_box(5);
  wall_box(100, 100, 141, 141);
  fill_rect(101, 121, 140, 130, WATER);
  fill_rect(101, 131, 140, 140, OIL);
  run(400);
  EXPECT_EQ(count_element(WATER), 400);
  EXPECT_EQ(count_element(OIL), 400);
  EXPECT_GT(mean_row(WATER, 101, 101, 140, 140), mean_row(OIL, 101, 101, 140, 140) + 9.5);
  EXPECT_EQ(count_in(WATER, 101, 132, 140, 140), 9 * 40);
}

TEST(SandboxScene, OilNeverSinksIntoWater) {
  fresh_box(5);
  wall_box(100, 100, 141, 141);
  fill_rect(101, 121, 140, 130, OIL);
  fill_rect(101, 131, 140, 140, WATER);
  for (int frame = 0; frame < 300; frame++) {
    sandbox_update();
    ASSERT_EQ(count_in(WATER, 101, 131, 140, 140), 400) << frame;
    ASSERT_EQ(count_in(OIL, 101, 101, 140, 130), 400) << frame;
  }
}

TEST(SandboxScene, SaltDissolvesAndSaltWaterSpreads) {
  fresh_box(6);
  wall_box(100, 100, 141, 141);
  fill_rect(101, 111, 140, 140, WATER);
  fill_rect(118, 109, 121, 110, SALT); // eight grains on the surface
  for (int frame = 0; frame < 1000; frame++) {
    sandbox_update();
    // one salt makes two salt water; water passes salt on without loss
    const int salt = count_element(SALT), salt_water = count_element(SALT_WATER);
    ASSERT_EQ(2 * salt + salt_water, 16) << frame;
    ASSERT_EQ(2 * count_element(WATER) + salt_water, 2 * 1200) << frame;
  }
  EXPECT_EQ(count_element(SALT), 0);
  // From a handful of grains at the top middle, salt water now reaches the
  // bottom rows and both sides of the pool.
  EXPECT_GT(count_in(SALT_WATER, 101, 131, 140, 140), 0);
  EXPECT_GT(count_in(SALT_WATER, 101, 101, 112, 140), 0);
  EXPECT_GT(count_in(SALT_WATER, 129, 101, 140, 140), 0);
}

TEST(SandboxScene, SteamRisesAndCondensesIntoFallingWater) {
  fresh_box(7);
  wall_box(100, 60, 141, 141);
  fill_rect(101, 130, 140, 140, STEAM); // 440
  run(100);
  EXPECT_LT(mean_row(STEAM, 101, 61, 140, 140), 70);
  for (int frame = 100; frame < 600; frame++) {
    sandbox_update();
    ASSERT_EQ(count_element(STEAM) + count_element(WATER), 440) << frame;
  }
  EXPECT_GT(count_element(WATER), 100);
  EXPECT_GT(mean_row(WATER, 101, 61, 140, 140), 125);
}

TEST(SandboxScene, PlantsGrowIntoWater) {
  fresh_box(8);
  wall_box(100, 100, 141, 141);
  fill_rect(101, 111, 140, 140, WATER);
  fill_rect(119, 140, 121, 140, PLANT);
  for (int frame = 0; frame < 150; frame++) {
    sandbox_update();
    ASSERT_EQ(count_element(PLANT) + count_element(WATER), 1200) << frame;
  }
  EXPECT_EQ(count_element(PLANT), 1200);
}

TEST(SandboxScene, FireBurnsBoilsAndGoesOut) {
  // Four closed boxes side by side, each a pool with a row of fire on top.
  struct Pool {
    const char *name;
    int x0;
    uint32_t element;
  };
  const Pool pools[] = {{"oil", 10, OIL},
                        {"plant", 70, PLANT},
                        {"water", 130, WATER},
                        {"salt water", 190, SALT_WATER}};
  fresh_box(9);
  for (const Pool &p : pools) {
    wall_box(p.x0, 150, p.x0 + 40, 200);
    fill_rect(p.x0 + 1, 181, p.x0 + 39, 199, p.element); // 741 cells
    fill_rect(p.x0 + 1, 180, p.x0 + 39, 180, FIRE);
  }
  auto in_pool = [](const Pool &p, uint32_t element) {
    return count_in(element, p.x0 + 1, 151, p.x0 + 39, 199);
  };
  int most_steam[4] = {0}, most_salt = 0;
  for (int frame = 0; frame < 300; frame++) {
    sandbox_update();
    for (int i = 2; i < 4; i++)
      most_steam[i] = std::max(most_steam[i], in_pool(pools[i], STEAM));
    most_salt = std::max(most_salt, in_pool(pools[3], SALT));
  }
  for (const Pool &p : pools) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(in_pool(p, FIRE), 0) << "every fire has gone out";
  }
  EXPECT_EQ(in_pool(pools[0], OIL), 0) << "the oil has burnt away";
  EXPECT_EQ(in_pool(pools[1], PLANT), 0) << "the plants have burnt away";
  EXPECT_GT(most_steam[2], 0) << "water boiled";
  EXPECT_EQ(in_pool(pools[2], WATER) + in_pool(pools[2], STEAM), 741) << "boiling loses no water";
  EXPECT_GT(most_steam[3], 0) << "salt water boiled";
  EXPECT_GT(most_salt, 0) << "boiling salt water leaves salt";
}

TEST(SandboxScene, ClosedBoxConservesSandWaterAndOil) {
  fresh_box(11);
  wall_box(60, 60, 260, 200);
  fill_rect(61, 80, 259, 110, SAND);
  fill_rect(61, 111, 259, 150, WATER);
  fill_rect(61, 151, 259, 180, OIL);
  fill_rect(140, 181, 180, 199, SAND);
  const std::vector<int> before = census();
  const uint64_t start = scene_grid_hash();
  run(1000);
  EXPECT_EQ(census(), before);
  EXPECT_NE(scene_grid_hash(), start) << "the box must actually have moved";
  EXPECT_EQ(sandbox_particles_count(), SANDBOX_WIDTH * SANDBOX_HEIGHT - before[NOTHING]);
}

} // namespace
