#include "main.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

static const char MENU_DIRECTORY[] = "/usr/gp2x";
static const char MENU_PROGRAM[] = "/usr/gp2x/gp2xmenu";

/* Quits on every event, press and release alike. */
void action_quit_function(action_t *, SDL_Event *) {
  done_flag = 1;
}

void init(void) {
  /* stdout gets static storage before any output; left alone, the C library
     would allocate its buffer at the first statistics line, mid-run */
  static char stdout_buffer[BUFSIZ];
  setvbuf(stdout, stdout_buffer, _IOLBF, sizeof stdout_buffer);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
    fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
    SDL_Quit();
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

void init_modules(unsigned int seed) {
  done_flag = 0;
  prob_seed(seed);
  sandbox_display_init(screen, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  pen_init_default();
  sandbox_init();
  eventhandler_init_default();
  emitters_place();
  action_init(&action_quit, action_quit_function);
  /* taken late so the first frame's duration leaves out the set-up */
  fps_counter_init((int)SDL_GetTicks());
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
  fps_counter_frame_timestamp_push((int)SDL_GetTicks());
  if (frame % MAIN_STATISTICS_PERIOD == 0) {
    printf("FPS: %i\n", fps_counter_framerate_get());
    printf("Particle count: %i\n", sandbox_particles_count());
    /* on a pipe stdout is block-buffered, and the exec of the hand-over
       would discard what it still holds */
    fflush(stdout);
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
