/*
** action — callback records that input events invoke.
**
** An action's first field is its callback; a larger record begins with an
** action_t and its callback reads the larger record through the pointer it
** receives. Events are classified as pressed, released or neither, and each
** action decides for itself by that state whether to act.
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

void action_init(action_t *action_ptr, action_function_t function);
void action_invoke(action_t *action_ptr, SDL_Event *event_ptr);
event_trigger_state_t event_trigger_state(const SDL_Event *event_ptr);
void action_plain_init(action_plain_t *action_ptr, void (*function)(void),
                       event_trigger_state_t trigger_state);
void action_plain_function(action_t *action_ptr, SDL_Event *event_ptr);

#endif
