#include "gp2xstick.h"

#include "display.h"
#include "eventhandler.h"
#include "gp2xbuttons.h"
#include "pen.h"

uint32_t stick_direction = 0;
int32_t cursor_speed = 3;
int32_t cursor_velocity_x = 0;
int32_t cursor_velocity_y = 0;
action_t stick_action_motion;

/* One row per direction bit, in priority order; its button is the one the
   console gives the step (gp2xbuttons.h). */
struct stick_row_t {
  uint32_t bit;
  int dx, dy; /* in units of cursor_speed */
  constexpr int button() const { return gp2x_button_direction(dx, dy); }
};

static constexpr stick_row_t stick_rows[GP2X_BUTTON_DIRECTIONS] = {
    {STICK_DIRECTION_UP, 0, -1},        {STICK_DIRECTION_DOWN, 0, 1},
    {STICK_DIRECTION_LEFT, -1, 0},      {STICK_DIRECTION_RIGHT, 1, 0},
    {STICK_DIRECTION_UP_LEFT, -1, -1},  {STICK_DIRECTION_UP_RIGHT, 1, -1},
    {STICK_DIRECTION_DOWN_LEFT, -1, 1}, {STICK_DIRECTION_DOWN_RIGHT, 1, 1},
};
/* eight steps, none at rest and no two alike: each direction button is
   bound once and none is left out */
static_assert(
    [] {
      for (const stick_row_t &row : stick_rows)
        if (!gp2x_button_is_direction(row.button()))
          return false;
      return true;
    }(),
    "a stick row at rest");
static constexpr int stick_rows_button_repeat =
    gp2x_binding_repeat_find(GP2X_BUTTON_DIRECTIONS, [](int i) { return stick_rows[i].button(); });
static_assert(gp2x_binding_unique<stick_rows_button_repeat>(), "two stick rows on one button");
static constexpr int stick_rows_bit_repeat =
    gp2x_binding_repeat_find(GP2X_BUTTON_DIRECTIONS, [](int i) { return (int)stick_rows[i].bit; });
static_assert(gp2x_binding_unique<stick_rows_bit_repeat>(), "two stick rows with one bit");

void stick_actions_init(void) {
  action_init(&stick_action_motion, stick_action_motion_function);
}

void stick_init_default(void) {
  cursor_speed = 3;
  cursor_velocity_x = 0;
  cursor_velocity_y = 0;
  stick_direction = 0;
  stick_actions_init();
  for (const stick_row_t &row : stick_rows)
    eventhandler_joybutton_map(row.button(), stick_action_motion_ptr);
}

static uint32_t stick_button_bit(int button) {
  for (const stick_row_t &row : stick_rows)
    if (row.button() == button)
      return row.bit;
  return 0;
}

void stick_action_motion_function(action_t *, SDL_Event *event_ptr) {
  const uint32_t bit = stick_button_bit(event_ptr->jbutton.button);
  switch (event_trigger_state(event_ptr)) {
  case EVENT_TRIGGER_STATE_PRESSED:
    stick_direction |= bit;
    break;
  case EVENT_TRIGGER_STATE_RELEASED:
    stick_direction &= ~bit;
    break;
  default:
    break;
  }
}

void stick_pen_move(void) {
  if (stick_direction == 0) {
    cursor_velocity_x = 0;
    cursor_velocity_y = 0;
    return;
  }
  for (const stick_row_t &row : stick_rows) {
    if (stick_direction & row.bit) {
      cursor_velocity_x = row.dx * cursor_speed;
      cursor_velocity_y = row.dy * cursor_speed;
      break;
    }
  }
  pen_move(cursor_velocity_x, cursor_velocity_y);
  /* the host puts the pointer on the middle of the pen's cell, so that the
     mouse carries on from where the stick left the pen */
  display_requests.pointer_warp = 1;
  display_requests.pointer_x = pen.x;
  display_requests.pointer_y = pen.y;
}
