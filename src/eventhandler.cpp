#include "eventhandler.h"

#include <cassert>

#include "display.h"
#include "pen.h"
#include "platform.h"
#include "toolbar.h"

action_t *map_key[EVENTHANDLER_KEYS];
action_t *map_joybutton[EVENTHANDLER_JOYBUTTONS];
action_t *action_quit_ptr = nullptr;

/* Events taken off SDL's queue and not yet handled. SDL's own queue holds
   only 127 and drops what arrives beyond, so events are moved here as soon
   as they can be; this one is larger than a frame's worth of any flood. */
static SDL_Event pending[EVENTHANDLER_PENDING];
static int pending_count = 0;

void eventhandler_init_default(void) {
  for (action_t *&entry : map_key)
    entry = nullptr;
  for (action_t *&entry : map_joybutton)
    entry = nullptr;
  action_quit_ptr = nullptr;
  pending_count = 0;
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

void eventhandler_events_gather(void) {
  platform_events_pump();
  pending_count +=
      platform_events_take(&pending[pending_count], EVENTHANDLER_PENDING - pending_count);
}

static void event_route(SDL_Event *event_ptr) {
  switch (event_ptr->type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    if (event_ptr->type == SDL_KEYDOWN)
      toolbar_hint_frames = 0; /* the player has found the keys */
    /* SDL 1.2 key values are all below KEY_LAST */
    if (event_ptr->key.keysym.sym < EVENTHANDLER_KEYS)
      action_invoke(map_key[event_ptr->key.keysym.sym], event_ptr);
    break;
  case SDL_MOUSEMOTION:
    /* the window shows each cell as a block of scale x scale pixels */
    pen_warp(display_cell_x(event_ptr->motion.x), display_cell_y(event_ptr->motion.y));
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    /* the toolbar, then the pen: left paints, right erases, middle picks,
       the wheel sizes */
    toolbar_mouse_button(event_ptr);
    break;
  case SDL_VIDEORESIZE:
    display_window_resize(event_ptr->resize.w, event_ptr->resize.h);
    break;
  case SDL_JOYBUTTONDOWN:
  case SDL_JOYBUTTONUP:
    action_invoke(map_joybutton[event_ptr->jbutton.button], event_ptr);
    break;
  case SDL_QUIT:
    action_invoke(action_quit_ptr, event_ptr);
    break;
  default:
    break;
  }
}

/* The frame's events are those gathered by the time it starts; what arrives
   from outside while they are handled waits for the next frame, so a flood
   cannot hold a frame up. What the handlers push meanwhile (the keyboard's
   stand-ins for console buttons) is handled next, in this frame still; what
   that pushes in turn waits. */
void eventhandler_process_events(void) {
  eventhandler_events_gather();
  const int batch = pending_count;
  for (int i = 0; i < batch; i++)
    event_route(&pending[i]);
  pending_count = 0;
  const int pushed = platform_events_take(pending, EVENTHANDLER_PENDING);
  for (int i = 0; i < pushed; i++)
    event_route(&pending[i]);
}
