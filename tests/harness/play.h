/*
** play — a headless game for the unit tests, the fuzzer, the soak, the
** allocation test and the benchmark: the one video set-up, the real start-up,
** a reproducible restart, and SDL events built and pushed onto SDL's real
** queue. Nothing here depends on GoogleTest.
*/
#ifndef TUMBLEGRIT_TESTS_PLAY_H
#define TUMBLEGRIT_TESTS_PLAY_H

#include <SDL.h>

/* SDL's video on the dummy driver (unless SDL_VIDEODRIVER names another)
   with a 320x240 16-bit software surface, handed to the renderer. Sets the
   mode once per process; later calls hand the same surface over again.
   False when SDL fails (SDL_GetError says why). */
bool play_video_init(void);

/* The first time: the game's own init() on SDL's dummy video driver (unless
   SDL_VIDEODRIVER names another). Then play_restart(seed). */
void play_start(unsigned int seed);

/* The game's own start-up from the seeding on (init_modules), with this
   seed in place of the clock; then empties SDL's queue and puts SDL's own
   pointer position back at (0, 0), where the pen starts. Two restarts with
   one seed give one game. */
void play_restart(unsigned int seed);

/* Empties SDL's queue without dispatching anything. */
void play_events_discard(void);

/* Events as SDL delivers them: every byte not named is zero. */
SDL_Event play_event(int type);
SDL_Event play_key_event(int sym, bool down);
SDL_Event play_mouse_motion_event(int x, int y);
SDL_Event play_mouse_button_event(int button, bool down);
SDL_Event play_joybutton_event(int button, bool down, int which = 0);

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
