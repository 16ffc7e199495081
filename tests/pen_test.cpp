/* The pen (radius, paint element, draw flag, movement) and its brush. */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "input_support.h"
#include "pen.h"
#include "support.h"

using input_test::border_clean;
using input_test::fresh_box;
using input_test::painted_cells;

namespace {

// Checks the pen's state changes and then the cells its brush writes. The tests share one global
// pen and one box: they set the pen's fields, call a pen or brush function, and read the result
// back as a list of painted cells. Those lists are compared as they stand, so an expected list
// must be ordered by column and then by row, whichever way the line was drawn. Lines are also
// checked against reference_line, a slower painter kept here, by comparing snapshots of the whole
// grid.
typedef std::vector<std::pair<int, int>> cells_t;

// The pen is global, so its defaults are restored before each test; otherwise the radius, position
// or draw flag of the previous test would carry over.
class Pen : public SandboxFixture {
protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    pen_init_default();
  }
};

// Signed, so that loop counters and the remainders below stay in int arithmetic.
const int kElements = (int)ELEMENTS_MAX;

// Pointer subtraction gives the index, which holds just for pointers into the elements array.
int element_index(const sandbox_element_t *element_ptr) {
  return (int)(element_ptr - elements);
}

/* The brush on its own: same set-up, its own name. */
class Brush : public Pen {};

} // namespace

// Each field first gets a value other than its default, so the checks pass only if the reset
// writes all five.
TEST_F(Pen, StartsAtTheOriginWithRadiusTwoPaintingWallAndNotDrawing) {
  pen.x = 7;
  pen.y = 9;
  pen.radius = 33;
  pen.paint_element = element_oil_ptr;
  pen.draw_flag = 1;
  pen_init_default();
  EXPECT_EQ(pen.x, 0);
  EXPECT_EQ(pen.y, 0);
  EXPECT_EQ(pen.radius, 2);
  EXPECT_EQ(pen.paint_element, element_wall_ptr);
  EXPECT_EQ(pen.draw_flag, 0);
}

// Halving drops the remainder and stops at 1 (7 gives 3, 1 stays 1); doubling is capped at 120, so
// 59 gives 118 while 61 would give 122 and is held at 120.
TEST_F(Pen, RadiusHalvesAndDoublesWithinOneTo120) {
  struct {
    int start;
    bool doubling;
    int expected;
  } cases[] = {
      {1, false, 1},   {2, false, 1},   {3, false, 1},    {7, false, 3},   {120, false, 60},
      {2, true, 4},    {59, true, 118}, {60, true, 120},  {61, true, 120}, {63, true, 120},
      {64, true, 120}, {96, true, 120}, {120, true, 120},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.doubling ? "double " : "halve ") << c.start);
    pen.radius = c.start;
    if (c.doubling)
      pen_radius_double();
    else
      pen_radius_halve();
    EXPECT_EQ(pen.radius, c.expected);
  }

  /* the whole ladder both ways from the default */
  pen_init_default();
  // The cap and the dropped remainders make the way down differ from the way up: 64 would double
  // to 128 and becomes 120, which then halves to 60, 30, 15, 7, 3 and 1, never passing through the
  // default of 2.
  const int up[] = {4, 8, 16, 32, 64, 120, 120};
  for (int expected : up) {
    pen_radius_double();
    EXPECT_EQ(pen.radius, expected);
  }
  const int down[] = {60, 30, 15, 7, 3, 1, 1};
  for (int expected : down) {
    pen_radius_halve();
    EXPECT_EQ(pen.radius, expected);
  }
}

TEST_F(Pen, PaintElementCyclesThroughEveryElementAndWraps) {
  for (int i = 0; i < kElements; i++) {
    SCOPED_TRACE(::testing::Message() << "from element " << i);
    pen.paint_element = &elements[i];
    pen_paint_element_cycle_forward();
    EXPECT_EQ(element_index(pen.paint_element), (i + 1) % kElements);
    pen.paint_element = &elements[i];
    pen_paint_element_cycle_backward();
    // Adding kElements before taking 1 away keeps the remainder from going negative: from index 0
    // the result is kElements - 1, the last element.
    EXPECT_EQ(element_index(pen.paint_element), (i + kElements - 1) % kElements);
  }

  /* forward from the last element is nothing, backward from nothing the last */
  pen.paint_element = sandbox_element_last();
  pen_paint_element_cycle_forward();
  EXPECT_EQ(pen.paint_element, element_nothing_ptr);
  pen_paint_element_cycle_backward();
  EXPECT_EQ(pen.paint_element, sandbox_element_last());

  // Single steps are checked above; here kElements steps in a row must come back to the start,
  // each working on what the previous one left.
  for (int start = 0; start < kElements; start++) {
    SCOPED_TRACE(::testing::Message() << "a whole cycle from element " << start);
    pen.paint_element = &elements[start];
    for (int k = 0; k < kElements; k++)
      pen_paint_element_cycle_forward();
    EXPECT_EQ(element_index(pen.paint_element), start);
    for (int k = 0; k < kElements; k++)
      pen_paint_element_cycle_backward();
    EXPECT_EQ(element_index(pen.paint_element), start);
  }
}

TEST_F(Pen, SettingANullPaintElementAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is the text of the failed assertion, so renaming the parameter in the setter or
  // rewording its check means changing it here too.
  EXPECT_DEATH(pen_paint_element_set(nullptr), "paint_element_ptr != 0");
}

/* The size and cycle actions act on the press only; the draw action follows
   press and release and ignores everything else. */
TEST_F(Pen, ActionsReactToTheirTriggerStates) {
  // One event of each kind is built up front and reused. Keyboard and joystick events are mixed on
  // purpose below, since an action looks at press or release and not at the device.
  SDL_Event key_down = play_event(SDL_KEYDOWN), key_up = play_event(SDL_KEYUP);
  SDL_Event joy_down = play_event(SDL_JOYBUTTONDOWN), joy_up = play_event(SDL_JOYBUTTONUP);
  SDL_Event motion = play_event(SDL_MOUSEMOTION), quit = play_event(SDL_QUIT);

  action_invoke(pen_action_size_increase_ptr, &joy_down);
  EXPECT_EQ(pen.radius, 4);
  action_invoke(pen_action_size_increase_ptr, &joy_up);
  action_invoke(pen_action_size_increase_ptr, &motion);
  EXPECT_EQ(pen.radius, 4);
  action_invoke(pen_action_size_decrease_ptr, &key_down);
  EXPECT_EQ(pen.radius, 2);
  action_invoke(pen_action_size_decrease_ptr, &key_up);
  EXPECT_EQ(pen.radius, 2);

  // These checks also fix the order of the first elements: from wall, one step forward is sand,
  // and two steps back from sand pass wall and end at nothing.
  action_invoke(pen_action_paint_element_cycle_forward_ptr, &joy_down);
  EXPECT_EQ(pen.paint_element, element_sand_ptr);
  action_invoke(pen_action_paint_element_cycle_forward_ptr, &joy_up);
  EXPECT_EQ(pen.paint_element, element_sand_ptr);
  action_invoke(pen_action_paint_element_cycle_backward_ptr, &joy_down);
  action_invoke(pen_action_paint_element_cycle_backward_ptr, &joy_down);
  EXPECT_EQ(pen.paint_element, element_nothing_ptr);
  action_invoke(pen_action_paint_element_cycle_backward_ptr, &joy_up);
  EXPECT_EQ(pen.paint_element, element_nothing_ptr);

  action_invoke(pen_action_draw_ptr, &joy_down);
  EXPECT_EQ(pen.draw_flag, 1);
  action_invoke(pen_action_draw_ptr, &motion);
  EXPECT_EQ(pen.draw_flag, 1);
  // A key release ends drawing that a joystick press began, so press and release need not come
  // from the same device.
  action_invoke(pen_action_draw_ptr, &key_up);
  EXPECT_EQ(pen.draw_flag, 0);
  action_invoke(pen_action_draw_ptr, &motion);
  EXPECT_EQ(pen.draw_flag, 0);
  action_invoke(pen_action_draw_ptr, &quit); /* a close request counts as a press */
  EXPECT_EQ(pen.draw_flag, 1);
  action_invoke(pen_action_draw_ptr, &key_down);
  EXPECT_EQ(pen.draw_flag, 1);
  pen_draw_flag_set(0);
  EXPECT_EQ(pen.draw_flag, 0);
}

// In the table a and b are an absolute target for a warp and an offset for a move. Both end
// clipped to columns 0 to 319 and rows 0 to 239: from (318, 238) a move by (3, 3) would reach
// (321, 241) and stops at (319, 239).
TEST_F(Pen, MovingWithoutTheDrawFlagOnlyMovesAndClips) {
  struct {
    const char *what;
    int start_x, start_y;
    bool warp;
    int a, b;
    int expected_x, expected_y;
  } cases[] = {
      {"warp inside", 0, 0, true, 100, 50, 100, 50},
      {"warp far right and down", 10, 10, true, 1000, 1000, 319, 239},
      {"warp to -1, -1", 10, 10, true, -1, -1, 0, 0},
      {"warp onto the last cell", 10, 10, true, 319, 239, 319, 239},
      {"warp one past the last cell", 10, 10, true, 320, 240, 319, 239},
      {"move inside", 100, 100, false, 3, -3, 103, 97},
      {"move past the left edge", 2, 2, false, -5, 0, 0, 2},
      {"move past the top edge", 2, 2, false, 0, -3, 2, 0},
      {"move past the bottom right", 318, 238, false, 3, 3, 319, 239},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    pen.x = c.start_x;
    pen.y = c.start_y;
    if (c.warp)
      pen_warp(c.a, c.b);
    else
      pen_move(c.a, c.b);
    EXPECT_EQ(pen.x, c.expected_x);
    EXPECT_EQ(pen.y, c.expected_y);
  }
  // With the draw flag still 0 from the set-up, neither the moves above nor this call may paint,
  // and test_random::draws must stay at 0.
  pen_draw();
  EXPECT_TRUE(painted_cells().empty());
  EXPECT_EQ(test_random::draws, 0);
}

TEST_F(Pen, DrawingWithoutMovementPaintsOneDiscPerFrame) {
  // The warp comes before the draw flag is set; the other way round it would paint a line from the
  // origin.
  pen_warp(100, 80);
  pen.paint_element = element_sand_ptr;
  pen.draw_flag = 1;
  for (int frame = 0; frame < 3; frame++) {
    pen_draw();
    const cells_t cells = painted_cells();
    // Radius 2 gives columns of 1, 3, 5, 3 and 1 cells, 13 together. The count stays 13 over the
    // three frames because the disc is painted over itself.
    ASSERT_EQ(cells.size(), 13u); /* radius 2 */
    for (const auto &cell : cells) {
      const int dx = cell.first - 100, dy = cell.second - 80;
      EXPECT_LE(dx * dx + dy * dy, 4);
      EXPECT_EQ(sandbox_particle_get(cell.first, cell.second), particle_cons(element_sand_ptr));
    }
    EXPECT_EQ(pen.x, 100);
    EXPECT_EQ(pen.y, 80);
  }

  /* painting nothing erases */
  pen.paint_element = element_nothing_ptr;
  pen.radius = 1;
  // A radius 1 disc of nothing clears the centre and its four neighbours, 5 of the 13 cells, and
  // leaves 8.
  pen_draw();
  EXPECT_EQ(painted_cells().size(), 13u - 5u);
  EXPECT_EQ(test_random::draws, 0);
}

TEST_F(Pen, MovingWhileDrawingPaintsFromTheOldPositionTowardsTheTarget) {
  pen.radius = 0;
  pen.draw_flag = 1;
  pen_warp(10, 10); /* from the origin: a diagonal-ish line, cleared below */
  fresh_box();
  pen_move(3, 0);
  // The old position (10, 10) is missing because the walk starts at the target: three steps of one
  // third give columns 13, 12 and 11, and the sum then reaches one and ends it.
  EXPECT_EQ(painted_cells(), (cells_t{{11, 10}, {12, 10}, {13, 10}}));
  EXPECT_EQ(pen.x, 13);
  EXPECT_EQ(pen.y, 10);
}

/* The line runs towards the unclipped target; the pen itself stops at the
   edge, and no cell outside the field is written. */
TEST_F(Pen, WarpOutOfTheFieldWhileDrawingPaintsInsideAndStopsAtTheEdge) {
  pen.radius = 0;
  pen.x = 300;
  pen.y = 10;
  pen.draw_flag = 1;
  pen_warp(400, -5);
  EXPECT_EQ(pen.x, 319);
  EXPECT_EQ(pen.y, 0);
  // The slope shows that the line aims at (400, -5) and not at the clipped (319, 0). At column 304
  // the row is 10 - 15 * 4 / 100 = 9.4, which rounds to 9; a line to the clipped point would
  // already be at row 8 there.
  const cells_t expected = {{300, 10}, {301, 10}, {302, 10}, {303, 10}, {304, 9},
                            {305, 9},  {306, 9},  {307, 9},  {308, 9},  {309, 9},
                            {310, 8},  {311, 8},  {312, 8},  {313, 8},  {314, 8},
                            {315, 8},  {316, 8},  {317, 7},  {318, 7},  {319, 7}};
  EXPECT_EQ(painted_cells(), expected);
  EXPECT_TRUE(border_clean());

  /* the default radius reaches over the edge: still nothing outside, and
     nothing wrapped round to the left-hand columns */
  fresh_box();
  pen_init_default();
  // The reset has just put the pen at the origin with drawing off, so position and flag have to be
  // set again after it.
  pen.x = 300;
  pen.y = 10;
  pen.draw_flag = 1;
  pen_warp(400, -5);
  EXPECT_EQ(pen.x, 319);
  EXPECT_EQ(pen.y, 0);
  EXPECT_TRUE(border_clean());
  const cells_t cells = painted_cells();
  ASSERT_FALSE(cells.empty());
  // The leftmost disc is centred on column 300 with radius 2, so 298 is the lowest column it can
  // touch. A cell wrapped round from the right edge would show up far below that.
  for (const auto &cell : cells)
    EXPECT_GE(cell.first, 298) << "at (" << cell.first << ", " << cell.second << ")";
  EXPECT_NE(sandbox_particle_get(319, 7), 0u);
  // The line crosses column 319 at row 7, so a disc of radius 2 centred there reaches up to row 5.
  EXPECT_NE(sandbox_particle_get(319, 5), 0u);
}

// The count and the distance check work together: as many distinct cells as the full disc holds,
// none of them farther away than the radius, can only be the whole disc. Radius 3, for instance,
// has columns of 1, 5, 5, 7, 5, 5 and 1 cells, which makes 29.
TEST_F(Brush, DiscCellCountsByRadius) {
  const struct {
    int radius;
    size_t cells;
  } cases[] = {{0, 1}, {1, 5}, {2, 13}, {3, 29}, {4, 49}, {8, 197}, {16, 797}};
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius);
    fresh_box();
    draw_particles(160, 120, c.radius, element_salt_ptr);
    const cells_t cells = painted_cells();
    EXPECT_EQ(cells.size(), c.cells);
    for (const auto &cell : cells) {
      const int dx = cell.first - 160, dy = cell.second - 120;
      EXPECT_LE(dx * dx + dy * dy, c.radius * c.radius);
      EXPECT_EQ(sandbox_particle_get(cell.first, cell.second), particle_cons(element_salt_ptr));
    }
  }
  EXPECT_EQ(test_random::draws, 0);
}

// A centre outside the field still paints the part of its disc that reaches in. With centre (-1,
// 100) and radius 2, column 0 is one cell away and gets rows 99 to 101, while column 1 is two away
// and gets row 100. The rows at INT_MAX and INT_MIN matter because centre plus or minus radius no
// longer fits an int there.
TEST_F(Brush, DiscsAreClippedToTheField) {
  const struct {
    const char *what;
    int x, y, radius;
    cells_t expected;
  } cases[] = {
      {"top left corner", 0, 0, 2, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {2, 0}}},
      {"bottom right corner",
       319,
       239,
       2,
       {{317, 239}, {318, 238}, {318, 239}, {319, 237}, {319, 238}, {319, 239}}},
      {"centre just left of the field", -1, 100, 2, {{0, 99}, {0, 100}, {0, 101}, {1, 100}}},
      {"centre just below the field", 160, 241, 2, {{160, 239}}},
      {"centre farther left than the radius", -3, 100, 2, {}},
      {"centre farther right than the radius", 322, 100, 2, {}},
      {"centre farther below than the radius", 160, 242, 2, {}},
      {"centre farther above than the radius", 160, -3, 2, {}},
      {"far away with a big radius", 100000, -100000, 120, {}},
      {"at the largest int", INT_MAX, INT_MAX, 120, {}},
      {"at the smallest int", INT_MIN, INT_MIN, 120, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_box();
    draw_particles(c.x, c.y, c.radius, element_wall_ptr);
    EXPECT_EQ(painted_cells(), c.expected);
    EXPECT_TRUE(border_clean());
  }

  /* a disc bigger than the field covers it all and nothing beyond */
  fresh_box();
  // The corner farthest from (160, 120) is 200 cells away, well within 1000.
  draw_particles(160, 120, 1000, element_wall_ptr);
  EXPECT_EQ(painted_cells().size(), (size_t)SANDBOX_WIDTH * SANDBOX_HEIGHT);
  EXPECT_TRUE(border_clean());
}

/* Radius 0 makes every disc a single cell, so the painted cells are the disc
   centres the line visits. */
TEST_F(Brush, LinesVisitTheDiscCentresOfSinglePrecisionSteps) {
  // The walk starts at the second end and adds a single-precision 1/n until the sum is no longer
  // below one. Whether the first end is painted thus hangs on rounding: twelve additions of 1/12
  // stay just under one and allow an extra disc, ten of 1/10 do not. Halves round to the even
  // cell, so (2, 0.5) lands on row 0. Computing in double, or from k/n, would change these lists.
  const struct {
    const char *what;
    int x0, y0, x1, y1;
    cells_t centres;
  } cases[] = {
      {"twelve steps stay below one: the first end is painted too",
       0,
       0,
       12,
       0,
       {{0, 0},
        {1, 0},
        {2, 0},
        {3, 0},
        {4, 0},
        {5, 0},
        {6, 0},
        {7, 0},
        {8, 0},
        {9, 0},
        {10, 0},
        {11, 0},
        {12, 0}}},
      {"ten steps reach one: the first end is not painted",
       0,
       0,
       10,
       0,
       {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}},
      {"eleven steps of the single-precision 1/11 reach one",
       0,
       0,
       11,
       0,
       {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}}},
      {"three steps", 0, 0, 3, 0, {{1, 0}, {2, 0}, {3, 0}}},
      {"equal ends", 5, 5, 5, 5, {{5, 5}}},
      {"neighbouring cells", 5, 5, 6, 6, {{6, 6}}},
      {"row one half rounds to the even row", 0, 0, 4, 1, {{1, 0}, {2, 0}, {3, 1}, {4, 1}}},
      {"column one half rounds to the even column", 0, 0, 1, 2, {{0, 1}, {1, 2}}},
      {"single-precision sums round (7, 3.5) down where exact k/n would not",
       0,
       0,
       24,
       12,
       {{1, 0},  {2, 1},  {3, 1},   {4, 2},   {5, 2},   {6, 3},   {7, 3},   {8, 4},
        {9, 4},  {10, 5}, {11, 6},  {12, 6},  {13, 7},  {14, 7},  {15, 8},  {16, 8},
        {17, 8}, {18, 9}, {19, 10}, {20, 10}, {21, 10}, {22, 11}, {23, 12}, {24, 12}}},
      {"target beyond the right edge", 316, 5, 325, 5, {{317, 5}, {318, 5}, {319, 5}}},
      {"target beyond the left edge", 3, 3, -6, 3, {{0, 3}, {1, 3}, {2, 3}}},
      {"target beyond the bottom right corner",
       310,
       230,
       330,
       250,
       {{311, 231},
        {312, 232},
        {313, 233},
        {314, 234},
        {315, 235},
        {316, 236},
        {317, 237},
        {318, 238},
        {319, 239}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_box();
    pen_init_default();
    // draw_line takes its radius from the pen, and the default of 2 would hide the centres.
    pen.radius = 0;
    draw_line(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(painted_cells(), c.centres);
    EXPECT_TRUE(border_clean());
  }
}

/* The brush as first written, the reference for what a line paints: its
   discs one at a time, every cell of each written through the marking
   setter, centres from the same single-precision walk. */
void reference_line(int x0, int y0, int x1, int y1) {
  const int r = pen.radius;
  auto disc = [&](long long cx, long long cy) {
    // The bounds are clamped to the field before the loop, so the casts to int16_t stay in range
    // and a disc wholly outside runs no pass: centre -50 with radius 2 gives a range from 0 to
    // -48.
    for (long long i = std::max(0LL, cx - r); i <= std::min(319LL, cx + r); i++)
      for (long long j = std::max(0LL, cy - r); j <= std::min(239LL, cy + r); j++)
        if ((i - cx) * (i - cx) + (j - cy) * (j - cy) <= (long long)r * r)
          sandbox_particle_init((int16_t)i, (int16_t)j, pen.paint_element);
  };
  // With equal ends n would be 0 and the step a division by zero.
  if (x0 == x1 && y0 == y1)
    return disc(x0, y0);
  // The longer axis sets the number of steps, so neighbouring centres lie about one cell apart
  // along it and less or the same along the other.
  const int n = std::max(std::abs(x0 - x1), std::abs(y0 - y1));
  const float step = 1.0f / (float)n;
  float t = 0.0f;
  // t is the weight of the first end and starts at 0, so the disc at the second end is painted
  // before the condition is first tested. The sum must stay an accumulated float, because its
  // rounding error decides whether a last disc lands on the first end.
  do {
    const float u = 1.0f - t;
    disc(lrintf((float)x0 * t + (float)x1 * u), lrintf((float)y0 * t + (float)y1 * u));
    t += step;
  } while (t < 1.0f);
}

// A snapshot of the cell words and the sectors' dirty flags. Comparing both catches a brush that
// writes the right cells but fails to mark a sector, or marks one it did not touch.
struct grid_state_t {
  std::vector<particle_t> cells;
  std::vector<int> dirty;
  bool operator==(const grid_state_t &o) const { return cells == o.cells && dirty == o.dirty; }
};

grid_state_t grid_state(void) {
  // The words are copied out, so the snapshot survives the box being cleared and painted again.
  grid_state_t g{std::vector<particle_t>(sandbox, sandbox + SANDBOX_CELLS), {}};
  for (const sandbox_sector_t &s : sandbox_sectors)
    g.dirty.push_back(s.dirty_flag);
  return g;
}

/* A line writes the union of its discs: the same cells, words and dirty
   sectors as painting the discs one by one, over a box that already holds
   something (so overwriting shows too). */
TEST_F(Brush, ALinePaintsTheUnionOfItsDiscs) {
  const struct {
    const char *what;
    int radius, x0, y0, x1, y1;
  } cases[] = {
      {"short, radius 1", 1, 100, 100, 103, 101},
      {"short, radius 120", 120, 100, 100, 103, 101},
      {"across the box, radius 120", 120, 0, 0, 319, 239},
      {"across the box, radius 1", 1, 319, 0, 0, 239},
      {"steep, radius 3", 3, 50, 10, 53, 230},
      {"radius 0 with rounding gaps", 0, 0, 0, 24, 12},
      {"partly outside, radius 8", 8, 300, 10, 400, -50},
      {"towards the far corner of the mouse's range, radius 120", 120, 160, 120, 65535, 65535},
      {"wholly outside, radius 2", 2, -50, -50, -10, -90},
      {"along the bottom edge, radius 2", 2, 0, 239, 319, 239},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Builds the same starting box for both painters: sand in each seventh column along a wrapped
    // diagonal (column 245 gets row 5), under a water pen so that overwriting shows. The sector
    // update comes last to settle the marks left by placing the sand; the dirty flags compared
    // later then come from the painting.
    auto setting = [&] {
      fresh_box();
      pen.radius = c.radius;
      pen.paint_element = element_water_ptr;
      for (int x = 0; x < SANDBOX_WIDTH; x += 7)
        sandbox_particle_init((int16_t)x, (int16_t)(x % SANDBOX_HEIGHT), element_sand_ptr);
      sandbox_sectors_update();
    };
    setting();
    reference_line(c.x0, c.y0, c.x1, c.y1);
    const grid_state_t expected = grid_state();
    // The box must be rebuilt between the two painters, or draw_line would paint over the
    // reference's result and a cell it missed would go unnoticed.
    setting();
    draw_line(c.x0, c.y0, c.x1, c.y1);
    EXPECT_TRUE(grid_state() == expected);
    EXPECT_TRUE(border_clean());
  }
}

TEST_F(Brush, LinesUseThePensRadiusAndElement) {
  pen.radius = 1;
  pen.paint_element = element_oil_ptr;
  draw_line(10, 10, 12, 10); /* plus shapes at (12, 10) and (11, 10) */
  // Two steps of one half paint discs at columns 12 and 11, then the sum reaches one. (10, 10) is
  // therefore just the left arm of the second disc, and (10, 9) and (10, 11) stay empty.
  const cells_t expected = {{10, 10}, {11, 9},  {11, 10}, {11, 11},
                            {12, 9},  {12, 10}, {12, 11}, {13, 10}};
  EXPECT_EQ(painted_cells(), expected);
  for (const auto &cell : expected)
    EXPECT_EQ(sandbox_particle_get(cell.first, cell.second), particle_cons(element_oil_ptr));
}

TEST_F(Brush, PaintingMarksTheSectorDirty) {
  sandbox_sector_t *painted = sandbox_sector_containing_particle_get(40, 40);
  sandbox_sector_t *other = sandbox_sector_containing_particle_get(200, 200);
  // Both sectors have to start clean, or the flags checked after painting would prove nothing.
  ASSERT_EQ(painted->dirty_flag, 0);
  ASSERT_EQ(other->dirty_flag, 0);
  draw_particles(40, 40, 0, element_sand_ptr);
  // The particle count trusts the summary of a clean sector and does not read its cells, so paint
  // in an unmarked sector would be missed. Radius 0 keeps the paint to one cell, far from the
  // second sector.
  EXPECT_EQ(painted->dirty_flag, 1);
  EXPECT_EQ(other->dirty_flag, 0);
}
