/*
** headless — the game's host without a window: the game's own picture seen
** as the handheld's 320x240 screen (no room beside the box, so the toolbar
** is drawn over it while paused, without words), 5-6-5 colours, a clock
** that advances one frame's slot (1/60 s) a frame, and input handed in by
** whoever drives it. The tests, the benchmark, the fuzzer and --headless
** play the game through it; it calls no SDL.
*/
#ifndef TUMBLEGRIT_HEADLESS_H
#define TUMBLEGRIT_HEADLESS_H

#include <cstdio>

#include "game.h"

/* The picture, the view and the colours, then a game from `seed` (every
   module in its start state, whatever an earlier game left). */
void headless_start(unsigned int seed);
/* The host's clock now, in microseconds. */
int headless_clock(void);
/* One frame, counted from 1, as a host runs it: the frame, what it shows
   (the caption, the panel) and its requests taken, its time counted. */
void headless_frame(int frame);
/* Prints how the replay ended on `out` (game_replay_report_text) and
   returns the exit status: 0 on a match, 1 otherwise. */
int headless_replay_report(const game_replay_result_t *result, FILE *out);
/* Ends the recording after `frames` frames, saying on `err` when it could
   not be written; true when it was. */
bool headless_record_close(int frames, FILE *err);
/* --headless: plays the loaded replay as fast as it goes and prints how it
   ended on `out`; with `record_file`, records it again there. Returns the
   exit status: 0 on a match, 1 otherwise, 2 when the new recording cannot
   be made. */
int headless_replay_run(const char *record_file, FILE *out, FILE *err);

#endif
