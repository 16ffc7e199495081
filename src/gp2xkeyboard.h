/*
** gp2xkeyboard — keyboard keys stand in for the console's buttons.
**
** Each emulating key is bound to an action that pushes the joystick button
** event of its button to the event handler (eventhandler_event_push), so a
** key and its button reach the same action through the same path and cannot
** be told apart.
**
** The arrow keys stand in for the stick as a whole: one held moves the pen
** straight, two held together diagonally. A few further keys stand in for
** buttons beside their own keys: the main keyboard's + and - and p, which a
** laptop has, and keypad Enter for Start, as Return.
**
** Invariant: map_action[i] emulates button i, and gp2x_keyboard_keys[i] is
** button i's own key, bound to it; no key stands in twice (checked when
** compiling); gp2x_keyboard_arrows.button is the stick button the held
** arrows press, or GP2X_BUTTON_NONE.
*/
#ifndef TUMBLEGRIT_GP2XKEYBOARD_H
#define TUMBLEGRIT_GP2XKEYBOARD_H

#include <cstdint>

#include "action.h"
#include "gp2xbuttons.h"
#include "keys.h"

struct gp2x_keyboard_action_t {
  action_t action;
  uint8_t button; /* the joystick button emulated */
};

extern gp2x_keyboard_action_t map_action[GP2X_BUTTONS];

/* A key and the console button it stands in for. */
struct gp2x_keyboard_key_t {
  gp2x_button_t button;
  int key; /* SDL 1.2's value (keys.h) */
};

/* Each button's own key, in button order: the keypad mirrors the stick's
   directions. */
// clang-format off
inline constexpr gp2x_keyboard_key_t gp2x_keyboard_keys[GP2X_BUTTONS] = {
  {GP2X_BUTTON_UP,          KEY_KP8},
  {GP2X_BUTTON_UP_LEFT,     KEY_KP7},
  {GP2X_BUTTON_LEFT,        KEY_KP4},
  {GP2X_BUTTON_DOWN_LEFT,   KEY_KP1},
  {GP2X_BUTTON_DOWN,        KEY_KP2},
  {GP2X_BUTTON_DOWN_RIGHT,  KEY_KP3},
  {GP2X_BUTTON_RIGHT,       KEY_KP6},
  {GP2X_BUTTON_UP_RIGHT,    KEY_KP9},
  {GP2X_BUTTON_START,       SDLK_RETURN},
  {GP2X_BUTTON_SELECT,      SDLK_SPACE},
  {GP2X_BUTTON_L,           SDLK_e},
  {GP2X_BUTTON_R,           SDLK_q},
  {GP2X_BUTTON_A,           SDLK_a},
  {GP2X_BUTTON_B,           SDLK_d},
  {GP2X_BUTTON_X,           SDLK_w},
  {GP2X_BUTTON_Y,           SDLK_s},
  {GP2X_BUTTON_VOLUME_UP,   KEY_KP_PLUS},
  {GP2X_BUTTON_VOLUME_DOWN, KEY_KP_MINUS},
  {GP2X_BUTTON_STICK_PRESS, KEY_KP5},
};
// clang-format on

/* Further keys, beside the buttons' own: ones a laptop has, and the keypad's
   Enter next to its stick. */
// clang-format off
inline constexpr gp2x_keyboard_key_t gp2x_keyboard_extra_keys[] = {
  {GP2X_BUTTON_START,       KEY_KP_ENTER}, /* quits, as Return does */
  {GP2X_BUTTON_VOLUME_UP,   SDLK_EQUALS},  /* "+" without the shift */
  {GP2X_BUTTON_VOLUME_UP,   SDLK_PLUS},    /* where "+" has a key of its own */
  {GP2X_BUTTON_VOLUME_DOWN, SDLK_MINUS},
  {GP2X_BUTTON_STICK_PRESS, SDLK_p},       /* pause */
};
// clang-format on
constexpr int GP2X_KEYBOARD_EXTRA_KEYS =
    (int)(sizeof gp2x_keyboard_extra_keys / sizeof gp2x_keyboard_extra_keys[0]);

/* The arrow keys, which together stand in for the stick. */
inline constexpr int gp2x_keyboard_arrow_keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};

/* Whether any stand-in (a button's key, a further key, an arrow) uses a key:
   a binding of the key elsewhere would replace it. */
constexpr bool gp2x_keyboard_key_used(int key) {
  for (const gp2x_keyboard_key_t &k : gp2x_keyboard_keys)
    if (k.key == key)
      return true;
  for (const gp2x_keyboard_key_t &k : gp2x_keyboard_extra_keys)
    if (k.key == key)
      return true;
  for (int arrow : gp2x_keyboard_arrow_keys)
    if (arrow == key)
      return true;
  return false;
}

enum : uint8_t {
  GP2X_KEYBOARD_ARROW_UP = 0x1,
  GP2X_KEYBOARD_ARROW_DOWN = 0x2,
  GP2X_KEYBOARD_ARROW_LEFT = 0x4,
  GP2X_KEYBOARD_ARROW_RIGHT = 0x8,
  GP2X_KEYBOARD_ARROWS_ALL = 0xf,
};

/* The arrows held, and the stick button they press (GP2X_BUTTON_NONE for none). */
struct gp2x_keyboard_arrows_t {
  uint8_t held_bits;
  int button;
};

extern gp2x_keyboard_arrows_t gp2x_keyboard_arrows;
extern action_t gp2x_keyboard_arrows_action;

/* An arrow key's press or release: when the held arrows point another way,
   releases the stick button they pressed and presses the new one (pushed
   like the other stand-ins). Asserts "event_ptr != 0". */
void gp2x_keyboard_arrows_function(action_t *action_ptr, SDL_Event *event_ptr);

/* Sets the callback and keeps the low 8 bits of the button; asserts
   "action_ptr != 0". */
void gp2x_keyboard_action_init(gp2x_keyboard_action_t *action_ptr, int button);
/* Pushes a joystick-0 press or release of the action's button for a press or
   release event, nothing for any other; a full push queue drops it. Asserts
   "action_ptr != 0", then "event_ptr != 0". */
void gp2x_keyboard_action_function(action_t *action_ptr, SDL_Event *event_ptr);
/* Sets up one action per button and binds each button's own key to it, the
   further keys to theirs, and the arrows, with none held. */
void gp2x_keyboard_init_default(void);

#endif
