#include "desktop.h"

#include <SDL.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "caption.h"
#include "display.h"
#include "eventhandler.h"
#include "fpscounter.h"
#include "game.h"
#include "headless.h"
#include "keep.h"
#include "keys.h"
#include "labels.h"
#include "notice.h"
#include "options.h"
#include "pace.h"
#include "panel.h"
#include "particle-counter.h"
#include "pause.h"
#include "replay.h"
#include "sandbox.h"
#include "window.h"

bool desktop_statistics_flag = true;
static pace_t desktop_pace;

/* SDL's drivers that show a window or a screen, in the order SDL tries them.
   Without a display SDL would go on to its text-mode drivers (aalib, caca)
   and draw the box as characters into the terminal; those are used only
   when asked for by name. */
static const char *const DESKTOP_SCREEN_DRIVERS[] = {
    "x11", "dga", "nanox", "wscons", "fbcon", "directfb", "ps2gs", "ps3", "ggi", "vgl", "svgalib",
};

/* How long an X display that DISPLAY names gets to accept the game, and the
   pause between tries. SDL 1.2 opens the display once to probe it and
   closes it again before its real connection; a bare X server with no other
   client (xvfb-run's) resets at that close and refuses connections for a
   moment. */
constexpr Uint32 DESKTOP_DISPLAY_PATIENCE_MS = 3000;
constexpr Uint32 DESKTOP_DISPLAY_RETRY_MS = 20;

/* SDL's video with `driver` (null: whatever SDL_VIDEODRIVER says); true when
   it came up. A failed try is wound down again: sdl12-compat otherwise
   answers every later try with success and brings nothing up (so
   SDL_WasInit has the last word as well). */
static bool desktop_video_try(const char *driver) {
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
static uint64_t desktop_milliseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
}

/* The same, tried again until the display's patience runs out. */
static bool desktop_video_try_patiently(const char *driver) {
  const uint64_t start = desktop_milliseconds();
  while (!desktop_video_try(driver)) {
    if (desktop_milliseconds() - start >= DESKTOP_DISPLAY_PATIENCE_MS)
      return false;
    SDL_Delay(DESKTOP_DISPLAY_RETRY_MS);
  }
  return true;
}

/* The driver SDL_VIDEODRIVER names, or else the X display DISPLAY names, or
   else the first screen driver that works; false, said on standard error
   and SDL shut down, when there is none. */
static bool desktop_video_driver_init(void) {
  const char *asked = getenv("SDL_VIDEODRIVER");
  const char *display = getenv("DISPLAY");
  const bool x_display = display && *display;
  if (asked && *asked) {
    const bool x = strcmp(asked, "x11") == 0 && x_display;
    if (!(x ? desktop_video_try_patiently(nullptr) : desktop_video_try(nullptr)))
      fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
    return true; /* the video mode tells whether it was enough */
  }
  if (x_display) {
    if (desktop_video_try_patiently("x11"))
      return true;
    fprintf(stderr, "tumblegrit: no display: cannot open the X display \"%s\"\n", display);
    SDL_Quit();
    return false;
  }
  for (const char *driver : DESKTOP_SCREEN_DRIVERS)
    if (desktop_video_try(driver))
      return true;
  fprintf(stderr, "tumblegrit: no display: set DISPLAY, or choose a driver with SDL_VIDEODRIVER\n");
  SDL_Quit();
  return false;
}

static bool desktop_video_init(void) {
  /* Without SDL's parachute, SIGQUIT and the crash signals end the game at
     once, where SDL's handler would shut SDL down inside the signal and
     could hang; SIGINT and SIGTERM still arrive as a close request. */
  if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) {
    fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
    SDL_Quit();
    return true; /* the video mode tells whether it was enough */
  }
  if (!desktop_video_driver_init())
    return false;
  SDL_InitSubSystem(SDL_INIT_JOYSTICK); /* a failure means no joystick */
  return true;
}

int desktop_clock(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int)(uint32_t)((uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_nsec / 1000u);
}

/* Standard streams that the program was started without are opened on
   /dev/null first: otherwise the next file SDL opens (its X connection)
   takes descriptor 1, and the statistics lines go into it. */
static void desktop_streams_open(void) {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

/* ---- events ---- */

/* SDL's event filter: it runs as SDL's pump takes each event in, before
   queueing it (and never on SDL_PushEvent's), and hands it to the game;
   what the game keeps never enters SDL's queue, whose 127 places would drop
   what comes beyond. SDL 1.2's key values are keys.h's own. */
static int desktop_event_filter(const SDL_Event *event_ptr) {
  return !eventhandler_event_intake(event_ptr);
}

/* Has SDL take in what it has received so far (the filter hands it to the
   game), then hands on what SDL's queue holds (what came while the game's
   intake was full), as long as the game takes it. */
static void desktop_events_gather(void) {
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 1 &&
         eventhandler_event_intake(&event))
    SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS);
}

/* The host's own slots and keys: a resized window laid out again, F11. */
static action_t desktop_action_resize;
static action_t desktop_action_fullscreen;

static void desktop_action_resize_function(action_t *, SDL_Event *event_ptr) {
  window_resize(event_ptr->resize.w, event_ptr->resize.h);
}

static void desktop_action_fullscreen_function(action_t *, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) == EVENT_TRIGGER_STATE_PRESSED)
    window_fullscreen_toggle();
}

void desktop_bind(void) {
  action_init(&desktop_action_resize, desktop_action_resize_function);
  action_init(&desktop_action_fullscreen, desktop_action_fullscreen_function);
  eventhandler_resize_map(&desktop_action_resize);
  eventhandler_key_map(KEY_F11, &desktop_action_fullscreen);
}

/* A game as `start` says, with the host's bindings beside the game's. */
static void desktop_game_start(const game_start_t &start) {
  game_start(start, desktop_clock());
  desktop_bind();
  pace_init(&desktop_pace, options.fps, desktop_clock());
}

/* The game's log: news as it is, a failure after the program's name. */
static void desktop_log(notice_level_t level, const char *line) {
  if (level == NOTICE_NEWS) {
    printf("%s\n", line);
    fflush(stdout);
  } else {
    fprintf(stderr, "tumblegrit: %s\n", line);
  }
}

void desktop_places_set(void) {
  notice_log_set(desktop_log);
#if defined(TUMBLEGRIT_HANDHELD)
  /* the console's players find their box beside the game, as its menu
     lists it; where the binary cannot be found, the working folder */
  char folder[KEEP_PATH_SIZE] = ".";
  char exe[KEEP_PATH_SIZE];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    if (char *slash = strrchr(exe, '/')) {
      *slash = '\0';
      snprintf(folder, sizeof folder, "%s", exe[0] ? exe : "/");
    }
  }
  keep_place_set(KEEP_FOLDER_BESIDE_BINARY, folder);
#else
  keep_place_set(KEEP_FOLDER_DATA_HOME, nullptr);
#endif
}

bool desktop_init(const game_start_t &start) {
  desktop_streams_open();
  /* a reader that goes away must not kill the game: the statistics stop */
  signal(SIGPIPE, SIG_IGN);
  /* stdout gets static storage before any output; left alone, the C library
     would allocate its buffer at the first statistics line, mid-run */
  static char stdout_buffer[BUFSIZ];
  setvbuf(stdout, stdout_buffer, _IOLBF, sizeof stdout_buffer);
  if (!desktop_video_init())
    return false;
  int scale = options.scale;
  if (!scale) {
    /* the desktop's size as SDL knows it before a mode is set */
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    scale =
        info && info->current_w > 0 ? window_scale_default(info->current_w, info->current_h) : 1;
  }
  if (window_open(scale, options.fullscreen_flag) == nullptr) {
    fprintf(stderr, "Unable to set video mode: %s\n", SDL_GetError());
    /* with no surface there is nothing to draw into */
    SDL_Quit();
    return false;
  }
  SDL_WM_SetCaption("Tumblegrit", NULL);
  SDL_JoystickOpen(0); /* the console's buttons; absent on a desktop */
  color_map_set(window_color);
  labels_render();
  desktop_statistics_flag = !options.quiet_flag;
  desktop_game_start(start);
  /* the caption of the game's start, before its first frame */
  if (const char *caption = caption_update())
    SDL_WM_SetCaption(caption, NULL);
  /* events from now on go to the game as SDL receives them; setting a
     filter discards SDL's queue, so what waits there goes first */
  desktop_events_gather();
  SDL_SetEventFilter(desktop_event_filter);
  return true;
}

/* Shows what the frame drew and does what it asked. */
static void desktop_answer_show(const game_answer_t &answer) {
  if (answer.caption)
    SDL_WM_SetCaption(answer.caption, NULL);
  if (answer.pointer_warp)
    SDL_WarpMouse((Uint16)display_window_x(answer.pointer_x),
                  (Uint16)display_window_y(answer.pointer_y));
  if (answer.panel_changed) {
    const display_picture_t panel = panel_picture();
    window_panel_show(&panel);
  }
  window_present();
  /* statistics that cannot be shown (a reader gone, a full disk) end, not
     the game */
  if (answer.statistics_due && desktop_statistics_flag) {
    printf("FPS: %i\n", fps_counter_framerate_get());
    printf("Particle count: %i\n", sandbox_particles_count());
    /* On a pipe stdout is block-buffered, and the exec of the hand-over
       would discard what it still holds. */
    desktop_statistics_flag = fflush(stdout) == 0 && !ferror(stdout);
  }
}

/* Waits `microseconds` in slices, taking events in after each, so that
   events are moved out of SDL's small queue in time. */
static void desktop_wait(int microseconds) {
  const int slice = 4000;
  while (microseconds > 0) {
    const int step = microseconds < slice ? microseconds : slice;
    SDL_Delay((Uint32)((step + 999) / 1000));
    microseconds -= step;
    desktop_events_gather();
  }
}

game_answer_t desktop_frame(int frame) {
  desktop_events_gather();
  const game_answer_t answer = game_step(frame, desktop_clock());
  desktop_answer_show(answer);
  return answer;
}

int desktop_loop(void) {
  int frames = 0;
  /* a close request may come before the first frame */
  while (!done_flag && !desktop_frame(++frames).done)
    desktop_wait(pace_wait(&desktop_pace, desktop_clock()));
  return frames;
}

int desktop_replay_run(const char *record_file, FILE *out, FILE *err) {
  if (!options.fps_flag)
    options.fps = replay_fps();
  if (!desktop_init({true, replay_seed(), true, true}))
    return EXIT_FAILURE;
  char message[REPLAY_MESSAGE_SIZE];
  if (record_file && !game_record_replay_open(record_file, message, sizeof message)) {
    fprintf(err, "tumblegrit: cannot record: %s\n", message);
    SDL_Quit();
    return 2;
  }
  game_replay_start();
  desktop_bind();
  pace_init(&desktop_pace, options.fps, desktop_clock());
  for (;;) {
    desktop_events_gather();
    const game_answer_t answer = game_step(0, desktop_clock());
    if (answer.ran < 0)
      break;
    desktop_answer_show(answer);
    desktop_wait(pace_wait(&desktop_pace, desktop_clock()));
  }
  if (record_file)
    headless_record_close(game_replay_result.frames, err);
  SDL_Quit();
  return headless_replay_report(&game_replay_result, out);
}

static const char MENU_DIRECTORY[] = "/usr/gp2x";
static const char MENU_PROGRAM[] = "/usr/gp2x/gp2xmenu";

void desktop_quit(void) {
  SDL_Quit();
}

void desktop_cleanup(void) {
  SDL_Quit();
  signal(SIGPIPE, SIG_DFL); /* the menu program must not inherit the game's choice */
  if (chdir(MENU_DIRECTORY) != 0) {
    /* no menu directory: the exec below fails as well and the caller goes on */
  }
  execl(MENU_PROGRAM, MENU_PROGRAM, (char *)NULL);
}
