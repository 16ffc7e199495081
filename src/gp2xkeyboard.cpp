/*
 * Turns keyboard events into joystick button events. Setup binds the keys to actions; the event
 * handler runs the bound callback, which pushes a button event back to the handler and does not
 * act on the game itself. A button's key needs no memory between events, but the arrows share one
 * action that remembers which of them are held and pushes only changes of their combined
 * direction. gp2x_keyboard_init_default has to run before key events are routed, since it fills in
 * the callbacks.
 */
#include "gp2xkeyboard.h"

#include <cassert>
#include <cstring>

#include "eventhandler.h"
#include "keys.h"

gp2x_keyboard_action_t map_action[GP2X_BUTTONS];

void gp2x_keyboard_action_init(gp2x_keyboard_action_t *action_ptr, int button) {
  assert(action_ptr != 0);
  // The callback casts the action pointer it is given back to the whole gp2x_keyboard_action_t, so
  // action has to stay the struct's first member.
  action_init(&action_ptr->action, gp2x_keyboard_action_function);
  action_ptr->button = (uint8_t)button;
}

/* Pushes a press or release of joystick 0's button for the event handler to
   route in this frame; an event it cannot keep is dropped. */
static void button_push(int button, bool pressed) {
  SDL_Event pushed;
  memset(&pushed, 0, sizeof pushed);
  pushed.jbutton.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  pushed.jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  pushed.jbutton.which = 0;
  pushed.jbutton.button = (Uint8)button;
  eventhandler_event_push(&pushed);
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
  // A key that is no arrow gives 0, which leaves the held set as it was.
  const uint8_t bit = arrow_bit(event_ptr->key.keysym.sym);
  if (state == EVENT_TRIGGER_STATE_PRESSED)
    gp2x_keyboard_arrows.held_bits |= bit;
  else if (state == EVENT_TRIGGER_STATE_RELEASED)
    gp2x_keyboard_arrows.held_bits &= (uint8_t)~bit;
  else
    return;
  const uint8_t held = gp2x_keyboard_arrows.held_bits;
  // Opposite arrows cancel out. Up, Left and Right held make 0x1 | 0x4 | 0x8 = 0xd, so dx = 1 - 1
  // = 0 and dy = 0 - 1 = -1: straight up.
  const int dx = !!(held & GP2X_KEYBOARD_ARROW_RIGHT) - !!(held & GP2X_KEYBOARD_ARROW_LEFT);
  const int dy = !!(held & GP2X_KEYBOARD_ARROW_DOWN) - !!(held & GP2X_KEYBOARD_ARROW_UP);
  const int button = gp2x_button_direction(dx, dy);
  if (button == gp2x_keyboard_arrows.button)
    return;
  // Without this release the stick would keep both directions held, and its priority order would
  // let an old Up win over a new Up-right.
  if (gp2x_keyboard_arrows.button >= 0)
    button_push(gp2x_keyboard_arrows.button, false);
  if (button >= 0)
    button_push(button, true);
  gp2x_keyboard_arrows.button = button;
}

action_t gp2x_keyboard_arrows_action;

/* Row i is button i's, so that map_action[i] and its key match. */
static_assert(
    [] {
      for (int i = 0; i < GP2X_BUTTONS; i++)
        if (gp2x_keyboard_keys[i].button != i)
          return false;
      return true;
    }(),
    "gp2x_keyboard_keys out of button order");
/* A key named twice would be bound to the later of its buttons only. */
constexpr int KEYBOARD_ARROWS = (int)(sizeof gp2x_keyboard_arrow_keys / sizeof(int));
constexpr int KEYBOARD_KEYS_ALL = GP2X_BUTTONS + GP2X_KEYBOARD_EXTRA_KEYS + KEYBOARD_ARROWS;
/* The i-th key of the three tables one after another. */
constexpr int keyboard_key_at(int i) {
  // With 19 buttons and 5 further keys, i = 20 becomes 1, the second further key, and i = 24
  // becomes 5, the first arrow.
  if (i < GP2X_BUTTONS)
    return gp2x_keyboard_keys[i].key;
  i -= GP2X_BUTTONS;
  if (i < GP2X_KEYBOARD_EXTRA_KEYS)
    return gp2x_keyboard_extra_keys[i].key;
  return gp2x_keyboard_arrow_keys[i - GP2X_KEYBOARD_EXTRA_KEYS];
}
static_assert(gp2x_binding_unique<gp2x_binding_repeat_find(KEYBOARD_KEYS_ALL, keyboard_key_at)>(),
              "a key stands in twice (gp2x_keyboard_keys, then gp2x_keyboard_extra_keys, then "
              "the arrows, counted as one table)");

void gp2x_keyboard_init_default(void) {
  for (int i = 0; i < GP2X_BUTTONS; i++) {
    gp2x_keyboard_action_init(&map_action[i], i);
    eventhandler_key_map(gp2x_keyboard_keys[i].key, &map_action[i].action);
  }
  for (const gp2x_keyboard_key_t &extra : gp2x_keyboard_extra_keys)
    eventhandler_key_map(extra.key, &map_action[extra.button].action);
  // A direction left from before would otherwise be released by the first arrow event.
  gp2x_keyboard_arrows.held_bits = 0;
  gp2x_keyboard_arrows.button = GP2X_BUTTON_NONE;
  action_init(&gp2x_keyboard_arrows_action, gp2x_keyboard_arrows_function);
  for (int sym : gp2x_keyboard_arrow_keys)
    eventhandler_key_map(sym, &gp2x_keyboard_arrows_action);
}
