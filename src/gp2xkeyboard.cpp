#include "gp2xkeyboard.h"

#include <cassert>
#include <cstring>

#include "eventhandler.h"
#include "keys.h"

gp2x_keyboard_action_t map_action[GP2X_BUTTONS];

void gp2x_keyboard_action_init(gp2x_keyboard_action_t *action_ptr, int button) {
  assert(action_ptr != 0);
  action_init(&action_ptr->action, gp2x_keyboard_action_function);
  action_ptr->button = (uint8_t)button;
}

/* Pushes a press or release of joystick 0's button onto SDL's queue; an
   event SDL cannot queue is dropped. */
static void button_push(int button, bool pressed) {
  SDL_Event pushed;
  memset(&pushed, 0, sizeof pushed);
  pushed.jbutton.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  pushed.jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  pushed.jbutton.which = 0;
  pushed.jbutton.button = (Uint8)button;
  SDL_PushEvent(&pushed);
}

void gp2x_keyboard_action_function(action_t *action_ptr, SDL_Event *event_ptr) {
  assert(action_ptr != 0);
  assert(event_ptr != 0);
  const event_trigger_state_t state = event_trigger_state(event_ptr);
  if (state == EVENT_TRIGGER_STATE_NONE)
    return;
  button_push(((gp2x_keyboard_action_t *)action_ptr)->button, state == EVENT_TRIGGER_STATE_PRESSED);
}

/* ---- the arrow keys ---- */

gp2x_keyboard_arrows_t gp2x_keyboard_arrows;

/* The stick button of each direction, by (dy + 1, dx + 1); -1 for none. */
static const int arrow_buttons[3][3] = {
    /* dx:  -1  0  +1 */
    {1, 0, 7},  /* dy -1: up-left, up, up-right */
    {2, -1, 6}, /* dy  0: left, none, right */
    {3, 4, 5},  /* dy +1: down-left, down, down-right */
};

/* The arrow of a key value, as a bit of gp2x_keyboard_arrows.held_bits. */
static uint8_t arrow_bit(int sym) {
  switch (sym) {
  case KEY_UP:
    return GP2X_KEYBOARD_ARROW_UP;
  case KEY_DOWN:
    return GP2X_KEYBOARD_ARROW_DOWN;
  case KEY_LEFT:
    return GP2X_KEYBOARD_ARROW_LEFT;
  case KEY_RIGHT:
    return GP2X_KEYBOARD_ARROW_RIGHT;
  default:
    return 0;
  }
}

void gp2x_keyboard_arrows_function(action_t *, SDL_Event *event_ptr) {
  assert(event_ptr != 0);
  const event_trigger_state_t state = event_trigger_state(event_ptr);
  const uint8_t bit = arrow_bit(event_ptr->key.keysym.sym);
  if (state == EVENT_TRIGGER_STATE_PRESSED)
    gp2x_keyboard_arrows.held_bits |= bit;
  else if (state == EVENT_TRIGGER_STATE_RELEASED)
    gp2x_keyboard_arrows.held_bits &= (uint8_t)~bit;
  else
    return;
  const uint8_t held = gp2x_keyboard_arrows.held_bits;
  const int dx = !!(held & GP2X_KEYBOARD_ARROW_RIGHT) - !!(held & GP2X_KEYBOARD_ARROW_LEFT);
  const int dy = !!(held & GP2X_KEYBOARD_ARROW_DOWN) - !!(held & GP2X_KEYBOARD_ARROW_UP);
  const int button = arrow_buttons[dy + 1][dx + 1];
  if (button == gp2x_keyboard_arrows.button)
    return;
  if (gp2x_keyboard_arrows.button >= 0)
    button_push(gp2x_keyboard_arrows.button, false);
  if (button >= 0)
    button_push(button, true);
  gp2x_keyboard_arrows.button = button;
}

action_t gp2x_keyboard_arrows_action;

/* Indexed by button: the keypad mirrors the stick's directions. */
// clang-format off
const int gp2x_keyboard_keys[GP2X_BUTTONS] = {
  KEY_KP8,      /*  0 stick up */
  KEY_KP7,      /*  1 stick up-left */
  KEY_KP4,      /*  2 stick left */
  KEY_KP1,      /*  3 stick down-left */
  KEY_KP2,      /*  4 stick down */
  KEY_KP3,      /*  5 stick down-right */
  KEY_KP6,      /*  6 stick right */
  KEY_KP9,      /*  7 stick up-right */
  SDLK_RETURN,  /*  8 Start */
  SDLK_SPACE,   /*  9 Select */
  SDLK_e,       /* 10 shoulder */
  SDLK_q,       /* 11 shoulder */
  SDLK_a,       /* 12 face */
  SDLK_d,       /* 13 face */
  SDLK_w,       /* 14 face */
  SDLK_s,       /* 15 face */
  KEY_KP_PLUS,  /* 16 volume up */
  KEY_KP_MINUS, /* 17 volume down */
  KEY_KP5,      /* 18 stick press */
};
// clang-format on

/* Keys a laptop has, standing in for buttons beside the table's own. */
// clang-format off
const gp2x_keyboard_extra_key_t gp2x_keyboard_extra_keys[GP2X_KEYBOARD_EXTRA_KEYS] = {
/*  key           button */
  { SDLK_EQUALS,  16 }, /* volume up: "+" without the shift */
  { SDLK_PLUS,    16 }, /* volume up where "+" has a key of its own */
  { SDLK_MINUS,   17 }, /* volume down */
  { SDLK_p,       18 }, /* stick press: pause */
};
// clang-format on

void gp2x_keyboard_init_default(void) {
  for (int i = 0; i < GP2X_BUTTONS; i++) {
    gp2x_keyboard_action_init(&map_action[i], i);
    eventhandler_key_map(gp2x_keyboard_keys[i], &map_action[i].action);
  }
  for (const gp2x_keyboard_extra_key_t &extra : gp2x_keyboard_extra_keys)
    eventhandler_key_map(extra.key, &map_action[extra.button].action);
  gp2x_keyboard_arrows.held_bits = 0;
  gp2x_keyboard_arrows.button = -1;
  action_init(&gp2x_keyboard_arrows_action, gp2x_keyboard_arrows_function);
  static const int arrows[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
  for (int sym : arrows)
    eventhandler_key_map(sym, &gp2x_keyboard_arrows_action);
}
