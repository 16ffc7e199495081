/*
** gp2xkeyboard — keyboard keys stand in for the console's buttons.
**
** Each emulating key is bound to an action that pushes the joystick button
** event of its button onto SDL's queue, so a key and its button reach the
** same action through the same path and cannot be told apart.
**
** Invariant: map_action[i] emulates button i, and key gp2x_keyboard_keys[i]
** is bound to it.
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

/* The SDL key value that stands in for each button, indexed by button. */
extern const int gp2x_keyboard_keys[GP2X_BUTTONS];

/* Sets the callback and keeps the low 8 bits of the button; asserts
   "action_ptr != 0". */
void gp2x_keyboard_action_init(gp2x_keyboard_action_t *action_ptr, int button);
/* Pushes a joystick-0 press or release of the action's button for a press or
   release event, nothing for any other; a full queue drops it. Asserts
   "action_ptr != 0", then "event_ptr != 0". */
void gp2x_keyboard_action_function(action_t *action_ptr, SDL_Event *event_ptr);
/* Sets up the 19 actions and binds each key of the table to its action. */
void gp2x_keyboard_init_default(void);

#endif
