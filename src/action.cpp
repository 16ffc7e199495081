/*
 * Routes input events to game callbacks. action_invoke hands the event to a record's callback, and
 * the callback decides whether to act. A plain action classifies the event with
 * event_trigger_state and runs its function only on the trigger state it was set up with. The quit
 * callback skips that test and just raises done_flag.
 */
#include "action.h"

#include <cassert>

void action_init(action_t *action_ptr, action_function_t function) {
  assert(function != 0);
  action_ptr->function = function;
}

/* A null action or callback is how unbound keys and buttons do nothing. */
void action_invoke(action_t *action_ptr, SDL_Event *event_ptr) {
  if (action_ptr != 0 && action_ptr->function != 0)
    action_ptr->function(action_ptr, event_ptr);
}

event_trigger_state_t event_trigger_state(const SDL_Event *event_ptr) {
  assert(event_ptr != 0);
  switch (event_ptr->type) {
  case SDL_KEYDOWN:
  case SDL_MOUSEBUTTONDOWN:
  case SDL_JOYBUTTONDOWN:
  case SDL_QUIT: /* the window's close request counts as a press */
    return EVENT_TRIGGER_STATE_PRESSED;
  case SDL_KEYUP:
  case SDL_MOUSEBUTTONUP:
  case SDL_JOYBUTTONUP:
    return EVENT_TRIGGER_STATE_RELEASED;
  default:
    return EVENT_TRIGGER_STATE_NONE;
  }
}

void action_plain_init(action_plain_t *action_ptr, void (*function)(void),
                       event_trigger_state_t trigger_state) {
  assert(function != 0);
  action_ptr->trigger_state = trigger_state;
  action_ptr->action.function = action_plain_function;
  action_ptr->function = function;
}

void action_plain_function(action_t *action_ptr, SDL_Event *event_ptr) {
  // The cast works because the action_t is the first field, so both share one address; only a
  // whole action_plain_t may carry this callback.
  action_plain_t *plain_ptr = (action_plain_t *)action_ptr;
  if (plain_ptr == 0 || plain_ptr->function == 0)
    return;
  /* event_trigger_state reports a null event */
  if (event_trigger_state(event_ptr) == plain_ptr->trigger_state)
    plain_ptr->function();
}

uint8_t done_flag = 0;
// Starts zeroed, so invoking it before a callback is stored does nothing.
action_t action_quit;

void action_quit_function(action_t *, SDL_Event *) {
  done_flag = 1;
}
