/*
 * Keeps pause and single-step requests as two flags, changed by press-triggered actions.
 */
#include "pause.h"

uint8_t pause_flag = 0;
uint8_t pause_step_flag = 0;
action_plain_t pause_action_toggle;
action_plain_t pause_action_step;

void pause_toggle(void) {
  pause_flag = !pause_flag;
  // Resuming drops a step not yet taken.
  pause_step_flag = 0;
}

void pause_step(void) {
  // Ignored while running; repeated presses before the flag is cleared count once.
  if (pause_flag)
    pause_step_flag = 1;
}

void pause_init(void) {
  pause_flag = 0;
  pause_step_flag = 0;
  action_plain_init(&pause_action_toggle, pause_toggle, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&pause_action_step, pause_step, EVENT_TRIGGER_STATE_PRESSED);
}
