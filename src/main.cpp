#include "main.h"

#include <SDL.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "fpscounter.h"
#include "gp2xkeyboard.h"
#include "gp2xstick.h"
#include "particle-counter.h"
#include "pen.h"
#include "sandbox.h"

uint8_t done_flag = 0;
action_t action_quit;
uint8_t main_statistics_flag = 1;

static const char MENU_DIRECTORY[] = "/usr/gp2x";
static const char MENU_PROGRAM[] = "/usr/gp2x/gp2xmenu";

/* Quits on every event, press and release alike. */
void action_quit_function(action_t *, SDL_Event *) {
  done_flag = 1;
}

/* Standard streams that the program was started without are opened on
   /dev/null first: otherwise the next file SDL opens (its X connection)
   takes descriptor 1, and the statistics lines go into it. */
static void main_streams_open(void) {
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

/* SDL's drivers that show a window or a screen, in the order SDL tries them.
   Without a display SDL would go on to its text-mode drivers (aalib, caca)
   and draw the box as characters into the terminal; those are used only
   when asked for by name. */
static const char *const MAIN_SCREEN_DRIVERS[] = {
    "x11", "dga", "nanox", "wscons", "fbcon", "directfb", "ps2gs", "ps3", "ggi", "vgl", "svgalib",
};

/* Brings up SDL's video: the driver SDL_VIDEODRIVER names, or else the
   first screen driver that works. Ends the program when there is none. */
static void main_video_init(void) {
  const char *asked = getenv("SDL_VIDEODRIVER");
  if (asked && *asked) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
      fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
    return;
  }
  for (const char *driver : MAIN_SCREEN_DRIVERS) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    const int failed = SDL_InitSubSystem(SDL_INIT_VIDEO) < 0;
    unsetenv("SDL_VIDEODRIVER");
    if (!failed)
      return;
  }
  fprintf(stderr, "No display: set DISPLAY, or choose a driver with SDL_VIDEODRIVER\n");
  SDL_Quit();
  exit(EXIT_FAILURE);
}

void init(void) {
  main_streams_open();
  /* a reader that goes away must not kill the game: the statistics stop */
  signal(SIGPIPE, SIG_IGN);
  /* stdout gets static storage before any output; left alone, the C library
     would allocate its buffer at the first statistics line, mid-run */
  static char stdout_buffer[BUFSIZ];
  setvbuf(stdout, stdout_buffer, _IOLBF, sizeof stdout_buffer);
  /* Without SDL's parachute, SIGQUIT and the crash signals end the game at
     once, where SDL's handler would shut SDL down inside the signal and
     could hang; SIGINT and SIGTERM still arrive as a close request. */
  if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) {
    fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
    SDL_Quit();
  } else {
    main_video_init();
    SDL_InitSubSystem(SDL_INIT_JOYSTICK); /* a failure means no joystick */
  }
  screen = SDL_SetVideoMode(SANDBOX_WIDTH, SANDBOX_HEIGHT, 16, 0);
  if (screen == nullptr) {
    fprintf(stderr, "Unable to set video mode: %s\n", SDL_GetError());
    /* with no surface there is nothing to draw into */
    SDL_Quit();
    exit(EXIT_FAILURE);
  }
  SDL_WM_SetCaption("Tumblegrit", NULL);
  SDL_JoystickOpen(0); /* the console's buttons; absent on a desktop */
  init_modules((unsigned int)time(NULL));
}

int main_clock_microseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int)(uint32_t)((uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_nsec / 1000u);
}

void init_modules(unsigned int seed) {
  done_flag = 0;
  main_statistics_flag = 1;
  prob_seed(seed);
  sandbox_display_init(screen, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  pen_init_default();
  sandbox_init();
  eventhandler_init_default();
  emitters_place();
  action_init(&action_quit, action_quit_function);
  /* taken late so the first frame's duration leaves out the set-up */
  fps_counter_init(main_clock_microseconds());
  eventhandler_quit_map(&action_quit);
  controls_map();
}

void main_frame_simulate(void) {
  emitters_emit();
  sandbox_update();
  sandbox_display_update();
}

void main_frame(int frame) {
  eventhandler_process_events();
  stick_pen_move();
  pen_draw();
  main_frame_simulate();
  SDL_Flip(screen);
  fps_counter_frame_timestamp_push(main_clock_microseconds());
  if (frame % MAIN_STATISTICS_PERIOD == 0 && main_statistics_flag) {
    printf("FPS: %i\n", fps_counter_framerate_get());
    printf("Particle count: %i\n", sandbox_particles_count());
    /* On a pipe stdout is block-buffered, and the exec of the hand-over
       would discard what it still holds. Output that fails (a reader gone,
       a full disk) ends the statistics, not the game. */
    if (fflush(stdout) != 0 || ferror(stdout))
      main_statistics_flag = 0;
  }
}

int main_loop(void) {
  int frame = 0;
  while (!done_flag) {
    frame++;
    main_frame(frame);
  }
  return frame;
}

void cleanup(void) {
  SDL_Quit();
  signal(SIGPIPE, SIG_DFL); /* the menu program must not inherit the game's choice */
  if (chdir(MENU_DIRECTORY) != 0) {
    /* no menu directory: the exec below fails as well and main returns */
  }
  execl(MENU_PROGRAM, MENU_PROGRAM, (char *)NULL);
}

void controls_map(void) {
  const eventhandler_map_entry_t buttons[] = {
      {13, pen_action_draw_ptr},
      {8, action_quit_ptr},
      {9, sandbox_action_clear_ptr},
      {14, pen_action_paint_element_cycle_forward_ptr},
      {12, pen_action_paint_element_cycle_backward_ptr},
      {10, pen_action_size_increase_ptr},
      {11, pen_action_size_decrease_ptr},
      {15, emitter_selected_action_enabled_toggle_ptr},
      {16, emitter_selected_action_flow_increase_ptr},
      {17, emitter_selected_action_flow_decrease_ptr},
  };
  eventhandler_joybutton_map_load(buttons, (int)(sizeof buttons / sizeof buttons[0]));
  stick_init_default();
  gp2x_keyboard_init_default();
}
