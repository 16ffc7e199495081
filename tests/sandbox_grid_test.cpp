// The bordered grid, its cell writes and the 300 sector summaries. The
// summaries decide what the update pass visits, what the renderer reads and
// what the particle count reads, so a wrong flag here shows up everywhere.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"

namespace {

using namespace scene;

// Tests here work on global tables, sandbox and sandbox_sectors. Several of them, the border and
// single-write tests for example, expect an empty box with no dirty sector without calling
// sandbox_init themselves, so they rely on the fixture to provide that start.
class SandboxGridTest : public SceneFixture {};

TEST_F(SandboxGridTest, InitLeavesAnEmptyFullyRecountedBox) {
  fill_rect(0, 0, SANDBOX_WIDTH - 1, SANDBOX_HEIGHT - 1, FIRE);
  // Garbage in every summary byte, dirty flags included, makes sure the values checked below were
  // written by sandbox_init and not left from before.
  memset(sandbox_sectors, 0x5a, sizeof sandbox_sectors);
  sandbox_init();

  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      ASSERT_EQ(sandbox_particle_get(x, y), 0u) << "(" << x << ", " << y << ")";
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++) {
    SCOPED_TRACE(i);
    const sandbox_sector_t &s = sandbox_sectors[i];
    EXPECT_EQ(s.x, 16 * (i % 20));
    EXPECT_EQ(s.y, 16 * (i / 20));
    EXPECT_EQ(s.width, 16);
    EXPECT_EQ(s.height, 16);
    EXPECT_EQ(s.dominant_element, element_nothing_ptr);
    EXPECT_TRUE(s.homogeneous_flag);
    EXPECT_TRUE(s.inert_flag);
    EXPECT_FALSE(s.dirty_flag);
  }
  EXPECT_EQ(test_random::draws, 0);
}

// The grid has a one-cell border, so a row is 322 words and the index is (y + 1) * 322 + (x + 1).
// Cell (0, 1) gives 2 * 322 + 1 = 645, and the far corner (320, 240) gives 241 * 322 + 321, the
// last word.
TEST_F(SandboxGridTest, CellIndexRuleCoversTheBorder) {
  EXPECT_EQ(sandbox_index(-1, -1), 0);
  EXPECT_EQ(sandbox_index(0, 0), 323);
  EXPECT_EQ(sandbox_index(319, 0), 642);
  EXPECT_EQ(sandbox_index(0, 1), 645);
  EXPECT_EQ(sandbox_index(320, 240), SANDBOX_CELLS - 1);

  // Raw writes at both ends of the array, read back by coordinates, tie the getter to the same
  // index rule.
  sandbox[0] = 7;
  sandbox[SANDBOX_CELLS - 1] = 9;
  EXPECT_EQ(sandbox_particle_get(-1, -1), 7u);
  EXPECT_EQ(sandbox_particle_get(320, 240), 9u);
}

TEST_F(SandboxGridTest, SectorLookupByCell) {
  struct Case {
    int x, y, sector; // -1: no sector
  };
  // The sector is (y / 16) * 20 + x / 16, so (160, 120) gives 7 * 20 + 10 = 150. The border needs
  // its own refusal: -1 / 16 truncates to 0 and would pass for column 0, while x = 320 would run
  // on into the next row's first sector.
  const Case cases[] = {
      {0, 0, 0},     {15, 15, 0},     {16, 0, 1},      {0, 16, 20},    {16, 16, 21},  {319, 0, 19},
      {0, 239, 280}, {319, 239, 299}, {160, 120, 150}, {-1, 5, -1},    {5, -1, -1},   {320, 0, -1},
      {0, 240, -1},  {-1, -1, -1},    {320, 240, -1},  {319, 240, -1}, {-1, 239, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    sandbox_sector_t *s = sandbox_sector_containing_particle_get(c.x, c.y);
    if (c.sector < 0) {
      EXPECT_EQ(s, nullptr);
    } else {
      ASSERT_EQ(s, &sandbox_sectors[c.sector]);
      // The entry found is the block that really holds the cell.
      EXPECT_LE(s->x, c.x);
      EXPECT_LT(c.x, s->x + s->width);
      EXPECT_LE(s->y, c.y);
      EXPECT_LT(c.y, s->y + s->height);
    }
  }
}

// The bound itself is outside: 319 passes and 320 fails. Each axis is broken alone, so a check
// that drops one comparison is caught.
TEST_F(SandboxGridTest, WithinBoundsIsHalfOpen) {
  const vect_t field = {SANDBOX_WIDTH, SANDBOX_HEIGHT};
  EXPECT_TRUE(vect_within_bounds(vect_t{0, 0}, field));
  EXPECT_TRUE(vect_within_bounds(vect_t{319, 239}, field));
  EXPECT_FALSE(vect_within_bounds(vect_t{320, 0}, field));
  EXPECT_FALSE(vect_within_bounds(vect_t{0, 240}, field));
  EXPECT_FALSE(vect_within_bounds(vect_t{-1, 0}, field));
  EXPECT_FALSE(vect_within_bounds(vect_t{0, -1}, field));
}

// The first loop covers the four corners and the second leaves them alone, which is why the
// corners read back as sand below. The moved bit must come back too: the getter returns the whole
// stored word.
TEST_F(SandboxGridTest, BorderWritesStoreTheWordAndMarkNothing) {
  for (int x = -1; x <= SANDBOX_WIDTH; x++) {
    sandbox_particle_set(x, -1, SAND);
    sandbox_particle_set(x, SANDBOX_HEIGHT, SAND | PARTICLE_MOVED_BIT);
  }
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    sandbox_particle_set(-1, y, WATER);
    sandbox_particle_set(SANDBOX_WIDTH, y, WATER);
  }
  // Border cells belong to no sector, so there is no flag for these writes to set.
  EXPECT_EQ(dirty_sectors(), 0);
  EXPECT_EQ(sandbox_particle_get(-1, -1), SAND);
  EXPECT_EQ(sandbox_particle_get(320, 240), SAND | PARTICLE_MOVED_BIT);
  EXPECT_EQ(sandbox_particle_get(-1, 100), WATER);
  EXPECT_EQ(sandbox_particle_get(320, 0), WATER);
}

TEST_F(SandboxGridTest, FieldWriteMarksOnlyItsSectorEvenWhenTheWordIsUnchanged) {
  // (31, 47) is the last cell of sector 41, at 2 * 20 + 1. Its right and lower neighbours lie in
  // other sectors, which must stay clean.
  sandbox_particle_set(31, 47, 0); // the cell already holds 0
  EXPECT_TRUE(sector_dirty(41));
  EXPECT_EQ(dirty_sectors(), 1);

  sandbox_particle_init(319, 239, element_salt_ptr);
  EXPECT_EQ(sandbox_particle_get(319, 239), SALT);
  EXPECT_TRUE(sector_dirty(299));
  EXPECT_EQ(dirty_sectors(), 2);
}

// Every case paints sector 21 (columns and rows 16..31) on a field of fire,
// so a recount that strays outside its block shows up as fire.
TEST_F(SandboxGridTest, RecountSummarisesTheBlock) {
  struct Case {
    const char *name;
    std::function<void(void)> paint;
    // An index into elements, compared below by the address of its entry.
    uint32_t dominant;
    bool homogeneous;
    bool inert;
  };
  // Eight rows of sixteen cells each way, so 128 against 128.
  auto half = [](uint32_t top, uint32_t bottom) {
    fill_rect(16, 16, 31, 23, top);
    fill_rect(16, 24, 31, 31, bottom);
  };
  // Ties do not go by position: water wins from the upper half and wall from the lower. Inertness
  // hangs on every element present, not on the dominant one: a single plant among nothing ends it,
  // while nothing mixed with wall keeps it.
  const Case cases[] = {
      {"nothing with one plant",
       [] {
         fill_rect(16, 16, 31, 31, NOTHING);
         put(20, 25, PLANT);
       },
       NOTHING, false, false},
      {"sand with a nothing top-left cell",
       [] {
         fill_rect(16, 16, 31, 31, SAND);
         put(16, 16, NOTHING);
       },
       SAND, false, false},
      {"sand with one nothing cell elsewhere",
       [] {
         fill_rect(16, 16, 31, 31, SAND);
         // The odd cell is the block's last, so a scan that stops early would call the block
         // homogeneous.
         put(31, 31, NOTHING);
       },
       SAND, false, false},
      {"128 sand, 128 water: the tie goes to water", [&] { half(WATER, SAND); }, WATER, false,
       false},
      {"128 nothing, 128 wall: the tie goes to wall", [&] { half(NOTHING, WALL); }, WALL, false,
       true},
      {"128 fire, 128 sand: the tie goes to fire", [&] { half(FIRE, SAND); }, FIRE, false, false},
      {"129 sand beat 127 water",
       [&] {
         half(WATER, SAND);
         // Turns one cell of the upper, water half to sand: 129 against 127.
         put(16, 16, SAND);
       },
       SAND, false, false},
      {"100 sand, 100 water, 56 nothing",
       [] {
         fill_rect(16, 16, 31, 31, NOTHING);
         // Counts cells in row order. The first 200 alternate, water on even counts and sand on
         // odd, giving 100 of each and leaving 56 of nothing.
         int n = 0;
         for (int y = 16; y < 32; y++)
           for (int x = 16; x < 32; x++, n++)
             if (n < 200)
               put(x, y, n % 2 ? SAND : WATER);
       },
       WATER, false, false},
      {"walls only", [] { fill_rect(16, 16, 31, 31, WALL); }, WALL, true, true},
      {"nothing only", [] { fill_rect(16, 16, 31, 31, NOTHING); }, NOTHING, true, true},
      {"water only: falls, so not inert", [] { fill_rect(16, 16, 31, 31, WATER); }, WATER, true,
       false},
      {"plants only: never moves but reacts", [] { fill_rect(16, 16, 31, 31, PLANT); }, PLANT, true,
       false},
      {"steam only", [] { fill_rect(16, 16, 31, 31, STEAM); }, STEAM, true, false},
      {"sand words with per-frame bits read as sand",
       [] {
         for (int y = 16; y < 32; y++)
           for (int x = 16; x < 32; x++)
             put(x, y, SAND | ((x + y) % 3 ? PARTICLE_MOVED_BIT : PARTICLE_TRANSFORMED_BIT));
         // With these two cells the block holds sand with either bit, with both and with none.
         // Comparing raw words instead of elements would break homogeneity.
         put(16, 16, SAND | PARTICLE_MOVED_BIT | PARTICLE_TRANSFORMED_BIT);
         put(17, 16, SAND);
       },
       SAND, true, false},
      {"nothing words with per-frame bits are still inert nothing",
       [] {
         fill_rect(16, 16, 31, 31, NOTHING | PARTICLE_MOVED_BIT | PARTICLE_TRANSFORMED_BIT);
         put(16, 16, NOTHING);
       },
       NOTHING, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sandbox_init();
    fill_rect(0, 0, SANDBOX_WIDTH - 1, SANDBOX_HEIGHT - 1, FIRE);
    // Clears the dirty flags left by the fire, so the flag asserted after the paint comes from the
    // paint. The recount skips a clean sector, so without that flag the checks would read the
    // fire's summary.
    sandbox_sectors_update();
    c.paint();
    ASSERT_TRUE(sector_dirty(21));
    sandbox_sector_update(&sandbox_sectors[21]);
    const sandbox_sector_t &s = sandbox_sectors[21];
    EXPECT_EQ(s.dominant_element, &elements[c.dominant]);
    EXPECT_EQ(s.homogeneous_flag != 0, c.homogeneous);
    EXPECT_EQ(s.inert_flag != 0, c.inert);
    EXPECT_FALSE(s.dirty_flag);
    EXPECT_TRUE(test_sectors_match_recount());
  }
}

TEST_F(SandboxGridTest, RecountOfACleanSectorChangesNothing) {
  // Words stored behind the sectors' back: a clean summary must not be redone.
  for (int y = 16; y < 32; y++)
    for (int x = 16; x < 32; x++)
      sandbox[sandbox_index(x, y)] = SAND;
  // Both ways into the recount are tried. Either would find 256 sand cells if it ignored the clean
  // flag, so the summary must still say nothing.
  sandbox_sector_update(&sandbox_sectors[21]);
  sandbox_sectors_update();
  EXPECT_EQ(sandbox_sectors[21].dominant_element, element_nothing_ptr);
  EXPECT_TRUE(sandbox_sectors[21].homogeneous_flag);
  EXPECT_TRUE(sandbox_sectors[21].inert_flag);
  EXPECT_FALSE(sandbox_sectors[21].dirty_flag);
}

// The struct is a local one outside the table, and the 4 by 4 block is smaller than a real sector.
// Salt fills only 16 of sector 0's 256 cells, so a count over the usual 16 by 16 would find
// nothing dominant.
TEST_F(SandboxGridTest, SectorInitTakesItsExtentFromItsArguments) {
  fill_rect(0, 0, 3, 3, SALT);
  sandbox_sector_t s;
  memset(&s, 0, sizeof s);
  sandbox_sector_init(&s, 0, 0, 4, 4);
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.width, 4);
  EXPECT_EQ(s.height, 4);
  EXPECT_EQ(s.dominant_element, element_salt_ptr);
  EXPECT_TRUE(s.homogeneous_flag);
  EXPECT_FALSE(s.inert_flag);
  EXPECT_FALSE(s.dirty_flag);

  // A block one cell further right takes in a column of nothing.
  sandbox_sector_init(&s, 1, 0, 4, 4);
  // Columns 1 to 4 hold 12 salt cells and 4 of nothing. The struct was clean after the first call,
  // so init has to recount whatever the flag says.
  EXPECT_FALSE(s.homogeneous_flag);
  EXPECT_EQ(s.dominant_element, element_salt_ptr);
}

TEST_F(SandboxGridTest, RecountStopsOnAnInvalidWord) {
  // In this style the child process runs the test again from its start, so the setup and the write
  // below are repeated there before the fatal call.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first index past the element table. The write accepts it; the recount is what stops on it.
  put(40, 40, ELEMENTS_MAX);
  EXPECT_DEATH(sandbox_sector_update(sandbox_sector_containing_particle_get(40, 40)),
               "index < ELEMENTS_MAX");
}

TEST_F(SandboxGridTest, ClearEmptiesTheFieldAndLeavesTheBorder) {
  fill_rect(0, 0, SANDBOX_WIDTH - 1, SANDBOX_HEIGHT - 1, WATER | PARTICLE_MOVED_BIT);
  // One cell on each side of the ring: left, right, top and bottom.
  put(-1, 10, SAND);
  put(320, 239, SAND);
  put(100, -1, SAND);
  put(5, 240, SAND);
  sandbox_sectors_update();

  sandbox_clear();
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      ASSERT_EQ(sandbox_particle_get(x, y), 0u) << "(" << x << ", " << y << ")";
  // Clearing marks all the sectors but leaves the recount to a later update, unlike sandbox_init,
  // which ends with clean summaries.
  EXPECT_EQ(dirty_sectors(), SANDBOX_SECTORS_COUNT);
  EXPECT_EQ(sandbox_particle_get(-1, 10), SAND);
  EXPECT_EQ(sandbox_particle_get(320, 239), SAND);
  EXPECT_EQ(sandbox_particle_get(100, -1), SAND);
  EXPECT_EQ(sandbox_particle_get(5, 240), SAND);
}

TEST_F(SandboxGridTest, EdgesClearEmptiesTheWholeRingAndTouchesNoField) {
  for (int x = -1; x <= SANDBOX_WIDTH; x++) {
    put(x, -1, SAND);
    put(x, SANDBOX_HEIGHT, FIRE | PARTICLE_MOVED_BIT);
  }
  for (int y = -1; y <= SANDBOX_HEIGHT; y++) {
    put(-1, y, WATER);
    put(SANDBOX_WIDTH, y, STEAM);
  }
  // Oil along the top row and left column touches the ring, so a clear that reaches one cell too
  // far there changes the census.
  fill_rect(0, 0, SANDBOX_WIDTH - 1, 0, OIL);
  fill_rect(0, 0, 0, SANDBOX_HEIGHT - 1, OIL);
  sandbox_sectors_update();
  const std::vector<int> before = census();

  sandbox_edges_clear();
  for (int x = -1; x <= SANDBOX_WIDTH; x++) {
    EXPECT_EQ(sandbox_particle_get(x, -1), 0u);
    EXPECT_EQ(sandbox_particle_get(x, SANDBOX_HEIGHT), 0u);
  }
  for (int y = -1; y <= SANDBOX_HEIGHT; y++) {
    EXPECT_EQ(sandbox_particle_get(-1, y), 0u);
    EXPECT_EQ(sandbox_particle_get(SANDBOX_WIDTH, y), 0u);
  }
  EXPECT_EQ(census(), before);
  EXPECT_EQ(dirty_sectors(), 0);
}

TEST_F(SandboxGridTest, SectorsGetHandsOutTheTable) {
  sandbox_sector_t *sectors = nullptr;
  int length = 0;
  sandbox_sectors_get(&sectors, &length);
  // The caller gets the live table itself, not a copy.
  EXPECT_EQ(sectors, sandbox_sectors);
  EXPECT_EQ(length, 300);
}

TEST_F(SandboxGridTest, SectorsGetRefusesNullDestinations) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  sandbox_sector_t *sectors = nullptr;
  int length = 0;
  // The pattern must match the child's error output, naming the function and then the argument
  // that was null.
  EXPECT_DEATH(sandbox_sectors_get(nullptr, &length), "sandbox_sectors_get.*sectors_ptr_dst");
  EXPECT_DEATH(sandbox_sectors_get(&sectors, nullptr), "sandbox_sectors_get.*length_dst");
  // The table pointer is checked first.
  EXPECT_DEATH(sandbox_sectors_get(nullptr, nullptr), "sectors_ptr_dst");
}

} // namespace
