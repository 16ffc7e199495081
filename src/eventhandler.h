/*
** eventhandler — takes the events a host hands in as they arrive and routes
** every one once a frame.
**
** Keys and joystick buttons are looked up by number in fixed tables of action
** pointers (null means unbound); pointer motion drives the pen directly and
** mouse buttons go to the toolbar or the pen as players expect (left paints,
** right erases while held, middle picks the element under the pointer, the
** wheel sizes the pen); the pointer leaving the window (SDL's loss of mouse
** focus, which the page hands in as well) hides the pen until it is back; a
** resized window runs the resize slot and the window's close request the
** quit slot, both filled by the host. A frame
** handles the events that had arrived when it began, then those its own
** handlers pushed; anything later waits for the next frame, in order.
** The host hands in every event as it arrives (eventhandler_event_intake),
** mouse motions merged and thinned, so that a flood of motions never crowds
** out a key or a button.
**
** Invariants: the tables and the slot hold pointers to actions that live for
** the whole run and own nothing; every lookup is in range.
*/
#ifndef TUMBLEGRIT_EVENTHANDLER_H
#define TUMBLEGRIT_EVENTHANDLER_H

#include <cstddef>
#include <cstdint>

#include "action.h"
#include "keys.h"
#include "serial.h"

constexpr int EVENTHANDLER_KEYS = KEY_LAST; /* 323 */
constexpr int EVENTHANDLER_JOYBUTTONS = 256;
constexpr int EVENTHANDLER_PENDING = 1024; /* events taken in between two frames */
constexpr int EVENTHANDLER_PUSHED = 256;   /* events the handlers push in one frame */
/* Motions taken in between two frames before they are thinned to half. */
constexpr int EVENTHANDLER_MOTIONS = EVENTHANDLER_PENDING / 4;

extern action_t *map_key[EVENTHANDLER_KEYS];
/* Keys pressed with Ctrl held go here instead of map_key, so Ctrl+S never
   reaches what plain s does; a key's release goes where its press went. */
extern action_t *map_key_control[EVENTHANDLER_KEYS];
extern action_t *map_joybutton[EVENTHANDLER_JOYBUTTONS];
/* The quit slot: what the window's close request runs. Start-up fills it
   with the quit action, which the quit button is then bound to as well. */
extern action_t *action_quit_ptr;
/* The resize slot: what a resized window runs (the host's, which lays the
   window out again); null where the host has no window to resize. */
extern action_t *action_resize_ptr;

struct eventhandler_map_entry_t {
  uint16_t index;       /* key value or button number */
  action_t *action_ptr; /* null unbinds */
};

/* The start state: every key, every button and the quit slot unbound, and
   no event kept from before. */
void eventhandler_init_default(void);
/* Binds a key (below 323, asserted) to an action; null unbinds. */
void eventhandler_key_map(int key, action_t *action_ptr);
/* The same for a key pressed with Ctrl held. */
void eventhandler_key_control_map(int key, action_t *action_ptr);
/* Binds a button (below 256, asserted) to an action; null unbinds. */
void eventhandler_joybutton_map(int button, action_t *action_ptr);
/* Fills the quit slot; null leaves the close request doing nothing. */
void eventhandler_quit_map(action_t *action_ptr);
/* Fills the resize slot. */
void eventhandler_resize_map(action_t *action_ptr);
/* eventhandler_key_map for `count` entries, first to last. */
void eventhandler_key_map_load(const eventhandler_map_entry_t *entries, int count);
/* eventhandler_key_control_map for `count` entries, first to last. */
void eventhandler_key_control_map_load(const eventhandler_map_entry_t *entries, int count);
/* eventhandler_joybutton_map for `count` entries, first to last. */
void eventhandler_joybutton_map_load(const eventhandler_map_entry_t *entries, int count);
/* Keeps one event that has just arrived, in order, for the next
   eventhandler_process_events: the host hands it every event from outside
   as it arrives. A mouse motion right after another motion replaces it when
   both fall on the same cell; beyond EVENTHANDLER_MOTIONS kept motions,
   every other motion of each run of motions is dropped (the last of a run
   stays) and from then on a kept motion stands for twice as many, so the
   pen still paints along the whole stroke, between kept points spread
   evenly over it. A resize right after another resize replaces it (only
   the last size is laid out). Keys, mouse buttons (the wheel's included)
   and everything else are all kept. False, keeping nothing, only when 1024
   events are already kept: the host then keeps it for later itself, or
   drops it. */
bool eventhandler_event_intake(const SDL_Event *event_ptr);
/* Pushes an event from a handler (a key standing in for a console button):
   handled in this call of eventhandler_process_events, after the events
   taken in, or in the next when pushed by a handler of a pushed event.
   False, dropping it, when EVENTHANDLER_PUSHED are waiting. */
bool eventhandler_event_push(const SDL_Event *event_ptr);
/* Routes the events taken in by now, then those their handlers pushed;
   unbound keys and buttons do nothing. Events that arrive meanwhile, and
   pushes made by handlers of pushed events, wait for the next call. */
void eventhandler_process_events(void);
/* A mouse button's press or release landing at `place` (toolbar.h): the
   panel, the help, then the pen (left paints, right erases, middle picks,
   wheel up doubles the radius and wheel down halves it; other buttons
   paint). Only off the panel is the button's own position read (the middle
   button's pick). */
void eventhandler_mouse_button(SDL_Event *event_ptr, int place);
/* Hands every event taken in from outside so far to `handle` instead of
   routing it, and forgets them: while a replay plays, the player's input
   only pauses and steps the replay. */
void eventhandler_outside_take(void (*handle)(SDL_Event *event_ptr));

/* For a saved state: which keys were last pressed with Ctrl, the events
   taken in and not yet handled, and those pushed for the next call, each
   event by its fields at fixed widths. Read back, a count beyond its
   buffer is a fault (in->fault);
   with `apply`, and nothing wrong, they are the handler's. The bindings
   are not in it: the host binds them alike for every game. */
constexpr size_t EVENTHANDLER_STATE_EVENT_MAX = 11; /* a motion's: checked by its writer */
/* the events waiting, those of them motions, the stride and the merged;
   then, after them, the events pushed */
using eventhandler_state_counts_t = serial_fields_t<uint16_t, uint16_t, uint16_t, uint16_t>;
using eventhandler_state_pushes_t = serial_fields_t<uint16_t>;
constexpr size_t EVENTHANDLER_STATE_BYTES =
    (EVENTHANDLER_KEYS + 7) / 8 + eventhandler_state_counts_t::bytes +
    EVENTHANDLER_PENDING * EVENTHANDLER_STATE_EVENT_MAX + eventhandler_state_pushes_t::bytes +
    EVENTHANDLER_PUSHED * EVENTHANDLER_STATE_EVENT_MAX;
void eventhandler_state_write(serial_writer_t *out);
void eventhandler_state_read(serial_reader_t *in, bool apply);

#endif
