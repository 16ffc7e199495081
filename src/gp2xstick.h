/*
** gp2xstick — the stick steers the pen.
**
** The console reports its eight stick directions as buttons of their own
** (the direction buttons of gp2xbuttons.h). One action keeps the set of held
** directions; once a frame the pen moves by the first held direction in
** priority order and the host puts the mouse pointer on it.
**
** Invariant: stick_direction holds only the eight direction bits, set by a
** press of a direction button and cleared by its release.
*/
#ifndef TUMBLEGRIT_GP2XSTICK_H
#define TUMBLEGRIT_GP2XSTICK_H

#include <cstdint>

#include "action.h"

enum : uint32_t {
  STICK_DIRECTION_UP = 0x01,
  STICK_DIRECTION_DOWN = 0x02,
  STICK_DIRECTION_LEFT = 0x04,
  STICK_DIRECTION_RIGHT = 0x08,
  STICK_DIRECTION_UP_LEFT = 0x10,
  STICK_DIRECTION_UP_RIGHT = 0x20,
  STICK_DIRECTION_DOWN_LEFT = 0x40,
  STICK_DIRECTION_DOWN_RIGHT = 0x80,
  STICK_DIRECTIONS_ALL = 0xff,
};

extern uint32_t stick_direction;
extern int32_t cursor_speed;
extern int32_t cursor_velocity_x;
extern int32_t cursor_velocity_y;

extern action_t stick_action_motion;
constexpr action_t *stick_action_motion_ptr = &stick_action_motion;

/* Sets up the motion action's callback. */
void stick_actions_init(void);
/* The start state: speed 3, nothing held, no velocity; binds the eight
   direction buttons to the motion action. */
void stick_init_default(void);
/* Sets a direction's bit on its button's press, clears it on the release;
   other buttons and trigger states change nothing. */
void stick_action_motion_function(action_t *action_ptr, SDL_Event *event_ptr);
/* Moves the pen by the first held direction in priority order and asks the
   host to put the mouse pointer on it (display_requests); with nothing
   held, only zeroes the velocity. */
void stick_pen_move(void);

#endif
