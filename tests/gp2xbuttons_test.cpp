/* The console's buttons by name: the numbers the console delivers, the
   stick's directions, and the check that keeps a binding table from naming a
   button or key twice. */
#include <cmath>
#include <utility>
#include <vector>

#include "gp2xbuttons.h"
#include "gp2xstick.h"
#include "input_support.h"

using namespace input_test;

/* The numbers are what SDL reports for the console's controls. */
TEST(Gp2xButtons, NamesAreTheConsolesNumbers) {
  const struct {
    gp2x_button_t button;
    int number;
  } cases[] = {
      {GP2X_BUTTON_UP, 0},           {GP2X_BUTTON_UP_LEFT, 1},    {GP2X_BUTTON_LEFT, 2},
      {GP2X_BUTTON_DOWN_LEFT, 3},    {GP2X_BUTTON_DOWN, 4},       {GP2X_BUTTON_DOWN_RIGHT, 5},
      {GP2X_BUTTON_RIGHT, 6},        {GP2X_BUTTON_UP_RIGHT, 7},   {GP2X_BUTTON_START, 8},
      {GP2X_BUTTON_SELECT, 9},       {GP2X_BUTTON_L, 10},         {GP2X_BUTTON_R, 11},
      {GP2X_BUTTON_A, 12},           {GP2X_BUTTON_B, 13},         {GP2X_BUTTON_X, 14},
      {GP2X_BUTTON_Y, 15},           {GP2X_BUTTON_VOLUME_UP, 16}, {GP2X_BUTTON_VOLUME_DOWN, 17},
      {GP2X_BUTTON_STICK_PRESS, 18},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.button, c.number);
  EXPECT_EQ(GP2X_BUTTONS, 19);
  EXPECT_EQ(GP2X_BUTTON_DIRECTIONS, 8);
}

/* Direction button n points n eighths of a turn from up towards the left;
   the stick at rest is no button. */
TEST(Gp2xButtons, DirectionsGoRoundFromUpTowardsTheLeft) {
  for (int n = 0; n < GP2X_BUTTON_DIRECTIONS; n++) {
    const double turn = n * M_PI / 4;
    const int dx = (int)std::lround(-std::sin(turn)), dy = (int)std::lround(-std::cos(turn));
    SCOPED_TRACE(::testing::Message() << "step (" << dx << ", " << dy << ")");
    EXPECT_EQ(gp2x_button_direction(dx, dy), n);
    EXPECT_TRUE(gp2x_button_is_direction(n));
  }
  EXPECT_EQ(gp2x_button_direction(0, 0), GP2X_BUTTON_NONE);
  for (int button : {-1, (int)GP2X_BUTTON_START, (int)GP2X_BUTTON_STICK_PRESS, 255})
    EXPECT_FALSE(gp2x_button_is_direction(button)) << "button " << button;
}

/* A repeated number is found at its second place, whatever lies between;
   the default tables are held to -1 at compile time. */
TEST(Gp2xButtons, ARepeatedBindingIsFoundAtItsSecondPlace) {
  const struct {
    std::vector<int> numbers;
    int repeat;
  } cases[] = {
      {{}, -1},
      {{GP2X_BUTTON_START}, -1},
      {{GP2X_BUTTON_B, GP2X_BUTTON_START, GP2X_BUTTON_SELECT}, -1},
      {{GP2X_BUTTON_B, GP2X_BUTTON_B}, 1},
      {{GP2X_BUTTON_B, GP2X_BUTTON_START, GP2X_BUTTON_B}, 2},
      {{GP2X_BUTTON_L, GP2X_BUTTON_R, GP2X_BUTTON_A, GP2X_BUTTON_R, GP2X_BUTTON_L}, 3},
      {{SDLK_RETURN, SDLK_SPACE, SDLK_KP_ENTER, SDLK_SPACE}, 3},
  };
  for (const auto &c : cases) {
    const std::vector<int> &n = c.numbers;
    EXPECT_EQ(gp2x_binding_repeat_find((int)n.size(), [&](int i) { return n[i]; }), c.repeat)
        << ::testing::PrintToString(n);
  }
  /* usable where the build checks a table */
  static constexpr int table[] = {GP2X_BUTTON_START, GP2X_BUTTON_SELECT, GP2X_BUTTON_START};
  static_assert(gp2x_binding_repeat_find(3, [](int i) { return table[i]; }) == 2, "");
}

/* Every way of steering under the default bindings reaches the stick through
   the one table: the direction button of a step, and the arrows pointing
   that way, move the pen by that step. */
class Gp2xButtonsBound : public BoundFixture {};

TEST_F(Gp2xButtonsBound, EveryStepMovesThePenByItsDirectionButton) {
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      if (dx == 0 && dy == 0)
        continue;
      for (bool via_arrows : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "step (" << dx << ", " << dy << ")"
                                          << (via_arrows ? " by arrows" : " by button"));
        SetUp();
        pen_warp(100, 100);
        std::vector<int> arrows;
        if (dx)
          arrows.push_back(dx < 0 ? SDLK_LEFT : SDLK_RIGHT);
        if (dy)
          arrows.push_back(dy < 0 ? SDLK_UP : SDLK_DOWN);
        if (via_arrows)
          for (int key : arrows)
            push_key(key, true);
        else
          push_joybutton(gp2x_button_direction(dx, dy), true);
        dispatch();
        stick_pen_move();
        EXPECT_EQ(pen.x, 100 + 3 * dx);
        EXPECT_EQ(pen.y, 100 + 3 * dy);
      }
    }
  }
}

/* A host's pad as the console's stick: the d-pad wins over the analog
   stick, the stick counts past half way, and one direction is held at a
   time, the others let go before it is pressed. */
TEST(Gp2xButtons, APadHoldsOneDirectionOfTheStick) {
  EXPECT_EQ(gp2x_pad_direction(1, 0, -32768, 0), GP2X_BUTTON_RIGHT);
  EXPECT_EQ(gp2x_pad_direction(0, 0, GP2X_PAD_AXIS_HALF, 0), GP2X_BUTTON_NONE);
  EXPECT_EQ(gp2x_pad_direction(0, 0, GP2X_PAD_AXIS_HALF + 1, -32768), GP2X_BUTTON_UP_RIGHT);
  EXPECT_EQ(gp2x_pad_direction(0, 1, 0, 0), GP2X_BUTTON_DOWN);
  std::vector<std::pair<int, bool>> sets;
  gp2x_pad_stick_hold(GP2X_BUTTON_LEFT, [&](int b, bool on) { sets.push_back({b, on}); });
  ASSERT_EQ(sets.size(), (size_t)GP2X_BUTTON_DIRECTIONS);
  for (size_t i = 0; i + 1 < sets.size(); i++)
    EXPECT_FALSE(sets[i].second) << "let go first";
  EXPECT_EQ(sets.back(), std::make_pair((int)GP2X_BUTTON_LEFT, true));
  sets.clear();
  gp2x_pad_stick_hold(GP2X_BUTTON_NONE, [&](int b, bool on) { sets.push_back({b, on}); });
  EXPECT_EQ(sets.size(), (size_t)GP2X_BUTTON_DIRECTIONS) << "all let go, none pressed";
}
