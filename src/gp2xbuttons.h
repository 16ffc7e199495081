/*
** gp2xbuttons — the console's buttons by name: the numbers SDL gives them as
** buttons of joystick 0, written here and nowhere else.
**
** The stick reports each of its eight directions, diagonals included, as a
** button of its own, numbered from up round to the left; its press is one
** more button. Every binding (the default bindings, the stick, the keyboard's
** stand-ins, the page's gamepad) names the buttons it binds from here.
**
** Invariant: the buttons are 0 .. GP2X_BUTTONS - 1 without a gap, the stick's
** directions the first GP2X_BUTTON_DIRECTIONS of them; gp2x_button_direction
** gives each direction button for exactly one step (dx, dy).
*/
#ifndef TUMBLEGRIT_GP2XBUTTONS_H
#define TUMBLEGRIT_GP2XBUTTONS_H

#include <cstdint>

enum gp2x_button_t : uint8_t {
  GP2X_BUTTON_UP = 0,
  GP2X_BUTTON_UP_LEFT = 1,
  GP2X_BUTTON_LEFT = 2,
  GP2X_BUTTON_DOWN_LEFT = 3,
  GP2X_BUTTON_DOWN = 4,
  GP2X_BUTTON_DOWN_RIGHT = 5,
  GP2X_BUTTON_RIGHT = 6,
  GP2X_BUTTON_UP_RIGHT = 7,
  GP2X_BUTTON_START = 8,
  GP2X_BUTTON_SELECT = 9,
  GP2X_BUTTON_L = 10, /* the shoulder buttons */
  GP2X_BUTTON_R = 11,
  GP2X_BUTTON_A = 12, /* the face buttons */
  GP2X_BUTTON_B = 13,
  GP2X_BUTTON_X = 14,
  GP2X_BUTTON_Y = 15,
  GP2X_BUTTON_VOLUME_UP = 16,
  GP2X_BUTTON_VOLUME_DOWN = 17,
  GP2X_BUTTON_STICK_PRESS = 18,
};

constexpr int GP2X_BUTTONS = GP2X_BUTTON_STICK_PRESS + 1;
constexpr int GP2X_BUTTON_DIRECTIONS = GP2X_BUTTON_UP_RIGHT + 1;
constexpr int GP2X_BUTTON_NONE = -1; /* no button: the stick at rest */

/* The stick's direction buttons by step, [dy + 1][dx + 1] (y grows
   downward). */
// clang-format off
inline constexpr int gp2x_button_directions[3][3] = {
  /* dx: -1                      0                    +1 */
  {GP2X_BUTTON_UP_LEFT,   GP2X_BUTTON_UP,   GP2X_BUTTON_UP_RIGHT},   /* dy -1 */
  {GP2X_BUTTON_LEFT,      GP2X_BUTTON_NONE, GP2X_BUTTON_RIGHT},      /* dy  0 */
  {GP2X_BUTTON_DOWN_LEFT, GP2X_BUTTON_DOWN, GP2X_BUTTON_DOWN_RIGHT}, /* dy +1 */
};
// clang-format on

/* The direction button of a step whose dx and dy are each -1, 0 or +1
   (trusted); GP2X_BUTTON_NONE for (0, 0). */
constexpr int gp2x_button_direction(int dx, int dy) {
  return gp2x_button_directions[dy + 1][dx + 1];
}

/* How far a pad's analog stick goes (of SDL's and libretro's -32768..32767)
   before it counts as a direction: half way. */
constexpr int GP2X_PAD_AXIS_HALF = 16384;

/* The stick's direction button for a pad: its d-pad's step where one is
   pressed (dx, dy each -1, 0 or +1), else its analog stick's past half
   way; GP2X_BUTTON_NONE for none. */
constexpr int gp2x_pad_direction(int dpad_dx, int dpad_dy, int axis_x, int axis_y) {
  if (dpad_dx == 0 && dpad_dy == 0) {
    dpad_dx = (axis_x > GP2X_PAD_AXIS_HALF) - (axis_x < -GP2X_PAD_AXIS_HALF);
    dpad_dy = (axis_y > GP2X_PAD_AXIS_HALF) - (axis_y < -GP2X_PAD_AXIS_HALF);
  }
  return gp2x_button_direction(dpad_dx, dpad_dy);
}

/* Holds one direction of the stick, like the console's own: every other
   direction is let go (set(button, false)) before `held` is pressed
   (set(held, true)), so that a host's pad moves the pen as the stick does. */
template <typename set_t> inline void gp2x_pad_stick_hold(int held, set_t set) {
  for (int direction = 0; direction < GP2X_BUTTON_DIRECTIONS; direction++)
    if (direction != held)
      set(direction, false);
  if (held >= 0)
    set(held, true);
}

/* Whether a button number is one of the stick's directions. */
constexpr bool gp2x_button_is_direction(int button) {
  return button >= 0 && button < GP2X_BUTTON_DIRECTIONS;
}

/* The position of the first of `count` numbers that repeats an earlier one,
   or -1 when none does; `number(i)` gives the i-th. A binding table that
   names a button or key twice binds its earlier entry in vain (the later
   replaces it), so every default table is checked with this at compile
   time, through gp2x_binding_unique. */
template <typename number_f> constexpr int gp2x_binding_repeat_find(int count, number_f number) {
  for (int i = 1; i < count; i++)
    for (int j = 0; j < i; j++)
      if (number(j) == number(i))
        return i;
  return -1;
}

/* True for -1; for a position, the build stops with an error that shows it
   (as `entry`) and, a line below, where the table was checked. */
template <int entry> constexpr bool gp2x_binding_unique() {
  static_assert(entry < 0, "a binding names the button or key of an earlier entry of its table; "
                           "`entry` is its position in the table, from 0");
  return true;
}

#endif
