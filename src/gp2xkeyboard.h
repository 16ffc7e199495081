/*
** gp2xkeyboard — keyboard keys stand in for the console's buttons.
**
** Each emulating key is bound to an action that pushes the joystick button
** event of its button onto SDL's queue, so a key and its button reach the
** same action through the same path and cannot be told apart.
**
** The arrow keys stand in for the stick as a whole: one held moves the pen
** straight, two held together diagonally. A few keys a laptop has stand in
** for buttons beside the console's own keys (the main keyboard's + and -).
**
** Invariant: map_action[i] emulates button i, and key gp2x_keyboard_keys[i]
** is bound to it; gp2x_keyboard_arrows.button is the stick button the held
** arrows press, or -1.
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

constexpr int GP2X_KEYBOARD_EXTRA_KEYS = 4;

/* A further key and the button it stands in for. */
struct gp2x_keyboard_extra_key_t {
  int key;
  int button;
};

extern const gp2x_keyboard_extra_key_t gp2x_keyboard_extra_keys[GP2X_KEYBOARD_EXTRA_KEYS];

enum : uint8_t {
  GP2X_KEYBOARD_ARROW_UP = 0x1,
  GP2X_KEYBOARD_ARROW_DOWN = 0x2,
  GP2X_KEYBOARD_ARROW_LEFT = 0x4,
  GP2X_KEYBOARD_ARROW_RIGHT = 0x8,
};

/* The arrows held, and the stick button they press (-1 for none). */
struct gp2x_keyboard_arrows_t {
  uint8_t held_bits;
  int button;
};

extern gp2x_keyboard_arrows_t gp2x_keyboard_arrows;
extern action_t gp2x_keyboard_arrows_action;

/* An arrow key's press or release: when the held arrows point another way,
   releases the stick button they pressed and presses the new one (pushed
   onto SDL's queue like the other stand-ins). Asserts "event_ptr != 0". */
void gp2x_keyboard_arrows_function(action_t *action_ptr, SDL_Event *event_ptr);

/* Sets the callback and keeps the low 8 bits of the button; asserts
   "action_ptr != 0". */
void gp2x_keyboard_action_init(gp2x_keyboard_action_t *action_ptr, int button);
/* Pushes a joystick-0 press or release of the action's button for a press or
   release event, nothing for any other; a full queue drops it. Asserts
   "action_ptr != 0", then "event_ptr != 0". */
void gp2x_keyboard_action_function(action_t *action_ptr, SDL_Event *event_ptr);
/* Sets up the 19 actions and binds each key of the table to its action,
   the extra keys to theirs, and the arrows, with none held. */
void gp2x_keyboard_init_default(void);

#endif
