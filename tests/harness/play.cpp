#include "play.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "fpscounter.h"
#include "main.h"
#include "pen.h"
#include "probability.h"
#include "sandbox.h"

#if defined(__SANITIZE_ADDRESS__)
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

bool play_video_init(void) {
  static bool opened = false;
  if (!opened) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0 || !display_window_open(1, 0))
      return false;
    opened = true;
    return true;
  }
  /* a test may have pointed the renderer elsewhere: hand the window back */
  sandbox_display_init(display_window, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  return true;
}

void play_start(unsigned int seed) {
  static bool started = false;
  if (!started) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    init();
    started = true;
  }
  play_restart(seed);
}

void play_events_discard(void) {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
  }
}

/* SDL, the video mode, the caption and the joystick stay as the first
   start-up left them. */
void play_restart(unsigned int seed) {
  init_modules(seed);
  /* SDL reports a warp only when the pointer really moves, so its idea of
     where the pointer is must start where the pen does. */
  SDL_WarpMouse(0, 0);
  play_events_discard();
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
  e.motion.x = (Uint16)x;
  e.motion.y = (Uint16)y;
  return e;
}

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
  SDL_Event copy = event;
  return SDL_PushEvent(&copy) == 0;
}

bool play_push_key(int sym, bool down) {
  return play_push(play_key_event(sym, down));
}

bool play_push_mouse_motion(int x, int y) {
  return play_push(play_mouse_motion_event(x, y));
}

bool play_push_mouse_button(int button, bool down) {
  return play_push(play_mouse_button_event(button, down));
}

bool play_push_joybutton(int button, bool down) {
  return play_push(play_joybutton_event(button, down));
}

bool play_push_quit(void) {
  return play_push(play_event(SDL_QUIT));
}

bool play_push_key_tap(int sym) {
  const bool down = play_push_key(sym, true);
  const bool up = play_push_key(sym, false);
  return down && up;
}

long long play_heap_in_use(void) {
#ifdef PLAY_ASAN
  return (long long)__sanitizer_get_current_allocated_bytes();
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
  while (fgets(line, sizeof line, status))
    if (strncmp(line, field, length) == 0 && line[length] == ':') {
      kib = atoll(line + length + 1);
      break;
    }
  fclose(status);
  return kib;
}
