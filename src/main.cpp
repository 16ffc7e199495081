#include "main.h"

#include <SDL.h>
#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include "boxfile.h"
#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "fpscounter.h"
#include "gp2xbuttons.h"
#include "gp2xkeyboard.h"
#include "gp2xstick.h"
#include "history.h"
#include "keep.h"
#include "keys.h"
#include "particle-counter.h"
#include "pen.h"
#include "platform.h"
#include "replay.h"
#include "sandbox.h"
#include "toolbar.h"

uint8_t done_flag = 0;
action_t action_quit;
uint8_t main_statistics_flag = 1;
uint8_t main_paused_flag = 0;
uint8_t main_step_flag = 0;
action_plain_t main_action_pause_toggle;
action_plain_t main_action_step;
main_options_t main_options = MAIN_OPTIONS_DEFAULT;
main_pace_t main_pace = {0, 0, 0};
unsigned int main_seed = 0;

#ifndef TUMBLEGRIT_VERSION
#define TUMBLEGRIT_VERSION "development"
#endif
const char main_version[] = TUMBLEGRIT_VERSION;

/* Quits on every event, press and release alike. */
void action_quit_function(action_t *, SDL_Event *) {
  done_flag = 1;
}

/* ---- the command line ---- */

static const char MAIN_USAGE[] =
    "Usage: tumblegrit [OPTION]... [FILE.png]\n"
    "A falling-sand toy: paint sand, water, oil, salt, plants and fire into a box\n"
    "and watch them fall, flow, dissolve and burn.\n"
    "\n"
    "  --scale N      show each cell as N x N pixels, 1 to 8 (default: the largest\n"
    "                 that fits the desktop; a scale larger than the screen is\n"
    "                 lowered to the largest that fits, with a note)\n"
    "  --fps N        at most N frames a second, 1 to 1000; 0 runs as fast as the\n"
    "                 machine allows (default 60)\n"
    "  --fullscreen   start in full screen (F11 switches while playing)\n"
    "  --seed N       start the random sequence from N instead of the clock, so a\n"
    "                 game can be replayed\n"
    "  --quiet        print no frame rate and particle count lines\n"
    "  --resume       start from the box on screen when the game last ended\n"
    "  --record FILE  keep the game in FILE as a replay: its seed, its opened box\n"
    "                 and every key, button and pointer cell, frame by frame\n"
    "  --replay FILE  play the replay in FILE at its pace (p pauses, n steps);\n"
    "                 at the end print its final hash and whether it matches\n"
    "                 (status 0 when it does, 1 when not, 2 for a bad file)\n"
    "  --headless     play the replay without a window, as fast as it goes;\n"
    "                 with --record FILE, it is recorded again into FILE\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Keys: mouse or keypad/arrows move the pen, the left button or d paints,\n"
    "the right button erases, the middle one picks the element under it, the\n"
    "wheel sizes the pen; 1..9 and 0 choose wall..fire and nothing, w/a\n"
    "next/previous element, e/q bigger/smaller pen, s switches the selected\n"
    "emitter, +/- its flow, Space clears, p pauses, n steps, F1 or ? help,\n"
    "F11 full screen, Return quits. The toolbar beside the box does the same\n"
    "by clicks. Ctrl+S saves the box as a picture in ~/.local/share/tumblegrit\n"
    "($XDG_DATA_HOME/tumblegrit), Ctrl+O opens the last one saved, Ctrl+Z undoes,\n"
    "Ctrl+Y or Ctrl+Shift+Z redoes. FILE.png opens a box saved before or any\n"
    "picture.\n";

/* A whole number from min to max, all of the text; false otherwise. Wider
   than long, which has 32 bits on the handheld. */
static bool option_number(const char *text, long long min, long long max, long long *value_dst) {
  char *end = nullptr;
  errno = 0;
  const long long value = strtoll(text, &end, 10);
  if (!*text || *end || errno || value < min || value > max)
    return false;
  *value_dst = value;
  return true;
}

/* One line naming what was wrong, then the usual pointer to --help. */
static int option_error(FILE *err, const char *format, const char *what, const char *value) {
  fprintf(err, "tumblegrit: ");
  fprintf(err, format, what, value);
  fprintf(err, "\nTry 'tumblegrit --help'.\n");
  return 2;
}

int main_options_parse(int argc, char **argv, main_options_t *options_dst, FILE *out, FILE *err) {
  enum {
    OPTION_SCALE = 256,
    OPTION_FPS,
    OPTION_FULLSCREEN,
    OPTION_SEED,
    OPTION_VERSION,
    OPTION_QUIET,
    OPTION_RESUME,
    OPTION_RECORD,
    OPTION_REPLAY,
    OPTION_HEADLESS
  };
  static const struct option options[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {"scale", required_argument, nullptr, OPTION_SCALE},
      {"fps", required_argument, nullptr, OPTION_FPS},
      {"fullscreen", no_argument, nullptr, OPTION_FULLSCREEN},
      {"seed", required_argument, nullptr, OPTION_SEED},
      {"quiet", no_argument, nullptr, OPTION_QUIET},
      {"resume", no_argument, nullptr, OPTION_RESUME},
      {"record", required_argument, nullptr, OPTION_RECORD},
      {"replay", required_argument, nullptr, OPTION_REPLAY},
      {"headless", no_argument, nullptr, OPTION_HEADLESS},
      {nullptr, 0, nullptr, 0},
  };
  optind = 0; /* a fresh scan, also when called again */
  opterr = 0; /* the messages are ours */
  long long value = 0;
  for (;;) {
    const int previous = optind > 0 ? optind : 1; /* 0 only before the first call */
    const int option = getopt_long(argc, argv, ":h", options, nullptr);
    if (option == -1)
      break;
    /* the word that was being read, for the messages */
    const char *word = previous < argc ? argv[previous] : "";
    switch (option) {
    case 'h':
      fputs(MAIN_USAGE, out);
      return 0;
    case OPTION_VERSION:
      fprintf(out, "tumblegrit %s\n", main_version);
      return 0;
    case OPTION_SCALE:
      if (!option_number(optarg, 1, DISPLAY_SCALE_MAX, &value))
        return option_error(err, "%s wants a whole number from 1 to 8, not '%s'", "--scale",
                            optarg);
      options_dst->scale = (int)value;
      break;
    case OPTION_FPS:
      if (!option_number(optarg, 0, MAIN_FPS_MAX, &value))
        return option_error(err, "%s wants a whole number from 0 to 1000, not '%s'", "--fps",
                            optarg);
      options_dst->fps = (int)value;
      options_dst->fps_flag = 1;
      break;
    case OPTION_FULLSCREEN:
      options_dst->fullscreen_flag = 1;
      break;
    case OPTION_QUIET:
      options_dst->quiet_flag = 1;
      break;
    case OPTION_SEED:
      if (!option_number(optarg, 0, 4294967295LL, &value))
        return option_error(err, "%s wants a whole number from 0 to 4294967295, not '%s'", "--seed",
                            optarg);
      options_dst->seed_flag = 1;
      options_dst->seed = (unsigned int)value;
      break;
    case OPTION_RESUME:
      options_dst->resume_flag = 1;
      break;
    case OPTION_RECORD:
      options_dst->record_file = optarg;
      break;
    case OPTION_REPLAY:
      options_dst->replay_file = optarg;
      break;
    case OPTION_HEADLESS:
      options_dst->headless_flag = 1;
      break;
    case ':':
      return option_error(err, "option '%s' needs a value%s", word, "");
    default:
      return option_error(err, "unknown option '%s'%s", word, "");
    }
  }
  if (optind < argc)
    options_dst->file = argv[optind++];
  if (optind < argc)
    return option_error(err, "unexpected argument '%s'%s", argv[optind], "");
  /* a replay brings its own start and input (and may be recorded again) */
  if (options_dst->replay_file &&
      (options_dst->file || options_dst->resume_flag || options_dst->seed_flag))
    return option_error(err, "%s plays a replay as it was recorded; it takes no %s", "--replay",
                        options_dst->file          ? "FILE.png"
                        : options_dst->resume_flag ? "--resume"
                                                   : "--seed");
  if (options_dst->headless_flag && !options_dst->replay_file)
    return option_error(err, "%s plays a replay; give it one with %s", "--headless", "--replay");
  return -1;
}

/* ---- start-up ---- */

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

void init(void) {
  main_streams_open();
  /* a reader that goes away must not kill the game: the statistics stop */
  signal(SIGPIPE, SIG_IGN);
  /* stdout gets static storage before any output; left alone, the C library
     would allocate its buffer at the first statistics line, mid-run */
  static char stdout_buffer[BUFSIZ];
  setvbuf(stdout, stdout_buffer, _IOLBF, sizeof stdout_buffer);
  platform_video_init();
  const int scale = main_options.scale ? main_options.scale : platform_scale_default();
  if (platform_window_open(scale, main_options.fullscreen_flag) == nullptr) {
    fprintf(stderr, "Unable to set video mode: %s\n", SDL_GetError());
    /* with no surface there is nothing to draw into */
    SDL_Quit();
    exit(EXIT_FAILURE);
  }
  SDL_WM_SetCaption("Tumblegrit", NULL);
  SDL_JoystickOpen(0); /* the console's buttons; absent on a desktop */
  init_modules(main_options.seed_flag ? main_options.seed : (unsigned int)time(NULL));
  /* events from now on are taken in as SDL receives them */
  platform_events_intake_set(eventhandler_event_intake);
}

int main_clock_microseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int)(uint32_t)((uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_nsec / 1000u);
}

void init_modules(unsigned int seed) {
  done_flag = 0;
  main_seed = seed;
  main_statistics_flag = !main_options.quiet_flag;
  main_paused_flag = 0;
  main_step_flag = 0;
  prob_seed(seed);
  sandbox_display_init(screen, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  pen_init_default();
  sandbox_init();
  history_init();
  history_actions_init();
  keep_actions_init();
  eventhandler_init_default();
  emitters_place();
  action_init(&action_quit, action_quit_function);
  action_plain_init(&main_action_pause_toggle, main_pause_toggle, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&main_action_step, main_step, EVENT_TRIGGER_STATE_PRESSED);
  display_actions_init();
  toolbar_init_default(main_action_pause_toggle_ptr, main_action_step_ptr);
  /* taken late so the first frame's duration leaves out the set-up */
  fps_counter_init(main_clock_microseconds());
  eventhandler_quit_map(&action_quit);
  controls_map();
  main_pace_init(&main_pace, main_options.fps, main_clock_microseconds());
  main_caption_update();
}

/* ---- pause and step ---- */

void main_pause_toggle(void) {
  main_paused_flag = !main_paused_flag;
  main_step_flag = 0;
}

void main_step(void) {
  if (main_paused_flag)
    main_step_flag = 1;
}

/* ---- pacing ---- */

void main_pace_init(main_pace_t *pace_ptr, int fps, int now) {
  pace_ptr->fps = fps;
  pace_ptr->start = now;
  pace_ptr->frames = 0;
}

int main_pace_wait(main_pace_t *pace_ptr, int now) {
  if (pace_ptr->fps <= 0)
    return 0;
  /* slot ends are whole seconds apart plus frames/fps of one, exactly */
  if (++pace_ptr->frames == pace_ptr->fps) {
    pace_ptr->start = (int)((uint32_t)pace_ptr->start + (uint32_t)FPS_COUNTER_TICKS_PER_SECOND);
    pace_ptr->frames = 0;
  }
  const uint32_t offset =
      (uint32_t)((int64_t)pace_ptr->frames * FPS_COUNTER_TICKS_PER_SECOND / pace_ptr->fps);
  /* differences modulo 2^32: the microsecond clock wraps */
  const int32_t left = (int32_t)((uint32_t)pace_ptr->start + offset - (uint32_t)now);
  if (left <= 0) {
    main_pace_init(pace_ptr, pace_ptr->fps, now);
    return 0;
  }
  return left;
}

/* ---- the caption ---- */

/* Appends formatted text at *used in dst (size bytes, at least 1): what does
   not fit is cut, the text stays terminated and *used never passes size - 1,
   so later appends add nothing rather than write past the end. */
[[gnu::format(printf, 4, 5)]] static void caption_append(char *dst, size_t size, size_t *used,
                                                         const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(dst + *used, size - *used, format, args);
  va_end(args);
  if (n > 0)
    *used = *used + (size_t)n < size ? *used + (size_t)n : size - 1;
}

size_t main_caption_format(char *caption_dst, size_t size) {
  size_t used = 0;
  caption_dst[0] = '\0';
  caption_append(caption_dst, size, &used, "Tumblegrit" MAIN_CAPTION_SEPARATOR "%s, radius %d",
                 sandbox_element_name(pen.paint_element), pen.radius);
  if (const emitter_t *e = emitter_selected_get())
    caption_append(caption_dst, size, &used, MAIN_CAPTION_SEPARATOR "%s emitter %s, flow %.2f",
                   sandbox_element_name(e->element), e->enabled_flag ? "on" : "off",
                   (double)e->flow);
  if (main_paused_flag)
    caption_append(caption_dst, size, &used, MAIN_CAPTION_SEPARATOR "paused");
  if (const char *notice = keep_notice())
    caption_append(caption_dst, size, &used, MAIN_CAPTION_SEPARATOR "%s", notice);
  return used;
}

void main_caption_update(void) {
  static char shown[320]; /* room for a saved file's path */
  char caption[sizeof shown];
  main_caption_format(caption, sizeof caption);
  if (strcmp(caption, shown) == 0)
    return;
  strcpy(shown, caption);
  SDL_WM_SetCaption(caption, NULL);
}

void main_frame_simulate(void) {
  if (!main_paused_flag || main_step_flag) {
    emitters_emit();
    sandbox_update();
    main_step_flag = 0;
  } else {
    /* what was painted meanwhile is recounted, so sectors stay clean */
    sandbox_sectors_update();
  }
  sandbox_display_update();
}

void main_frame_input(void) {
  eventhandler_process_events();
  stick_pen_move();
  pen_draw();
}

void main_frame(int frame) {
  replay_frame = frame;
  main_frame_input();
  main_frame_simulate();
  replay_record_frame_end(frame);
  main_caption_update();
  /* the pen's outline over the picture, never in the grid: the next frame's
     drawing covers it again */
  const sandbox_element_t *brush = pen_brush_element(pen); /* nothing while erasing */
  const uint16_t outline = brush == element_nothing_ptr
                               ? display_color(192, 192, 192) /* the eraser */
                               : brush->color;
  display_outline_draw(pen.x, pen.y, pen.radius, outline);
  toolbar_draw(main_paused_flag);
  platform_present();
  fps_counter_frame_timestamp_push(main_clock_microseconds());
  /* statistics that cannot be shown (a reader gone, a full disk) end, not
     the game */
  if (frame % MAIN_STATISTICS_PERIOD == 0 && main_statistics_flag)
    main_statistics_flag =
        platform_statistics_show(fps_counter_framerate_get(), sandbox_particles_count());
}

/* Frames run by main_loop so far. */
static int main_loop_frames = 0;

/* One frame of main_loop, then its pacing: the microseconds until the next
   frame's slot, or -1 once quitting. */
static int main_loop_frame(void) {
  main_frame(++main_loop_frames);
  if (done_flag)
    return -1;
  return main_pace_wait(&main_pace, main_clock_microseconds());
}

int main_loop(void) {
  main_loop_frames = 0;
  if (!done_flag)
    platform_run(main_loop_frame, eventhandler_events_gather);
  return main_loop_frames;
}

/* ---- replays ---- */

bool main_record_open(bool opened, char *message) {
  static uint8_t cells[REPLAY_BOX_CELLS];
  if (opened)
    boxfile_cells_get(cells);
  return replay_record_open(main_options.record_file, main_seed, main_options.fps,
                            opened ? cells : nullptr, message);
}

bool main_record_close(int frames, char *message) {
  return replay_record_close(frames, message);
}

/* The replay's start: its seed, every module afresh, its starting box
   opened as the game opened it (a change that can be undone). */
static void main_replay_start(void) {
  init_modules(replay_seed());
  static uint8_t cells[REPLAY_BOX_CELLS];
  if (replay_start_box(cells)) {
    history_record();
    boxfile_cells_set(cells);
  }
  replay_rewind();
  replay_playing_flag = true;
}

static main_replay_result_t main_replay_result;

/* After a frame of the replay: its checkpoint, if it has one. */
static void main_replay_check(int frame) {
  main_replay_result.frames = frame;
  uint32_t want = 0;
  if (!replay_checkpoint(frame, &want) || main_replay_result.first_differing)
    return;
  if (replay_checkpoint_hash() == want)
    main_replay_result.last_matching = frame;
  else
    main_replay_result.first_differing = frame;
}

static void main_replay_finish(void) {
  replay_playing_flag = false;
  main_replay_result.hash = replay_grid_hash();
}

main_replay_result_t main_replay_headless(int frames) {
  main_replay_result = {};
  main_replay_start();
  const int last = frames >= 0 && frames < replay_frames() ? frames : replay_frames();
  for (int frame = 1; frame <= last; frame++) {
    replay_frame = frame;
    main_frame_input();
    main_frame_simulate();
    toolbar_paused_flag = main_paused_flag; /* as the frame's drawing leaves it */
    replay_record_frame_end(frame);
    main_replay_check(frame);
  }
  main_replay_finish();
  return main_replay_result;
}

int main_replay_report(const main_replay_result_t *r, FILE *out) {
  /* a box that differed on the way is a mismatch even where it ends alike */
  const bool match =
      r->frames == replay_frames() && r->hash == replay_final_hash() && !r->first_differing;
  fprintf(out, "replay: %d of %d frames, final hash %016llx, recorded %016llx: %s", r->frames,
          replay_frames(), (unsigned long long)r->hash, (unsigned long long)replay_final_hash(),
          match ? "match" : "mismatch");
  if (r->frames < replay_frames())
    fprintf(out, ", stopped early");
  else if (r->first_differing)
    fprintf(out, ", first differing at frame %d (the frames up to %d matched)", r->first_differing,
            r->last_matching);
  else if (!match)
    fprintf(out, ", first differing after frame %d (the last checkpoint, which matched)",
            r->last_matching);
  fprintf(out, "\n");
  fflush(out);
  return match ? 0 : 1;
}

/* The viewer's own control of a replay in the window. */
static uint8_t main_replay_paused_flag = 0;
static uint8_t main_replay_step_flag = 0;
static uint8_t main_replay_stop_flag = 0;
static int main_replay_frame_count = 0;

/* Input from outside during a replay: p (or the stick's press) pauses, n
   steps, the window's close request stops, a resize lays the window out;
   everything else is ignored. */
static void main_replay_outside(SDL_Event *event_ptr) {
  switch (event_ptr->type) {
  case SDL_KEYDOWN:
    if (event_ptr->key.keysym.sym == SDLK_p)
      main_replay_paused_flag = !main_replay_paused_flag;
    else if (event_ptr->key.keysym.sym == SDLK_n && main_replay_paused_flag)
      main_replay_step_flag = 1;
    break;
  case SDL_JOYBUTTONDOWN:
    if (event_ptr->jbutton.button == GP2X_BUTTON_STICK_PRESS)
      main_replay_paused_flag = !main_replay_paused_flag;
    break;
  case SDL_VIDEORESIZE:
    display_window_resize(event_ptr->resize.w, event_ptr->resize.h);
    break;
  case SDL_QUIT:
    main_replay_stop_flag = 1;
    break;
  default:
    break;
  }
}

/* The replay in the window has ended (played out or stopped): its hash is
   taken now. In the browser the frames end long after main has returned,
   so the report is printed here, the page's last line. */
static int main_replay_loop_end(void) {
  main_replay_finish();
#ifdef __EMSCRIPTEN__
  main_replay_report(&main_replay_result, stdout);
#endif
  return -1;
}

static int main_replay_loop_frame(void) {
  eventhandler_outside_take(main_replay_outside);
  if (main_replay_stop_flag)
    return main_replay_loop_end();
  if (!main_replay_paused_flag || main_replay_step_flag) {
    main_replay_step_flag = 0;
    const int frame = ++main_replay_frame_count;
    main_frame(frame);
    main_replay_check(frame);
    if (frame >= replay_frames())
      return main_replay_loop_end();
  } else {
    platform_present();
  }
  return main_pace_wait(&main_pace, main_clock_microseconds());
}

int main_replay_run(FILE *out, FILE *err) {
  char message[REPLAY_MESSAGE_SIZE];
#ifdef __EMSCRIPTEN__
  /* the page has no files: it hands the replay in, checked, before main */
  if (!replay_loaded()) {
    fprintf(err, "tumblegrit: no replay was handed in\n");
    return 2;
  }
#else
  if (replay_load_file(main_options.replay_file, message) != REPLAY_FINE) {
    fprintf(err, "tumblegrit: %s\n", message);
    return 2;
  }
#endif
  if (main_options.headless_flag) {
    /* SDL's dummy video: the same start-up, and nothing shown */
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    main_options.quiet_flag = 1;
  }
  if (!main_options.fps_flag)
    main_options.fps = main_options.headless_flag ? 0 : replay_fps();
  main_options.seed_flag = 1;
  main_options.seed = replay_seed();
  init();
  /* recorded again: the same input with this build's checkpoints and end */
  static uint8_t start[REPLAY_BOX_CELLS];
  const bool opened = replay_start_box(start);
  if (main_options.record_file &&
      !replay_record_open(main_options.record_file, replay_seed(), replay_fps(),
                          opened ? start : nullptr, message)) {
    fprintf(err, "tumblegrit: cannot record: %s\n", message);
    SDL_Quit();
    return 2;
  }
  main_replay_result = {};
  if (main_options.headless_flag) {
    main_replay_headless();
  } else {
    main_replay_start();
    main_pace_init(&main_pace, main_options.fps, main_clock_microseconds());
    main_replay_frame_count = 0;
    if (replay_frames() > 0)
      platform_run(main_replay_loop_frame, eventhandler_events_gather);
    else
      main_replay_finish();
  }
  if (main_options.record_file && !replay_record_close(main_replay_result.frames, message))
    fprintf(err, "tumblegrit: the replay was not written: %s\n", message);
  SDL_Quit();
  return main_replay_report(&main_replay_result, out);
}

void cleanup(void) {
  SDL_Quit();
  platform_menu_hand_over();
}

/* The console's buttons beside the stick's directions (the stick binds its
   own), with their actions. */
static constexpr eventhandler_map_entry_t controls_buttons[] = {
    {GP2X_BUTTON_B, pen_action_draw_ptr},
    {GP2X_BUTTON_START, &action_quit},              /* unbound again where the platform says */
    {GP2X_BUTTON_SELECT, history_action_clear_ptr}, /* the clear, kept for undo */
    {GP2X_BUTTON_X, pen_action_paint_element_cycle_forward_ptr},
    {GP2X_BUTTON_A, pen_action_paint_element_cycle_backward_ptr},
    {GP2X_BUTTON_L, pen_action_size_increase_ptr},
    {GP2X_BUTTON_R, pen_action_size_decrease_ptr},
    {GP2X_BUTTON_Y, emitter_selected_action_enabled_toggle_ptr},
    {GP2X_BUTTON_VOLUME_UP, emitter_selected_action_flow_increase_ptr},
    {GP2X_BUTTON_VOLUME_DOWN, emitter_selected_action_flow_decrease_ptr},
    {GP2X_BUTTON_STICK_PRESS, main_action_pause_toggle_ptr},
};
constexpr int CONTROLS_BUTTONS = (int)(sizeof controls_buttons / sizeof controls_buttons[0]);
static constexpr int controls_buttons_repeat = gp2x_binding_repeat_find(
    CONTROLS_BUTTONS, [](int i) { return (int)controls_buttons[i].index; });
static_assert(gp2x_binding_unique<controls_buttons_repeat>(), "a button twice in controls_buttons");
static_assert(
    [] {
      for (const eventhandler_map_entry_t &entry : controls_buttons)
        if (gp2x_button_is_direction(entry.index))
          return false;
      return true;
    }(),
    "controls_buttons binds a stick direction, which the stick binds");

/* Keys of the desktop alone, with no console button behind them. */
static constexpr eventhandler_map_entry_t controls_keys[] = {
    {KEY_F11, display_action_fullscreen_toggle_ptr},
    {SDLK_n, main_action_step_ptr},
    {KEY_F1, toolbar_action_help_toggle_ptr},
    {SDLK_SLASH, toolbar_action_help_toggle_ptr}, /* ? is its shifted key */
    {SDLK_QUESTION, toolbar_action_help_toggle_ptr},
    {SDLK_ESCAPE, toolbar_action_help_close_ptr},
    {SDLK_1, pen_action_paint_element_choose_ptr(1)},
    {SDLK_2, pen_action_paint_element_choose_ptr(2)},
    {SDLK_3, pen_action_paint_element_choose_ptr(3)},
    {SDLK_4, pen_action_paint_element_choose_ptr(4)},
    {SDLK_5, pen_action_paint_element_choose_ptr(5)},
    {SDLK_6, pen_action_paint_element_choose_ptr(6)},
    {SDLK_7, pen_action_paint_element_choose_ptr(7)},
    {SDLK_8, pen_action_paint_element_choose_ptr(8)},
    {SDLK_9, pen_action_paint_element_choose_ptr(9)},
    {SDLK_0, pen_action_paint_element_choose_ptr(0)},
};
constexpr int CONTROLS_KEYS = (int)(sizeof controls_keys / sizeof controls_keys[0]);
static constexpr int controls_keys_repeat =
    gp2x_binding_repeat_find(CONTROLS_KEYS, [](int i) { return (int)controls_keys[i].index; });
static_assert(gp2x_binding_unique<controls_keys_repeat>(), "a key twice in controls_keys");
static_assert(
    [] {
      for (const eventhandler_map_entry_t &entry : controls_keys)
        if (gp2x_keyboard_key_used(entry.index))
          return false;
      return true;
    }(),
    "controls_keys takes a key that stands in for a console button");

/* With Ctrl held; never the plain key's button as well. */
static constexpr eventhandler_map_entry_t controls_control_keys[] = {
    {SDLK_s, keep_action_save_ptr},
    {SDLK_o, keep_action_open_ptr},
    {SDLK_z, keep_action_undo_key_ptr},
    {SDLK_y, keep_action_redo_ptr},
};
constexpr int CONTROLS_CONTROL_KEYS =
    (int)(sizeof controls_control_keys / sizeof controls_control_keys[0]);
static constexpr int controls_control_keys_repeat = gp2x_binding_repeat_find(
    CONTROLS_CONTROL_KEYS, [](int i) { return (int)controls_control_keys[i].index; });
static_assert(gp2x_binding_unique<controls_control_keys_repeat>(),
              "a key twice in controls_control_keys");

void controls_map(void) {
  eventhandler_joybutton_map_load(controls_buttons, CONTROLS_BUTTONS);
  /* a page has no menu to go back to: there Start does nothing */
  if (!platform_quit_bound())
    eventhandler_joybutton_map(GP2X_BUTTON_START, nullptr);
  keep_chords_map(); /* undo, redo, the save slot: A and X held with L, R, Y, B */
  stick_init_default();
  gp2x_keyboard_init_default();
  eventhandler_key_map_load(controls_keys, CONTROLS_KEYS);
  eventhandler_key_control_map_load(controls_control_keys, CONTROLS_CONTROL_KEYS);
}
