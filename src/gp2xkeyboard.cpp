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

/* Indexed by button: the keypad mirrors the stick's directions. */
// clang-format off
const int gp2x_keyboard_keys[GP2X_BUTTONS] = {
  SDLK_KP8,     /*  0 stick up */
  SDLK_KP7,     /*  1 stick up-left */
  SDLK_KP4,     /*  2 stick left */
  SDLK_KP1,     /*  3 stick down-left */
  SDLK_KP2,     /*  4 stick down */
  SDLK_KP3,     /*  5 stick down-right */
  SDLK_KP6,     /*  6 stick right */
  SDLK_KP9,     /*  7 stick up-right */
  SDLK_RETURN,  /*  8 Start */
  SDLK_SPACE,   /*  9 Select */
  SDLK_e,       /* 10 shoulder */
  SDLK_q,       /* 11 shoulder */
  SDLK_a,       /* 12 face */
  SDLK_d,       /* 13 face */
  SDLK_w,       /* 14 face */
  SDLK_s,       /* 15 face */
  SDLK_KP_PLUS, /* 16 volume up */
  SDLK_KP_MINUS,/* 17 volume down */
  SDLK_KP5,     /* 18 stick press */
};
// clang-format on

void gp2x_keyboard_init_default(void) {
  for (int i = 0; i < GP2X_BUTTONS; i++) {
    gp2x_keyboard_action_init(&map_action[i], i);
    eventhandler_key_map(gp2x_keyboard_keys[i], &map_action[i].action);
  }
}
