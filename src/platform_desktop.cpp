/*
** platform_desktop — SDL 1.2 on a desktop or on the handheld: SDL's own
** drivers, the window from the display module, events taken in as SDL's
** pump receives them (through SDL's event filter), a loop that sleeps out
** each frame's slot, statistics on standard output, and the hand-over to the
** console's menu program at exit.
*/
#include "platform.h"

#include <SDL.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "display.h"

/* SDL's drivers that show a window or a screen, in the order SDL tries them.
   Without a display SDL would go on to its text-mode drivers (aalib, caca)
   and draw the box as characters into the terminal; those are used only
   when asked for by name. */
static const char *const PLATFORM_SCREEN_DRIVERS[] = {
    "x11", "dga", "nanox", "wscons", "fbcon", "directfb", "ps2gs", "ps3", "ggi", "vgl", "svgalib",
};

/* How long an X display that DISPLAY names gets to accept the game, and the
   pause between tries. SDL 1.2 opens the display once to probe it and
   closes it again before its real connection; a bare X server with no other
   client (xvfb-run's) resets at that close and refuses connections for a
   moment. */
constexpr Uint32 PLATFORM_DISPLAY_PATIENCE_MS = 3000;
constexpr Uint32 PLATFORM_DISPLAY_RETRY_MS = 20;

/* SDL's video with `driver` (null: whatever SDL_VIDEODRIVER says); true when
   it came up. A failed try is wound down again: sdl12-compat otherwise
   answers every later try with success and brings nothing up (so
   SDL_WasInit has the last word as well). */
static bool platform_video_try(const char *driver) {
  if (driver)
    setenv("SDL_VIDEODRIVER", driver, 1);
  const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_WasInit(SDL_INIT_VIDEO) != 0;
  if (!up)
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (driver)
    unsetenv("SDL_VIDEODRIVER");
  return up;
}

/* Milliseconds of a monotonic clock. Not SDL's: sdl12-compat starts its
   ticks afresh whenever the last subsystem is shut down, as a failed try
   does. */
static uint64_t platform_milliseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
}

/* The same, tried again until the display's patience runs out. */
static bool platform_video_try_patiently(const char *driver) {
  const uint64_t start = platform_milliseconds();
  while (!platform_video_try(driver)) {
    if (platform_milliseconds() - start >= PLATFORM_DISPLAY_PATIENCE_MS)
      return false;
    SDL_Delay(PLATFORM_DISPLAY_RETRY_MS);
  }
  return true;
}

/* The driver SDL_VIDEODRIVER names, or else the X display DISPLAY names, or
   else the first screen driver that works; ends the program when there is
   none. */
static void platform_video_driver_init(void) {
  const char *asked = getenv("SDL_VIDEODRIVER");
  const char *display = getenv("DISPLAY");
  const bool x_display = display && *display;
  if (asked && *asked) {
    const bool x = strcmp(asked, "x11") == 0 && x_display;
    if (!(x ? platform_video_try_patiently(nullptr) : platform_video_try(nullptr)))
      fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
    return;
  }
  if (x_display) {
    if (platform_video_try_patiently("x11"))
      return;
    fprintf(stderr, "No display: cannot open the X display \"%s\"\n", display);
    SDL_Quit();
    exit(EXIT_FAILURE);
  }
  for (const char *driver : PLATFORM_SCREEN_DRIVERS)
    if (platform_video_try(driver))
      return;
  fprintf(stderr, "No display: set DISPLAY, or choose a driver with SDL_VIDEODRIVER\n");
  SDL_Quit();
  exit(EXIT_FAILURE);
}

void platform_video_init(void) {
  /* Without SDL's parachute, SIGQUIT and the crash signals end the game at
     once, where SDL's handler would shut SDL down inside the signal and
     could hang; SIGINT and SIGTERM still arrive as a close request. */
  if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) {
    fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
    SDL_Quit();
    return;
  }
  platform_video_driver_init();
  SDL_InitSubSystem(SDL_INIT_JOYSTICK); /* a failure means no joystick */
}

int platform_scale_default(void) {
  /* the desktop's size as SDL knows it before a mode is set */
  const SDL_VideoInfo *info = SDL_GetVideoInfo();
  return info && info->current_w > 0 ? display_scale_default(info->current_w, info->current_h) : 1;
}

SDL_Surface *platform_window_open(int scale, uint8_t fullscreen_flag) {
  return display_window_open(scale, fullscreen_flag);
}

void platform_present(void) {
  display_present();
}

void platform_events_pump(void) {
  SDL_PumpEvents();
}

int platform_events_take(SDL_Event *to, int room) {
  /* SDL 1.2's key values are keys.h's own */
  const int taken = room > 0 ? SDL_PeepEvents(to, room, SDL_GETEVENT, SDL_ALLEVENTS) : 0;
  return taken > 0 ? taken : 0; /* none when SDL's queue is not running */
}

/* What platform_events_intake_set was given. */
static bool (*platform_intake)(const SDL_Event *event_ptr) = nullptr;

/* SDL's event filter: it runs as SDL's pump takes each event in, before
   queueing it (and never on SDL_PushEvent's). */
static int platform_event_filter(const SDL_Event *event_ptr) {
  return !(platform_intake && platform_intake(event_ptr));
}

void platform_events_intake_set(bool (*intake)(const SDL_Event *event_ptr)) {
  /* setting a filter discards SDL's queue: what waits there goes first */
  SDL_Event event;
  while (intake && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) == 1)
    if (!intake(&event))
      break;
  platform_intake = intake;
  SDL_SetEventFilter(intake ? platform_event_filter : nullptr);
}

bool platform_statistics_show(int fps, int particles) {
  printf("FPS: %i\n", fps);
  printf("Particle count: %i\n", particles);
  /* On a pipe stdout is block-buffered, and the exec of the hand-over would
     discard what it still holds. */
  return fflush(stdout) == 0 && !ferror(stdout);
}

bool platform_quit_bound(void) {
  return true;
}

static const char MENU_DIRECTORY[] = "/usr/gp2x";
static const char MENU_PROGRAM[] = "/usr/gp2x/gp2xmenu";

void platform_menu_hand_over(void) {
  signal(SIGPIPE, SIG_DFL); /* the menu program must not inherit the game's choice */
  if (chdir(MENU_DIRECTORY) != 0) {
    /* no menu directory: the exec below fails as well and the caller goes on */
  }
  execl(MENU_PROGRAM, MENU_PROGRAM, (char *)NULL);
}

/* Waits `microseconds` in slices, calling `between` after each, so that
   events are moved out of SDL's small queue in time. */
static void platform_wait(int microseconds, void (*between)(void)) {
  const int slice = 4000;
  while (microseconds > 0) {
    const int step = microseconds < slice ? microseconds : slice;
    SDL_Delay((Uint32)((step + 999) / 1000));
    microseconds -= step;
    between();
  }
}

void platform_run(int (*frame)(void), void (*between)(void)) {
  for (;;) {
    const int wait = frame();
    if (wait < 0)
      return;
    platform_wait(wait, between);
  }
}
