/*
** eventhandler — drains SDL's queue once a frame and routes every event.
**
** Keys and joystick buttons are looked up by number in fixed tables of action
** pointers (null means unbound); the mouse drives the pen directly; the
** window's close request runs the quit slot. Events pushed by an action are
** handled by the same call, which loops until the queue is empty.
*/
#ifndef TUMBLEGRIT_EVENTHANDLER_H
#define TUMBLEGRIT_EVENTHANDLER_H

#include <cstdint>

#include "action.h"

constexpr int EVENTHANDLER_KEYS = SDLK_LAST; /* 323 */
constexpr int EVENTHANDLER_JOYBUTTONS = 256;
static_assert(EVENTHANDLER_KEYS == 323, "SDL 1.2 key values");

extern action_t *map_key[EVENTHANDLER_KEYS];
extern action_t *map_joybutton[EVENTHANDLER_JOYBUTTONS];

struct eventhandler_map_entry_t {
  uint16_t index;       /* key value or button number */
  action_t *action_ptr; /* null unbinds */
};

void eventhandler_init_default(void);
void eventhandler_key_map(int key, action_t *action_ptr);
void eventhandler_joybutton_map(int button, action_t *action_ptr);
void eventhandler_quit_map(action_t *action_ptr);
void eventhandler_key_map_load(const eventhandler_map_entry_t *entries, int count);
void eventhandler_joybutton_map_load(const eventhandler_map_entry_t *entries, int count);
void eventhandler_process_events(void);

#endif
