/*
** desktop — the game's host on a desktop or the handheld, on SDL 1.2: SDL's
** own drivers, the window (window.h) with the panel's words in the desktop's
** font (labels.h), every event SDL takes in handed to the game as it
** arrives (through SDL's event filter), frames paced by sleeping out each
** frame's slot, the caption, statistics on standard output, the pointer
** put where the stick left the pen, and the hand-over to the console's menu
** program at exit.
*/
#ifndef TUMBLEGRIT_DESKTOP_H
#define TUMBLEGRIT_DESKTOP_H

#include <cstdio>

#include "game.h"

/* Statistics lines are printed while set (--quiet clears it); a failed
   write clears it too, and the game plays on. */
extern bool desktop_statistics_flag;

/* The host's choices, made before anything is read or kept: where boxes
   and stamps are kept (the data folder on every processor; beside the
   binary, one slot each, in the handheld's build), and the game's log on
   standard output (news) and standard error (failures). */
void desktop_places_set(void);
/* Brings up SDL and the game as `options` asks: closed standard streams
   opened on /dev/null first, SIGPIPE ignored, no SDL crash handler, the
   window at its scale, the game started as `start` says. False, said on
   standard error and SDL shut down, when there is no display (a text-mode
   driver is used only when SDL_VIDEODRIVER names it) or no video mode. */
bool desktop_init(const game_start_t &start);
/* A game from `seed`, as the tests start one. */
inline bool desktop_init(unsigned int seed) {
  return desktop_init({true, seed, true, true});
}
/* The host's own slot and key beside a game's bindings: a resized window
   laid out again, F11 full screen or back. */
void desktop_bind(void);
/* A monotonic clock in microseconds, wrapping around in 32 bits. */
int desktop_clock(void);
/* One frame, counted from 1: the events taken in, the game's frame, the
   caption, the pointer, the panel and the picture shown, the statistics
   when due. */
game_answer_t desktop_frame(int frame);
/* Runs frames until the quit flag is set, each followed by its pacing
   wait, taking events in during the waits; returns the number of frames
   run. */
int desktop_loop(void);
/* Plays the loaded replay in the window at its recorded pace (or --fps),
   where p pauses and n steps it and other input is ignored; closing the
   window stops it. With `record_file`, records it again there as it plays.
   Returns the exit status of the report (0 match, 1 not; 2 when the new
   recording cannot be made; EXIT_FAILURE with no display). */
int desktop_replay_run(const char *record_file, FILE *out, FILE *err);
/* Shuts SDL down, without the hand-over: the game ends on a failure. */
void desktop_quit(void);
/* Shuts SDL down and hands over to the console's menu program
   ("/usr/gp2x/gp2xmenu", started in "/usr/gp2x", with SIGPIPE as the game
   found it); returns only when that fails, where there is no such program
   (a desktop). */
void desktop_cleanup(void);

#endif
