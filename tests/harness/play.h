/*
** play — a headless game for the unit tests, the fuzzer, the soak, the
** allocation test and the benchmark, on the headless host: the real
** start-up, a reproducible restart, the frame as a host runs it, and SDL
** events built and handed to the game as a host hands them. Nothing here
** depends on GoogleTest or calls SDL.
*/
#ifndef TUMBLEGRIT_TESTS_PLAY_H
#define TUMBLEGRIT_TESTS_PLAY_H

#include <SDL.h>

/* The headless host's start-up of a game from `seed` (game_init): every
   module in its start state, the picture the game's own. Two starts with
   one seed give one game. */
void play_start(unsigned int seed);
/* One frame as the headless host runs it. */
void play_frame(int frame);

/* Forgets every event handed in and not yet routed. */
void play_events_discard(void);

/* Events as SDL delivers them: every byte not named is zero. */
SDL_Event play_event(int type);
SDL_Event play_key_event(int sym, bool down);
SDL_Event play_mouse_motion_event(int x, int y);
SDL_Event play_mouse_button_event(int button, bool down);
SDL_Event play_joybutton_event(int button, bool down, int which = 0);

/* Hands one event to the game, as a host hands in one that has just
   arrived (eventhandler_event_intake); false when it was not kept. */
bool play_push(const SDL_Event &event);
bool play_push_key(int sym, bool down);
bool play_push_mouse_motion(int x, int y);
/* A mouse button where the last motion left the pointer, as SDL gives it. */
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
