/*
** pause — the box held still: while paused no emitter pours and no update
** pass runs, but painting goes on; a step runs one frame's pouring and pass.
**
** Invariant: pause_step_flag is set only while paused, and the frame that
** takes it clears it.
*/
#ifndef TUMBLEGRIT_PAUSE_H
#define TUMBLEGRIT_PAUSE_H

#include <cstdint>

#include "action.h"

extern uint8_t pause_flag;
/* One frame's pouring and update pass asked for while paused. */
extern uint8_t pause_step_flag;

/* Pauses or resumes (p, the stick press), on a press. */
extern action_plain_t pause_action_toggle;
constexpr action_t *pause_action_toggle_ptr = &pause_action_toggle.action;
/* While paused, runs the next frame's pouring and update pass (n), on a press. */
extern action_plain_t pause_action_step;
constexpr action_t *pause_action_step_ptr = &pause_action_step.action;

void pause_toggle(void);
void pause_step(void);
/* Running, no step asked for; the two actions set up. */
void pause_init(void);

#endif
