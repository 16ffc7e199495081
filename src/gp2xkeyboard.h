/*
** gp2xkeyboard — keyboard keys stand in for the console's buttons.
**
** Each emulating key is bound to an action that pushes the joystick button
** event of its button onto SDL's queue, so a key and its button reach the
** same action through the same path and cannot be told apart.
*/
#ifndef TUMBLEGRIT_GP2XKEYBOARD_H
#define TUMBLEGRIT_GP2XKEYBOARD_H

#include <cstdint>

#include "action.h"

constexpr int GP2X_BUTTONS = 19;

struct gp2x_keyboard_action_t {
  action_t action;
  uint8_t button; /* the joystick button emulated */
};

extern gp2x_keyboard_action_t map_action[GP2X_BUTTONS];

void gp2x_keyboard_action_init(gp2x_keyboard_action_t *action_ptr, int button);
void gp2x_keyboard_action_function(action_t *action_ptr, SDL_Event *event_ptr);
void gp2x_keyboard_init_default(void);

#endif
