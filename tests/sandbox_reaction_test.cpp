// Reactions: one visit picks the side or the corner neighbours, shuffles that
// table with two exchanges, and applies the acting element's entries in table
// order. Draws are scripted so that each test fixes which entries fire.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"

namespace {

using namespace scene;

constexpr particle_t M = PARTICLE_MOVED_BIT;
constexpr particle_t T = PARTICLE_TRANSFORMED_BIT;

class SandboxReactionTest : public SceneFixture {
protected:
  /* Runs one visit at (x, y) with the given draws and checks they were all used. */
  void visit_with(int x, int y, const std::vector<int> &draws) {
    script(draws);
    neighbourhood_transform(x, y);
    EXPECT_TRUE(script_used_up());
  }
};

TEST_F(SandboxReactionTest, VisitDrawsTableCoinFourExchangeNumbersAndOnePerDirection) {
  // Salt against nothing is an empty entry: even the lowest draw does not make it happen.
  put(100, 100, SALT);
  visit_with(100, 100, draws(visit(SIDES), {YES, YES, YES, YES}));
  EXPECT_EQ(sandbox_particle_get(100, 100), SALT);
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++)
      if (dx || dy) {
        EXPECT_EQ(sandbox_particle_get(100 + dx, 100 + dy), 0u);
      }
}

TEST_F(SandboxReactionTest, CertainEntriesDrawNothing) {
  put(100, 100, FIRE);
  put(100, 101, PLANT);
  put(101, 100, PLANT);
  put(100, 99, PLANT);
  put(99, 100, PLANT);
  sandbox_sectors_update();
  visit_with(100, 100, visit(SIDES));
  EXPECT_EQ(sandbox_particle_get(100, 100), FIRE | T);
  EXPECT_EQ(sandbox_particle_get(100, 101), FIRE | T);
  EXPECT_EQ(sandbox_particle_get(101, 100), FIRE | T);
  EXPECT_EQ(sandbox_particle_get(100, 99), FIRE | T);
  EXPECT_EQ(sandbox_particle_get(99, 100), FIRE | T);
  EXPECT_EQ(dirty_sectors(), 1);
}

TEST_F(SandboxReactionTest, ExchangesPermuteTheChosenTableAndFixTheOrder) {
  // Entry i and j come from the low two bits of each draw; the high bits are noise.
  // First exchange: 1 and 2; second: 3 and 0. Sides become left, above, right, below.
  const std::vector<int> shuffle = {SIDES, 0x7ffffff5, 6, 3, 0x40000000};
  const vect_t expected[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  const vect_t corners[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};

  // Each side holds a different partner; only the first one tried may react.
  put(100, 100, FIRE);
  put(99, 100, OIL);   // left: fire spreads
  put(100, 99, WATER); // above
  put(101, 100, WALL); // right
  put(100, 101, SAND); // below: would put the fire out
  visit_with(100, 100, draws(shuffle, {YES, NO, NO, NO}));
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(normal_directions[k].x, expected[k].x) << k;
    EXPECT_EQ(normal_directions[k].y, expected[k].y) << k;
    EXPECT_EQ(diagonal_directions[k].x, corners[k].x) << k;
    EXPECT_EQ(diagonal_directions[k].y, corners[k].y) << k;
  }
  EXPECT_EQ(sandbox_particle_get(100, 100), FIRE | T);
  EXPECT_EQ(sandbox_particle_get(99, 100), FIRE | T);
  EXPECT_EQ(sandbox_particle_get(100, 99), WATER);
  EXPECT_EQ(sandbox_particle_get(101, 100), WALL);
  EXPECT_EQ(sandbox_particle_get(100, 101), SAND);

  // A corner visit shuffles only the corner table (entries 1 and 3 here);
  // the side table keeps the order it was left in.
  visit_with(200, 200, {CORNERS, 1, 3, 0, 0, YES, YES, YES, YES});
  EXPECT_EQ(normal_directions[0].x, -1);
  EXPECT_EQ(diagonal_directions[1].x, -1);
  EXPECT_EQ(diagonal_directions[1].y, 1);
  EXPECT_EQ(diagonal_directions[3].x, 1);
  EXPECT_EQ(diagonal_directions[3].y, -1);
}

TEST_F(SandboxReactionTest, FireNextToPlantSetsItAlightWithoutADraw) {
  put(100, 100, FIRE);
  put(101, 100, PLANT);
  sandbox_sectors_update();
  // below, right (the plant: no draw), above, left
  visit_with(100, 100, draws(visit(SIDES), {NO, NO, NO}));
  EXPECT_EQ(sandbox_particle_get(100, 100), FIRE | T);
  EXPECT_EQ(sandbox_particle_get(101, 100), FIRE | T);

  // The new fire does not act later in the same frame: its visit only moves.
  script({YES}); // it rests
  neighbourhood_update(101, 100);
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(sandbox_particle_get(101, 100), FIRE | T);

  // Next frame, with its bits cleared, it acts again: a full reaction visit.
  put(101, 100, FIRE);
  script(draws(visit(SIDES), {NO, NO, NO, NO, YES}));
  neighbourhood_update(101, 100);
  EXPECT_TRUE(script_used_up());
}

TEST_F(SandboxReactionTest, FireGoingOutInItsFirstDirectionGoesOnAsNothing) {
  struct Case {
    uint32_t below;
    uint32_t below_after;
    int draw; // passes the fire's entry against `below`
  };
  const Case cases[] = {
      {NOTHING, NOTHING, YES},    {WALL, WALL, YES},   {SAND, SAND, YES},
      {SALT, SALT, 21474835},     {STEAM, STEAM, YES}, {FIRE, FIRE, YES},
      {WATER, STEAM, 1932735281},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.below);
    sandbox_init();
    put(100, 100, FIRE);
    put(100, 101, c.below);
    // The later directions meet nothing's empty entries: the lowest draws change nothing.
    visit_with(100, 100, draws(visit(SIDES), {c.draw, YES, YES, YES}));
    EXPECT_EQ(sandbox_particle_get(100, 100), NOTHING | T);
    EXPECT_EQ(sandbox_particle_get(100, 101), c.below_after | T);
    EXPECT_EQ(sandbox_particle_get(101, 100), 0u);
    EXPECT_EQ(sandbox_particle_get(100, 99), 0u);
    EXPECT_EQ(sandbox_particle_get(99, 100), 0u);
  }
}

TEST_F(SandboxReactionTest, ADrawAtTheEntryProbabilityFails) {
  put(100, 100, FIRE);
  put(100, 101, SAND);
  visit_with(100, 100, draws(visit(SIDES), {21474836, NO, NO, NO}));
  EXPECT_EQ(sandbox_particle_get(100, 100), FIRE);
  EXPECT_EQ(sandbox_particle_get(100, 101), SAND);
}

TEST_F(SandboxReactionTest, FireAgainstSaltWaterTossesACoinOnlyWhenItBoils) {
  struct Case {
    std::vector<int> tail;
    particle_t fire_after, salt_water_after;
  };
  const Case cases[] = {
      // boils; coin 0 keeps the listed order: fire cell salt, salt water steam
      {{YES, COIN_0, NO, NO, NO}, SALT | T, STEAM | T},
      // coin 1 exchanges them
      {{YES, COIN_1, NO, NO, NO}, STEAM | T, SALT | T},
      // no boiling, no coin
      {{NO, NO, NO, NO}, FIRE, SALT_WATER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fire_after);
    sandbox_init();
    put(100, 100, FIRE);
    put(100, 101, SALT_WATER);
    visit_with(100, 100, draws(visit(SIDES), c.tail));
    EXPECT_EQ(sandbox_particle_get(100, 100), c.fire_after);
    EXPECT_EQ(sandbox_particle_get(100, 101), c.salt_water_after);
  }
}

TEST_F(SandboxReactionTest, RandomOrderCoinFollowsOnlyItsOwnEntries) {
  // Salt water separating (random order): the coin decides which cell gets the salt.
  put(100, 100, SALT_WATER);
  put(100, 101, SALT_WATER);
  visit_with(100, 100, draws(visit(SIDES), {YES, COIN_1, NO, NO, NO}));
  EXPECT_EQ(sandbox_particle_get(100, 100), WATER | T);
  EXPECT_EQ(sandbox_particle_get(100, 101), SALT | T);

  // Salt dissolving (fixed order): no coin after it.
  sandbox_init();
  put(100, 100, SALT);
  put(100, 101, WATER);
  visit_with(100, 100, draws(visit(SIDES), {YES, NO, NO, NO}));
  EXPECT_EQ(sandbox_particle_get(100, 100), SALT_WATER | T);
  EXPECT_EQ(sandbox_particle_get(100, 101), SALT_WATER | T);
}

TEST_F(SandboxReactionTest, SteamCondensingRewritesTheWallAndMarksBothSectors) {
  put(100, 111, STEAM); // sector row 6
  put(100, 112, WALL);  // sector row 7
  sandbox_sectors_update();
  visit_with(100, 111, draws(visit(SIDES), {YES, NO, NO, NO}));
  EXPECT_EQ(sandbox_particle_get(100, 111), WATER | T);
  EXPECT_EQ(sandbox_particle_get(100, 112), WALL | T);
  EXPECT_TRUE(sector_dirty(6 * 20 + 6));
  EXPECT_TRUE(sector_dirty(7 * 20 + 6));
  EXPECT_EQ(dirty_sectors(), 2);
}

TEST_F(SandboxReactionTest, NeighboursKeepTheirMovedBit) {
  struct Case {
    particle_t below, below_after;
  };
  const Case cases[] = {
      {SAND | M, SAND | M | T},   // fire goes out next to sand
      {WATER | M, STEAM | M | T}, // boiled water has already moved
      {NOTHING, NOTHING | T},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.below);
    sandbox_init();
    put(100, 100, FIRE | M);
    put(100, 101, c.below);
    visit_with(100, 100, draws(visit(SIDES), {YES, NO, NO, NO}));
    EXPECT_EQ(sandbox_particle_get(100, 100), NOTHING | M | T);
    EXPECT_EQ(sandbox_particle_get(100, 101), c.below_after);
  }
}

TEST_F(SandboxReactionTest, CornerVisitIgnoresTheSides) {
  put(100, 100, FIRE);
  put(99, 100, PLANT);
  put(101, 100, PLANT);
  visit_with(100, 100, draws(visit(CORNERS), {NO, NO, NO, NO}));
  EXPECT_EQ(sandbox_particle_get(100, 100), FIRE);
  EXPECT_EQ(sandbox_particle_get(99, 100), PLANT);
  EXPECT_EQ(sandbox_particle_get(101, 100), PLANT);
}

TEST_F(SandboxReactionTest, BorderNeighbourTakesPartAndMarksNoSector) {
  put(0, 100, FIRE);
  put(-1, 100, PLANT); // a plant cannot really get there; any word in the border reacts
  sandbox_sectors_update();
  // below, right, above, left: the border cell is last
  visit_with(0, 100, draws(visit(SIDES), {NO, NO, NO}));
  EXPECT_EQ(sandbox_particle_get(-1, 100), FIRE | T);
  EXPECT_EQ(sandbox_particle_get(0, 100), FIRE | T);
  EXPECT_TRUE(sector_dirty(6 * 20));
  EXPECT_EQ(dirty_sectors(), 1);

  // Against the cleared border, fire on the top row goes out one time in a hundred.
  sandbox_init();
  put(50, 0, FIRE);
  sandbox_sectors_update();
  visit_with(50, 0, draws(visit(SIDES), {NO, NO, YES, YES}));
  EXPECT_EQ(sandbox_particle_get(50, 0), NOTHING | T);
  EXPECT_EQ(sandbox_particle_get(50, -1), NOTHING | T);
  EXPECT_EQ(dirty_sectors(), 1);
}

TEST_F(SandboxReactionTest, EmptyAndResultlessEntriesWriteNothing) {
  // Water has no reactions: one draw per direction, whatever the draw.
  put(100, 100, WATER);
  put(100, 101, SALT);
  put(101, 100, FIRE);
  sandbox_sectors_update();
  for (int d = 0; d < 4; d++) {
    script({YES});
    particles_transform(100, 100, 100 + (d == 1) - (d == 3), 100 + (d == 0) - (d == 2));
    EXPECT_TRUE(script_used_up());
  }
  EXPECT_EQ(dirty_sectors(), 0);

  // A certain entry without results applies nothing and draws nothing.
  elements[WATER].transforms[SALT].probability = PROB_CERTAIN;
  elements[WATER].transforms[SALT].self_result = &elements[FIRE];
  script({});
  particles_transform(100, 100, 100, 101);
  EXPECT_TRUE(script_used_up());
  EXPECT_EQ(sandbox_particle_get(100, 100), WATER);
  EXPECT_EQ(sandbox_particle_get(100, 101), SALT);
  EXPECT_EQ(dirty_sectors(), 0);
}

TEST_F(SandboxReactionTest, TransformStopsOnAnInvalidWord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  put(100, 100, FIRE);
  put(100, 101, ELEMENTS_MAX);
  script({YES});
  EXPECT_DEATH(particles_transform(100, 100, 100, 101), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particles_transform(100, 101, 100, 100), "index < ELEMENTS_MAX");
}

TEST_F(SandboxReactionTest, DirectionTablesStayPermutationsOfTheirOffsets) {
  auto key = [](const vect_t *t) {
    std::vector<std::pair<int, int>> v;
    for (int k = 0; k < 4; k++)
      v.push_back({t[k].x, t[k].y});
    return v;
  };
  auto sorted = [](std::vector<std::pair<int, int>> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  const auto normal0 = sorted(key(normal_directions));
  const auto diagonal0 = sorted(key(diagonal_directions));
  std::set<std::vector<std::pair<int, int>>> seen_normal, seen_diagonal;

  // Visits of an empty cell: every entry is empty, only the shuffles matter.
  for (int i = 0; i < 5000; i++) {
    neighbourhood_transform(160, 120);
    ASSERT_EQ(sorted(key(normal_directions)), normal0) << "after visit " << i;
    ASSERT_EQ(sorted(key(diagonal_directions)), diagonal0) << "after visit " << i;
    seen_normal.insert(key(normal_directions));
    seen_diagonal.insert(key(diagonal_directions));
  }
  EXPECT_EQ(test_random::draws, 5000 * 9);
  // Both tables really are shuffled: every one of the 24 orders turns up.
  EXPECT_EQ(seen_normal.size(), 24u);
  EXPECT_EQ(seen_diagonal.size(), 24u);

  neighbourhood_directions_init();
  EXPECT_EQ(normal_directions[0].y, 1);
  EXPECT_EQ(normal_directions[3].x, -1);
  EXPECT_EQ(diagonal_directions[1].y, -1);
  EXPECT_EQ(diagonal_directions[3].x, -1);
}

} // namespace
