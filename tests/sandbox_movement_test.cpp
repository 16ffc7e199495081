// Movement: whether two particles may trade places, where a particle goes
// this frame, and the exchange itself. Every draw is scripted, because the
// number and order of draws fix the shared random sequence for everything
// that follows in the frame.

#include <gtest/gtest.h>

#include <vector>

#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"

namespace {

using namespace scene;

// Checks movement at three levels: the yes-or-no swap test on two bare particle words, the choice
// of a destination for a cell in a small scene, and the exchange of two cells. Tests that depend
// on randomness load a script of draws, make the call, then require the script to be used up
// exactly, so a missing draw fails just as an extra one does. The target choice returns
// coordinates and leaves the grid alone; the exchange draws nothing and applies no movement rules
// of its own, so a caller has to decide first and swap afterwards.
class SandboxMovementTest : public SceneFixture {};

// Or-ed into an element index to build a full particle word. Nothing has index 0, so M on its own
// is an empty cell that has already moved.
constexpr particle_t M = PARTICLE_MOVED_BIT;
constexpr particle_t T = PARTICLE_TRANSFORMED_BIT;

// Calls the swap test on plain words with no grid behind them, so a failure here points at the
// pair rules and not at the search for a target.
TEST_F(SandboxMovementTest, SwapTestDecidesByMobilityWeightAndResistance) {
  struct Case {
    const char *name;
    particle_t particle, target;
    // Rows are numbered downwards: 1 asks whether a heavier mover may sink into the target, -1
    // whether a lighter one may rise into it.
    int direction;
    std::vector<int> draws; // empty: the test must decide without a draw
    bool expected;
  };
  // Cases with a scripted value have passed the mobility, moved-bit and weight checks, and that
  // single draw is then compared with the target's resistance. Water gives way from 1610612735
  // upwards, so 1610612734 is refused and the next value succeeds; oil's boundary is 1879048191. A
  // resistance of 0 gives way on any draw but still uses one up.
  const Case cases[] = {
      {"sand into nothing: resistance 0 still draws", SAND, NOTHING, 1, {0}, true},
      {"sand into water refused just below water's resistance",
       SAND,
       WATER,
       1,
       {1610612734},
       false},
      {"sand into water at water's resistance", SAND, WATER, 1, {1610612735}, true},
      {"water into oil refused just below oil's resistance", WATER, OIL, 1, {1879048190}, false},
      {"water into oil at oil's resistance", WATER, OIL, 1, {1879048191}, true},
      {"sand onto sand: equal weights never trade", SAND, SAND, 1, {}, false},
      {"salt water onto water: equal weights never trade", SALT_WATER, WATER, 1, {}, false},
      {"oil onto water: lighter never sinks", OIL, WATER, 1, {}, false},
      {"sand rising into nothing: heavier never rises", SAND, NOTHING, -1, {}, false},
      {"steam up into water", STEAM, WATER, -1, {GIVE_WAY}, true},
      {"steam up into sand: never pushed aside", STEAM, SAND, -1, {}, false},
      {"fire up into salt: never pushed aside", FIRE, SALT, -1, {}, false},
      {"fire up into steam", FIRE, STEAM, -1, {0}, true},
      {"nothing up into water", NOTHING, WATER, -1, {GIVE_WAY}, true},
      {"sand into a wall", SAND, WALL, 1, {}, false},
      {"sand into a plant", SAND, PLANT, 1, {}, false},
      {"fire up into a plant", FIRE, PLANT, -1, {}, false},
      {"a wall never moves", WALL, NOTHING, 1, {}, false},
      {"a plant never moves", PLANT, NOTHING, -1, {}, false},
      {"a moved particle never moves again", SAND | M, NOTHING, 1, {}, false},
      {"a moved target is never pushed aside", SAND, NOTHING | M, 1, {}, false},
      {"transformed bits do not matter", SAND | T, WATER | T, 1, {GIVE_WAY}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    script(c.draws);
    EXPECT_EQ(particle_swap_test(c.particle, c.target, c.direction), c.expected);
    // Checked apart from the result, since a refusal reached after a needless draw would return
    // the right answer and still shift the sequence.
    EXPECT_TRUE(script_used_up());
  }
}

// A particle that has moved this frame is refused by every target, in both
// directions and whatever its own element, without a draw: a table entry left
// out for a new element would otherwise let it move twice in one pass.
TEST_F(SandboxMovementTest, AMovedParticleIsRefusedByEveryTargetWithoutADraw) {
  for (uint32_t p = 0; p < ELEMENTS_MAX; p++)
    for (uint32_t t = 0; t < ELEMENTS_MAX; t++)
      for (int direction : {1, -1}) {
        // An empty script turns even one draw into an overrun. It is loaded again for each
        // combination, so an overrun is reported against the combination that caused it.
        script({});
        EXPECT_FALSE(particle_swap_test(p | M, t, direction))
            << "mover " << p << ", target " << t << ", direction " << direction;
        EXPECT_TRUE(script_used_up()) << "mover " << p << ", target " << t;
      }
}

// Equal weights never trade, so a particle surrounded by its own kind is
// refused on every side without a draw: the update pass's shortcut for such
// a particle depends on it (sandbox_update_test counts its draws).
TEST_F(SandboxMovementTest, NoElementDisplacesItsOwnKind) {
  for (uint32_t e = 0; e < ELEMENTS_MAX; e++)
    for (particle_t bits : {0u, T})
      for (int direction : {1, -1}) {
        script({});
        EXPECT_FALSE(particle_swap_test(e | bits, e | bits, direction))
            << sandbox_element_name(&elements[e]) << ", direction " << direction;
        EXPECT_TRUE(script_used_up()) << sandbox_element_name(&elements[e]);
      }
}

TEST_F(SandboxMovementTest, SwapTestStopsOnAnInvalidWord) {
  // This style runs the death test's child in a fresh start of the test program instead of
  // continuing from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // ELEMENTS_MAX is the first index past the table, so this pins the exact boundary; the mask in
  // the next check is the largest index a word can carry.
  EXPECT_DEATH(particle_swap_test(ELEMENTS_MAX, NOTHING, 1), "index < ELEMENTS_MAX");
  EXPECT_DEATH(particle_swap_test(SAND, PARTICLE_TYPE_MASK, 1), "index < ELEMENTS_MAX");
  // Both words are looked up before anything is decided: an immobile mover
  // does not excuse a broken target.
  EXPECT_DEATH(particle_swap_test(WALL, ELEMENTS_MAX | M, 1), "index < ELEMENTS_MAX");
}

// Each case builds a neighbourhood around a mover on an empty field and
// scripts every draw; pull_get must consume exactly the script and write nothing.
TEST_F(SandboxMovementTest, PullGetDrawsInOrderAndPicksTheTarget) {
  // Offsets are relative to the mover, and the word may include state bits as well as an element.
  struct Cell {
    int dx, dy;
    particle_t word;
  };
  struct Case {
    const char *name;
    int x, y;
    particle_t mover;
    std::vector<Cell> around;
    std::vector<int> draws;
    int to_dx, to_dy;
  };
  // Sand refuses sand by weight without a draw, so above this floor the script goes straight from
  // the rest draw to the coin and then to the sideways draw.
  const std::vector<Cell> sand_floor = {{-1, 1, SAND}, {0, 1, SAND}, {1, 1, SAND}};
  const std::vector<Cell> boxed = {{-1, -1, WALL}, {0, -1, PLANT}, {1, -1, WALL}, {-1, 0, PLANT},
                                   {1, 0, WALL},   {-1, 1, WALL},  {0, 1, PLANT}, {1, 1, WALL}};
  // The draws come in this order: rest, the straight target's resistance, whether to go straight,
  // the coin for the first side, the diagonals' resistances, whether to stay instead of sliding,
  // and the sideways resistances. A target refused by weight, mobility or a moved bit skips its
  // resistance draw. For example, NO, REFUSE, COIN_0, REFUSE, 0 means: no rest, water below holds,
  // try right first, water at lower right holds, lower left gives way, so the result is (-1, 1).
  const Case cases[] = {
      {"rest comes first", 100, 100, SAND, {}, {YES}, 0, 0},
      {"rest just fails at its value", 100, 100, SAND, {}, {165191049, 0, YES}, 0, 1},
      {"straight into nothing", 100, 100, SAND, {}, {NO, 0, YES}, 0, 1},
      {"straight draw fails, coin 0 tries right first",
       100,
       100,
       SAND,
       {},
       {NO, 0, NO, COIN_0, 0},
       1,
       1},
      {"straight draw fails, coin 1 tries left first",
       100,
       100,
       SAND,
       {},
       {NO, 0, NO, COIN_1, 0},
       -1,
       1},
      {"refused straight: no straight draw",
       100,
       100,
       SAND,
       {{0, 1, WATER}},
       {NO, REFUSE, COIN_0, 0},
       1,
       1},
      {"first diagonal refused, second taken",
       100,
       100,
       SAND,
       {{0, 1, WATER}, {1, 1, WATER}},
       {NO, REFUSE, COIN_0, REFUSE, 0},
       -1,
       1},
      {"heap top: diagonals without draws where sand blocks",
       100,
       100,
       SAND,
       {{0, 1, SAND}, {1, 1, SAND}},
       {NO, COIN_0, 0},
       -1,
       1},
      {"flat sand floor: the 9/10 draw keeps it",
       100,
       100,
       SAND,
       sand_floor,
       {NO, COIN_0, YES},
       0,
       0},
      {"flat sand floor: sideways right", 100, 100, SAND, sand_floor, {NO, COIN_0, NO, 0}, 1, 0},
      {"flat sand floor: sideways left", 100, 100, SAND, sand_floor, {NO, COIN_1, NO, 0}, -1, 0},
      {"sideways right refused by water, then left",
       100,
       100,
       SAND,
       {{-1, 1, SAND}, {0, 1, SAND}, {1, 1, SAND}, {1, 0, WATER}},
       {NO, COIN_0, NO, REFUSE, 0},
       -1,
       0},
      {"water slides sideways into oil",
       100,
       100,
       WATER,
       {{-1, 1, WALL}, {0, 1, WALL}, {1, 1, WALL}, {1, 0, OIL}, {-1, 0, WATER}},
       {NO, COIN_0, NO, GIVE_WAY},
       1,
       0},
      {"walls and plants only: three draws", 100, 100, SAND, boxed, {NO, COIN_0, NO}, 0, 0},
      {"every neighbour has moved",
       100,
       100,
       SAND,
       {{-1, -1, M},
        {0, -1, M},
        {1, -1, M},
        {-1, 0, M},
        {1, 0, M},
        {-1, 1, M},
        {0, 1, M},
        {1, 1, M}},
       {NO, COIN_1, NO},
       0,
       0},
      {"a mover that has moved stays", 100, 100, SAND | M, {}, {NO, COIN_0, NO}, 0, 0},
      {"oil never moves down into water",
       100,
       100,
       OIL,
       {{-1, 1, WATER}, {0, 1, WATER}, {1, 1, WATER}, {-1, 0, WATER}, {1, 0, WATER}},
       {NO, COIN_0, NO},
       0,
       0},
      {"water sinks into oil", 100, 100, WATER, {{0, 1, OIL}}, {NO, GIVE_WAY, YES}, 0, 1},
      {"steam rises", 100, 100, STEAM, {}, {NO, 0, YES}, 0, -1},
      {"steam under sand slides sideways into nothing",
       100,
       100,
       STEAM,
       {{-1, -1, SAND}, {0, -1, SAND}, {1, -1, SAND}},
       {NO, COIN_0, NO, 0},
       1,
       0},
      {"fire rises through steam", 100, 100, FIRE, {{0, -1, STEAM}}, {NO, 0, YES}, 0, -1},
      {"nothing rises into water above it",
       100,
       100,
       NOTHING,
       {{0, -1, WATER}},
       {NO, GIVE_WAY, YES},
       0,
       -1},
      {"out through the bottom", 100, 239, SAND, {}, {NO, 0, YES}, 0, 1},
      {"out through the top", 100, 0, STEAM, {}, {NO, 0, YES}, 0, -1},
      {"out through the left", 0, 100, SAND, {}, {NO, 0, NO, COIN_1, 0}, -1, 1},
      {"out through the right",
       319,
       100,
       SAND,
       {{0, 1, WALL}, {-1, 1, WALL}},
       {NO, COIN_0, 0},
       1,
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's neighbours, including words put outside the field.
    sandbox_init();
    put(c.x, c.y, c.mover);
    for (const Cell &n : c.around)
      put(c.x + n.dx, c.y + n.dy, n.word);
    // Drops the sector marks left by building the scene, so that the count of 0 at the end speaks
    // for pull_get alone.
    sandbox_sectors_update();
    const uint64_t before = scene_grid_hash();
    script(c.draws);
    const vect_t to = pull_get(c.x, c.y);
    EXPECT_EQ(to.x, c.x + c.to_dx);
    EXPECT_EQ(to.y, c.y + c.to_dy);
    EXPECT_TRUE(script_used_up());
    EXPECT_EQ(scene_grid_hash(), before);
    EXPECT_EQ(dirty_sectors(), 0);
  }
}

// The rest draw comes before the mover's word is looked up, so a resting cell costs one draw and
// its content is not examined. Moving the lookup forward would make the first half of this test
// stop on the invalid word.
TEST_F(SandboxMovementTest, PullGetRestsBeforeReadingTheCell) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  put(100, 100, ELEMENTS_MAX);
  script({YES});
  const vect_t to = pull_get(100, 100);
  EXPECT_EQ(to.x, 100);
  EXPECT_EQ(to.y, 100);
  EXPECT_TRUE(script_used_up());

  // The largest draw fails the rest chance, which takes the same cell on to the lookup. The call
  // dies in a child process, so this script is not used up here and is not checked.
  script({NO});
  EXPECT_DEATH(pull_get(100, 100), "index < ELEMENTS_MAX");
}

// Sectors are 16 cells square, 20 to a row: (15, 15) lies in sector 0 and (16, 16) in 1 * 20 + 1 =
// 21. A swap across that corner must therefore mark two sectors.
TEST_F(SandboxMovementTest, SwapMarksBothCellsMovedKeepsTransformedAndMarksBothSectors) {
  put(15, 15, SAND | T);
  put(16, 16, WATER);
  sandbox_sectors_update();

  sandbox_particle_swap(15, 15, 16, 16);
  // The transformed bit travels with the sand, while the moved bit is set on both words, so
  // neither particle can be moved again in this frame.
  EXPECT_EQ(sandbox_particle_get(15, 15), WATER | M);
  EXPECT_EQ(sandbox_particle_get(16, 16), SAND | M | T);
  EXPECT_TRUE(sector_dirty(0));
  EXPECT_TRUE(sector_dirty(21));
  EXPECT_EQ(dirty_sectors(), 2);

  // The order of the two cells does not matter.
  sandbox_particle_swap(16, 16, 15, 15);
  EXPECT_EQ(sandbox_particle_get(15, 15), SAND | M | T);
  EXPECT_EQ(sandbox_particle_get(16, 16), WATER | M);
}

// Cell (0, 239) is in sector row 14, index 14 * 20 = 280. The border cell (-1, 240) stores a word
// but belongs to no sector; the same arithmetic would give row 15 and index 300, one past the last
// sector.
TEST_F(SandboxMovementTest, SwapWithTheBorderMarksOnlyTheFieldSector) {
  put(0, 239, SAND);
  put(-1, 240, FIRE);
  sandbox_sectors_update();

  sandbox_particle_swap(-1, 240, 0, 239);
  EXPECT_EQ(sandbox_particle_get(0, 239), FIRE | M);
  EXPECT_EQ(sandbox_particle_get(-1, 240), SAND | M);
  EXPECT_TRUE(sector_dirty(280));
  EXPECT_EQ(dirty_sectors(), 1);
  // No script is loaded in this test, so the draw counter itself shows that an exchange leaves the
  // random sequence untouched.
  EXPECT_EQ(test_random::draws, 0);
}

} // namespace
