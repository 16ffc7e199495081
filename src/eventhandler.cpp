#include "eventhandler.h"

#include <cassert>

#include "pen.h"

action_t *map_key[EVENTHANDLER_KEYS];
action_t *map_joybutton[EVENTHANDLER_JOYBUTTONS];
action_t *action_quit_ptr = nullptr;

void eventhandler_init_default(void) {
  for (action_t *&entry : map_key)
    entry = nullptr;
  for (action_t *&entry : map_joybutton)
    entry = nullptr;
  action_quit_ptr = nullptr;
}

void eventhandler_key_map(int key, action_t *action_ptr) {
  assert(key >= 0 && key < EVENTHANDLER_KEYS);
  map_key[key] = action_ptr;
}

void eventhandler_joybutton_map(int button, action_t *action_ptr) {
  assert(button >= 0 && button < EVENTHANDLER_JOYBUTTONS);
  map_joybutton[button] = action_ptr;
}

void eventhandler_quit_map(action_t *action_ptr) {
  action_quit_ptr = action_ptr;
}

void eventhandler_key_map_load(const eventhandler_map_entry_t *entries, int count) {
  for (int i = 0; i < count; i++)
    eventhandler_key_map(entries[i].index, entries[i].action_ptr);
}

void eventhandler_joybutton_map_load(const eventhandler_map_entry_t *entries, int count) {
  for (int i = 0; i < count; i++)
    eventhandler_joybutton_map(entries[i].index, entries[i].action_ptr);
}

void eventhandler_process_events(void) {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      /* SDL 1.2 key values are all below SDLK_LAST */
      if (event.key.keysym.sym < EVENTHANDLER_KEYS)
        action_invoke(map_key[event.key.keysym.sym], &event);
      break;
    case SDL_MOUSEMOTION:
      pen_warp(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
      pen_draw_flag_set(1);
      break;
    case SDL_MOUSEBUTTONUP:
      pen_draw_flag_set(0);
      break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      action_invoke(map_joybutton[event.jbutton.button], &event);
      break;
    case SDL_QUIT:
      action_invoke(action_quit_ptr, &event);
      break;
    default:
      break;
    }
  }
}
