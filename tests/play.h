/*
** A headless game for the fuzzer, the soak and the allocation test: the real
** start-up, a reproducible restart, and events pushed onto SDL's real queue.
** Nothing here depends on GoogleTest.
*/
#ifndef TUMBLEGRIT_TESTS_PLAY_H
#define TUMBLEGRIT_TESTS_PLAY_H

#include <SDL.h>

/* The first time: the game's own init() on SDL's dummy video driver (unless
   SDL_VIDEODRIVER names another). Then play_restart(seed). */
void play_start(unsigned int seed);

/* Puts every module back to its start-up state, in init()'s order from the
   seeding on, with this seed in place of the clock, after emptying the
   border ring and clearing the quit flag as a fresh process has them; then
   empties SDL's queue and puts SDL's own pointer position back at (0, 0),
   where the pen starts. Two restarts with one seed give one game. */
void play_restart(unsigned int seed);

/* Empties SDL's queue without dispatching anything. */
void play_events_discard(void);

/* Pushes one event onto SDL's queue; false when SDL drops it (queue full). */
bool play_push(const SDL_Event &event);
bool play_push_key(int sym, bool down);
bool play_push_mouse_motion(int x, int y);
bool play_push_mouse_button(int button, bool down);
bool play_push_joybutton(int button, bool down);
bool play_push_quit(void);

/* Presses and releases a key. */
bool play_push_key_tap(int sym);

/* Bytes the heap holds for the program now (AddressSanitizer's count in a
   sanitizer build, malloc's own otherwise). */
long long play_heap_in_use(void);

/* A "Vm..." line of /proc/self/status in KiB (e.g. "VmRSS", "VmHWM"), or -1. */
long long play_status_kib(const char *field);

#endif
