/*
 * Runs a game on the headless host and feeds it hand-built SDL events. The event builders fill in
 * a zeroed event, and every push goes through play_push, which remembers the latest motion so that
 * a later mouse button can carry its position. play_start resets that position with the game, so
 * call it before pushing events. The remaining functions read memory figures from the allocator
 * and the kernel.
 */
#include "play.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "eventhandler.h"
#include "headless.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro, clang through __has_feature. That test is nested
// because a compiler without __has_feature could not parse the call.
#define PLAY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAY_ASAN 1
#endif
#endif
#ifdef PLAY_ASAN
/* declared here: GCC ships no header for AddressSanitizer's allocator */
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

/* Where the last motion handed in left the pointer: a button arrives
   there, as SDL's do. */
static int play_pointer_x = 0, play_pointer_y = 0;

void play_start(unsigned int seed) {
  headless_start(seed);
  // A position left from an earlier game would shift the first click and make two runs from one
  // seed differ.
  play_pointer_x = play_pointer_y = 0;
}

void play_frame(int frame) {
  headless_frame(frame);
}

void play_events_discard(void) {
  // The callback ignores what it is given, so taking the events drops them.
  eventhandler_outside_take([](SDL_Event *) {});
}

SDL_Event play_event(int type) {
  SDL_Event event;
  memset(&event, 0, sizeof event);
  event.type = (Uint8)type;
  return event;
}

SDL_Event play_key_event(int sym, bool down) {
  SDL_Event e = play_event(down ? SDL_KEYDOWN : SDL_KEYUP);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = (SDLKey)sym;
  return e;
}

SDL_Event play_mouse_motion_event(int x, int y) {
  SDL_Event e = play_event(SDL_MOUSEMOTION);
  // SDL's field is unsigned 16-bit: -1 arrives as 65535.
  e.motion.x = (Uint16)x;
  e.motion.y = (Uint16)y;
  return e;
}

// Leaves the position at (0, 0); play_push_mouse_button fills it in.
SDL_Event play_mouse_button_event(int button, bool down) {
  SDL_Event e = play_event(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
  e.button.button = (Uint8)button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event play_joybutton_event(int button, bool down, int which) {
  SDL_Event e = play_event(down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP);
  e.jbutton.which = (Uint8)which;
  e.jbutton.button = (Uint8)button;
  e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

bool play_push(const SDL_Event &event) {
  // Recorded before the intake, so the pointer moves even when the event is not kept.
  if (event.type == SDL_MOUSEMOTION) {
    play_pointer_x = event.motion.x;
    play_pointer_y = event.motion.y;
  }
  return eventhandler_event_intake(&event);
}

bool play_push_key(int sym, bool down) {
  return play_push(play_key_event(sym, down));
}

bool play_push_mouse_motion(int x, int y) {
  return play_push(play_mouse_motion_event(x, y));
}

bool play_push_mouse_button(int button, bool down) {
  SDL_Event e = play_mouse_button_event(button, down);
  e.button.x = (Uint16)play_pointer_x;
  e.button.y = (Uint16)play_pointer_y;
  return play_push(e);
}

bool play_push_joybutton(int button, bool down) {
  return play_push(play_joybutton_event(button, down));
}

bool play_push_quit(void) {
  return play_push(play_event(SDL_QUIT));
}

bool play_push_key_tap(int sym) {
  // Two separate calls rather than one && expression, so the release is sent even if the press was
  // refused.
  const bool down = play_push_key(sym, true);
  const bool up = play_push_key(sym, false);
  return down && up;
}

long long play_heap_in_use(void) {
#ifdef PLAY_ASAN
  return (long long)__sanitizer_get_current_allocated_bytes();
#elif __GLIBC__ == 2 && __GLIBC_MINOR__ < 33
  /* the libretro cores' builds, against glibc 2.31: the older figures */
  const struct mallinfo info = mallinfo();
  // hblkhd adds the blocks malloc maps directly, which uordblks leaves out. The cast makes the
  // addition 64-bit.
  return (long long)info.uordblks + info.hblkhd;
#else
  const struct mallinfo2 info = mallinfo2();
  return (long long)(info.uordblks + info.hblkhd);
#endif
}

long long play_status_kib(const char *field) {
  FILE *status = fopen("/proc/self/status", "r");
  if (!status)
    return -1;
  char line[256];
  long long kib = -1;
  const size_t length = strlen(field);
  // The colon test demands the whole name, so "VmR" does not match "VmRSS:". After a match
  // line[length] is at worst the terminator.
  while (fgets(line, sizeof line, status))
    if (strncmp(line, field, length) == 0 && line[length] == ':') {
      kib = atoll(line + length + 1);
      break;
    }
  fclose(status);
  return kib;
}
