// The shared invariant checks, which the fuzzer and the soak trust to stop
// on the first breach: each check must hold for a game in play, and must
// name the breach when one is planted.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "emitter.h"
#include "gp2xstick.h"
#include "invariants.h"
#include "game.h"
#include "particle-counter.h"
#include "pen.h"
#include "play.h"
#include "sandbox.h"

namespace {

// Gives the stored word itself, so a test can write it behind the game's back. Such a write skips
// the bookkeeping of sandbox_particle_init: the sector is not marked dirty and its stored summary
// goes stale, which several planted breaches rely on. Border coordinates work too, as in cell(-1,
// 3).
particle_t &cell(int x, int y) {
  return sandbox[sandbox_index(x, y)];
}

// A few frames of a game with every element painted and the emitters pouring.
void play_some(void) {
  play_start(5);
  play_push_mouse_motion(40, 120);
  // The button goes down once and stays down through the whole loop, so the pen keeps drawing
  // while the element and the place change under it.
  play_push_mouse_button(1, true);
  int frame = 0;
  for (int element = 0; element < (int)ELEMENTS_MAX; element++) {
    play_push_key_tap(SDLK_w);
    // Spreads the elements over the field in columns 25 cells apart at three heights: element 4
    // goes to x = 40 + 100 = 140 and y = 120 + 20 = 140.
    play_push_mouse_motion(40 + 25 * element, 120 + (element % 3) * 20);
    for (int i = 0; i < 5; i++)
      play_frame(++frame);
  }
  // With the button up the scene runs on for 20 more frames, numbered on from the loop above.
  play_push_mouse_button(1, false);
  for (int i = 0; i < 20; i++)
    play_frame(++frame);
  done_flag = 0;
}

TEST(InvariantsTest, HoldThroughPlay) {
  play_some();
  // A nearly empty field would satisfy the checks below without testing them, so a thin scene ends
  // the test here.
  ASSERT_GT(sandbox_particles_count(), 1000) << "the scene is not busy enough to mean much";
  // A check returns null when its rule holds and otherwise a text naming the breach. The streamed
  // second call runs only on failure, to print that text.
  EXPECT_EQ(invariants_field_breach(), nullptr) << invariants_field_breach();
  EXPECT_EQ(invariants_sectors_breach(), nullptr) << invariants_sectors_breach();
  EXPECT_EQ(invariants_count_breach(), nullptr) << invariants_count_breach();
  EXPECT_EQ(invariants_pen_breach(), nullptr) << invariants_pen_breach();
  EXPECT_EQ(invariants_emitters_breach(), nullptr) << invariants_emitters_breach();
  EXPECT_EQ(invariants_directions_breach(), nullptr) << invariants_directions_breach();
  EXPECT_EQ(invariants_breach(), nullptr) << invariants_breach();
}

// A write that is not yet recounted leaves its sector dirty: a breach at the
// end of a frame, and no breach for a check that allows dirty sectors.
TEST(InvariantsTest, DirtySectorIsABreachOnlyWhenCleanIsRequired) {
  play_start(5);
  // No frame runs between this write and the checks, so nothing has recounted the sector yet.
  sandbox_particle_init(20, 20, element_sand_ptr);
  const char *strict = invariants_sectors_breach(true);
  ASSERT_NE(strict, nullptr);
  EXPECT_NE(std::string(strict).find("still dirty"), std::string::npos) << strict;
  EXPECT_EQ(invariants_sectors_breach(false), nullptr) << invariants_sectors_breach(false);
}

// One row of the table: plant damages a freshly started game, then check must return a text
// containing expected_text.
struct Breach {
  const char *name;
  // A std::function rather than a plain pointer, because one of the lambdas captures a local.
  std::function<void()> plant;
  const char *(*check)(void);
  const char *expected_text;
};

// Breach::check takes no arguments, so this wrapper fixes the argument that makes a dirty sector a
// breach.
const char *sectors_strict() {
  return invariants_sectors_breach(true);
}

TEST(InvariantsTest, EachCheckNamesAPlantedBreach) {
  sandbox_element_t *const wall = element_wall_ptr;
  // Sectors are 16x16 and numbered along the rows, 20 to a row of 320 cells, so sector 21 is
  // column 1, row 1: the one at (16, 16) that also holds cell (20, 20). A wrong dominant element
  // in an empty sector miscounts all its 16 * 16 = 256 cells.
  const Breach breaches[] = {
      {"element index past the table", [] { cell(5, 7) = ELEMENTS_MAX; }, invariants_field_breach,
       "cell (5, 7) holds 0x"},
      {"moved bit left over", [] { cell(5, 7) = 2 | PARTICLE_MOVED_BIT; }, invariants_field_breach,
       "per-frame bit"},
      {"transformed bit left over", [] { cell(319, 239) = 3 | PARTICLE_TRANSFORMED_BIT; },
       invariants_field_breach, "cell (319, 239)"},
      {"bad word in the border", [] { cell(-1, 3) = 0x3fffffff; }, invariants_field_breach,
       "border cell (-1, 3)"},
      {"write not recounted", [] { sandbox_particle_init(20, 20, element_sand_ptr); },
       sectors_strict, "sector at (16, 16) is still dirty"},
      {"write behind the sector's back", [] { cell(20, 20) = 2; }, sectors_strict,
       "sector at (16, 16): homogeneous flag 1, recount finds 0"},
      {"wrong dominant element", [wall] { sandbox_sectors[21].dominant_element = wall; },
       sectors_strict, "sector at (16, 16): dominant element 1, recount finds 0"},
      {"wrong inert flag", [] { sandbox_sectors[0].inert_flag = 0; }, sectors_strict,
       "inert flag 0, recount finds 1"},
      {"sector geometry changed", [] { sandbox_sectors[3].width = 15; }, sectors_strict,
       "sector 3 is 15x16"},
      {"counter misled by a stale summary",
       [] { sandbox_sectors[0].dominant_element = element_sand_ptr; }, invariants_count_breach,
       "particle count 256, but 0"},
      {"pen beyond the right edge", [] { pen.x = 320; }, invariants_pen_breach,
       "pen at (320, 0) is outside"},
      {"pen above the top", [] { pen.y = -1; }, invariants_pen_breach, "outside the field"},
      {"radius 0", [] { pen.radius = 0; }, invariants_pen_breach, "pen radius 0"},
      {"radius 121", [] { pen.radius = 121; }, invariants_pen_breach, "pen radius 121"},
      {"paint element inside a record",
       [] { pen.paint_element = (sandbox_element_t *)((char *)&elements[1] + 4); },
       invariants_pen_breach, "not in the table"},
      {"no paint element", [] { pen.paint_element = nullptr; }, invariants_pen_breach,
       "not in the table"},
      {"flow above 1", [] { emitter_oil.flow = 1.0001f; }, invariants_emitters_breach,
       "oil emitter flow"},
      {"flow below 0", [] { emitter_sand.flow = -0.05f; }, invariants_emitters_breach,
       "sand emitter flow"},
      {"flow not a number", [] { emitter_salt.flow = std::nanf(""); }, invariants_emitters_breach,
       "salt emitter flow"},
      {"emitter without an element", [] { emitter_water.element = nullptr; },
       invariants_emitters_breach, "water emitter element"},
      {"side offset duplicated", [] { normal_directions[0] = normal_directions[1]; },
       invariants_directions_breach, "side direction table"},
      {"corner offset changed",
       [] {
         // A corner offset moves along both axes; this one has no x part, so it is a side step in
         // the corner table.
         diagonal_directions[2] = vect_t{0, 1};
       },
       invariants_directions_breach, "corner direction table"},
      {"stick bit beyond the eight", [] { stick_direction = 0x100; }, invariants_directions_breach,
       "stick direction set 0x100"},
  };
  for (const Breach &b : breaches) {
    SCOPED_TRACE(b.name);
    play_start(5);
    // Proves that the restart undid the previous row's damage; otherwise an old breach could pass
    // for the new one.
    ASSERT_EQ(invariants_breach(), nullptr) << invariants_breach();
    b.plant();
    const char *text = b.check();
    // Must stop the test on null, since the next line builds a std::string from the pointer.
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find(b.expected_text), std::string::npos) << text;
    // The combined check has to catch what the single check caught, so a check left out of it
    // shows up here.
    EXPECT_NE(invariants_breach(), nullptr) << "the full check missed it";
  }
  // The last row leaves its bit set and no restart follows the loop, so it is cleared by hand.
  stick_direction = 0;
}

// The recount of the checks breaks ties the way the game does: to the higher
// element index; and a mixed block is neither homogeneous nor, with sand in
// it, inert.
TEST(InvariantsTest, RecountBreaksTiesToTheHigherElement) {
  play_start(5);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++)
      cell(x, y) = y < 8 ? 2 : 3;
  // Counts the cells themselves, so the direct writes above need no dirty mark.
  const invariants_recount_t r = invariants_sector_recount(&sandbox_sectors[0]);
  // Eight rows of 16 give each element 128 of the 256 cells, an exact tie, and index 3 wins over
  // 2.
  EXPECT_EQ(r.dominant_index, 3u);
  EXPECT_EQ(r.counts[2], 128);
  EXPECT_EQ(r.counts[3], 128);
  EXPECT_FALSE(r.homogeneous_flag);
  EXPECT_FALSE(r.inert_flag);
  EXPECT_TRUE(r.valid_flag);
}

} // namespace
