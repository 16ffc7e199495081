/*
** action — callback records that input events invoke.
**
** An action's first field is its callback; a larger record begins with an
** action_t and its callback reads the larger record through the pointer it
** receives. Events are classified as pressed, released or neither, and each
** action decides for itself by that state whether to act.
**
** Invariant: action records live for the whole run; whoever binds them holds
** pointers and owns nothing. A null action or callback is a valid "unbound".
**
** SDL_Event is the game's event record, as SDL 1.2 lays it out (only its
** type is taken from SDL: nothing here or above calls SDL); every host hands
** the game its input as such events.
*/
#ifndef TUMBLEGRIT_ACTION_H
#define TUMBLEGRIT_ACTION_H

#include <SDL.h>
#include <cstdint>

enum event_trigger_state_t : int32_t {
  EVENT_TRIGGER_STATE_PRESSED = 0,
  EVENT_TRIGGER_STATE_RELEASED = 1,
  EVENT_TRIGGER_STATE_NONE = 2,
};

struct action_t;
typedef void (*action_function_t)(action_t *action_ptr, SDL_Event *event_ptr);

struct action_t {
  action_function_t function;
};

/* Adapts a function of no arguments into an action firing on one trigger state. */
struct action_plain_t {
  action_t action;
  void (*function)(void);
  event_trigger_state_t trigger_state;
};

/* Stores the callback; asserts "function != 0". */
void action_init(action_t *action_ptr, action_function_t function);
/* Runs the action's callback with the event; a null action or callback does
   nothing. */
void action_invoke(action_t *action_ptr, SDL_Event *event_ptr);
/* Pressed for key, mouse and joystick button downs and the close request,
   released for their ups, none for anything else; asserts "event_ptr != 0". */
event_trigger_state_t event_trigger_state(const SDL_Event *event_ptr);
/* A plain action calling `function` on `trigger_state`; asserts
   "function != 0". */
void action_plain_init(action_plain_t *action_ptr, void (*function)(void),
                       event_trigger_state_t trigger_state);
/* The callback of every plain action: calls its function when the event's
   trigger state matches. A null action or function does nothing; a null
   event asserts "event_ptr != 0". */
void action_plain_function(action_t *action_ptr, SDL_Event *event_ptr);

/* The quit action: sets done_flag whatever the event, press, release or the
   window's close request; the game ends before its next frame. done_flag is
   cleared only when a game starts afresh. */
extern uint8_t done_flag;
extern action_t action_quit;
void action_quit_function(action_t *action_ptr, SDL_Event *event_ptr);

#endif
