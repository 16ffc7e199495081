#include "gp2xkeyboard.h"

#include <cassert>
#include <cstring>

#include "eventhandler.h"

gp2x_keyboard_action_t map_action[GP2X_BUTTONS];

void gp2x_keyboard_action_init(gp2x_keyboard_action_t *action_ptr, int button) {
  assert(action_ptr != 0);
  action_init(&action_ptr->action, gp2x_keyboard_action_function);
  action_ptr->button = (uint8_t)button;
}

void gp2x_keyboard_action_function(action_t *action_ptr, SDL_Event *event_ptr) {
  assert(action_ptr != 0);
  assert(event_ptr != 0);
  SDL_Event pushed;
  memset(&pushed, 0, sizeof pushed);
  switch (event_trigger_state(event_ptr)) {
  case EVENT_TRIGGER_STATE_PRESSED:
    pushed.jbutton.type = SDL_JOYBUTTONDOWN;
    pushed.jbutton.state = SDL_PRESSED;
    break;
  case EVENT_TRIGGER_STATE_RELEASED:
    pushed.jbutton.type = SDL_JOYBUTTONUP;
    pushed.jbutton.state = SDL_RELEASED;
    break;
  default:
    return;
  }
  pushed.jbutton.which = 0;
  pushed.jbutton.button = ((gp2x_keyboard_action_t *)action_ptr)->button;
  /* an event SDL cannot queue is dropped */
  SDL_PushEvent(&pushed);
}

void gp2x_keyboard_init_default(void) {
  /* indexed by button: the keypad mirrors the stick's directions */
  static const int keys[GP2X_BUTTONS] = {
      SDLK_KP8, SDLK_KP7,    SDLK_KP4,     SDLK_KP1,      SDLK_KP2, SDLK_KP3, SDLK_KP6,
      SDLK_KP9, SDLK_RETURN, SDLK_SPACE,   SDLK_e,        SDLK_q,   SDLK_a,   SDLK_d,
      SDLK_w,   SDLK_s,      SDLK_KP_PLUS, SDLK_KP_MINUS, SDLK_KP5,
  };
  for (int i = 0; i < GP2X_BUTTONS; i++) {
    gp2x_keyboard_action_init(&map_action[i], i);
    eventhandler_key_map(keys[i], &map_action[i].action);
  }
}
