// The particle count: uniform clean sectors are counted whole from their
// summary, every other sector cell by cell. Words hidden behind a clean
// summary show whether a sector's cells were read.

#include <gtest/gtest.h>

#include "particle-counter.h"
#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"

namespace {

using namespace scene;

class ParticleCounterTest : public SceneFixture {};

int brute_force_count(void) {
  return SANDBOX_WIDTH * SANDBOX_HEIGHT - count_element(NOTHING);
}

TEST_F(ParticleCounterTest, EmptyBoxCountsZero) {
  EXPECT_EQ(sandbox_particles_count(), 0);
}

TEST_F(ParticleCounterTest, CleanUniformSandSectorCounts256WithoutReadingItsCells) {
  fill_rect(32, 16, 47, 31, SAND);
  sandbox_sectors_update();
  sandbox[sandbox_index(40, 20)] = NOTHING;      // would lower a cell-by-cell count
  sandbox[sandbox_index(41, 20)] = ELEMENTS_MAX; // would abort one
  sandbox[sandbox_index(32, 16)] = ELEMENTS_MAX; // the top-left cell included
  EXPECT_EQ(sandbox_particles_count(), 256);
}

TEST_F(ParticleCounterTest, CleanUniformNothingSectorCountsZeroWithoutReadingItsCells) {
  sandbox[sandbox_index(100, 100)] = SAND;
  sandbox[sandbox_index(101, 100)] = ELEMENTS_MAX;
  sandbox[sandbox_index(96, 96)] = ELEMENTS_MAX;
  EXPECT_EQ(sandbox_particles_count(), 0);
}

TEST_F(ParticleCounterTest, DirtySectorIsCountedCellByCell) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The summary still says "uniform nothing"; the write marked the sector.
  put(100, 100, SAND);
  // Per-frame bits on an empty cell do not make it a particle.
  put(101, 100, NOTHING | PARTICLE_MOVED_BIT);
  put(102, 100, NOTHING | PARTICLE_TRANSFORMED_BIT);
  put(103, 100, WATER | PARTICLE_MOVED_BIT | PARTICLE_TRANSFORMED_BIT);
  EXPECT_EQ(sandbox_particles_count(), 2);

  put(104, 100, ELEMENTS_MAX);
  EXPECT_DEATH(sandbox_particles_count(), "index < ELEMENTS_MAX");
}

TEST_F(ParticleCounterTest, EveryElementButNothingCountsWallsIncluded) {
  // Whole sectors of each element, then a fine mix, counted dirty and clean.
  int particles = 0;
  for (uint32_t e = 0; e < ELEMENTS_MAX; e++) {
    fill_rect(16 * e, 0, 16 * e + 15, 15, e);
    particles += e == NOTHING ? 0 : 256;
  }
  for (int y = 16; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++) {
      put(x, y, (x * 3 + y) % ELEMENTS_MAX);
      particles += (x * 3 + y) % ELEMENTS_MAX != NOTHING;
    }
  const int expected = brute_force_count();
  ASSERT_EQ(expected, particles);
  EXPECT_EQ(sandbox_particles_count(), expected);
  sandbox_sectors_update();
  EXPECT_EQ(sandbox_particles_count(), expected);

  test_field_fill(element_wall_ptr);
  sandbox_sectors_update();
  EXPECT_EQ(sandbox_particles_count(), SANDBOX_WIDTH * SANDBOX_HEIGHT);
}

TEST_F(ParticleCounterTest, BorderIsNeverCounted) {
  for (int x = -1; x <= SANDBOX_WIDTH; x++) {
    put(x, -1, SAND);
    put(x, SANDBOX_HEIGHT, SAND);
  }
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    put(-1, y, SAND);
    put(SANDBOX_WIDTH, y, SAND);
  }
  put(0, 0, WATER);
  put(319, 239, WATER);
  EXPECT_EQ(sandbox_particles_count(), 2);
  sandbox_sectors_update();
  EXPECT_EQ(sandbox_particles_count(), 2);
}

} // namespace
