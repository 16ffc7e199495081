/*
** main — start-up, the frame loop, the quit action and the hand-over to the
** console's menu program at exit.
**
** Invariant: a frame that has begun runs to its end; done_flag, once set by
** the quit action, ends the loop before the next frame.
*/
#ifndef TUMBLEGRIT_MAIN_H
#define TUMBLEGRIT_MAIN_H

#include <cstdint>

#include "action.h"

constexpr int MAIN_STATISTICS_PERIOD = 50; /* frames between statistics lines */

extern uint8_t done_flag;
extern action_t action_quit;
/* Statistics lines are printed while set; a failed write clears it. */
extern uint8_t main_statistics_flag;

/* Sets done_flag, whatever the event. */
void action_quit_function(action_t *action_ptr, SDL_Event *event_ptr);

/* Brings up SDL and every module in order: closed standard streams opened
   on /dev/null first, SIGPIPE ignored, no SDL crash handler. Ends the
   process with a failure status when there is no display (a text-mode
   driver is used only when SDL_VIDEODRIVER names it) or no video mode. */
void init(void);
/* A monotonic clock in microseconds, wrapping around in 32 bits. */
int main_clock_microseconds(void);
/* Start-up from the seeding on, every module in its order, over the video
   surface already in `screen`: every module in its start state, whatever an
   earlier game left, so headless runs start the game through here. */
void init_modules(unsigned int seed);
/* The part of a frame that needs no input: the emitters in order, one
   update pass and the drawing. The benchmark runs frames of exactly this. */
void main_frame_simulate(void);
/* One frame; frame counts from 1. */
void main_frame(int frame);
/* Runs frames until the quit flag is set; returns the number of frames run. */
int main_loop(void);
/* Shuts SDL down and execs the menu program; returns only if that fails. */
void cleanup(void);
/* The default bindings: console buttons 8..17, the stick and the keyboard. */
void controls_map(void);

#endif
