#include "game.h"

#include <cstring>
#include <ctime>

#include "boxfile.h"
#include "caption.h"
#include "controls.h"
#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "fpscounter.h"
#include "gp2xbuttons.h"
#include "gp2xstick.h"
#include "history.h"
#include "keep.h"
#include "notice.h"
#include "panel.h"
#include "pause.h"
#include "pen.h"
#include "probability.h"
#include "replay.h"
#include "sandbox.h"
#include "serial.h"
#include "tools.h"

/* Every pace the game runs at is one a replay keeps; an unpaced game's
   replay plays at the game's own pace. */
static_assert(GAME_FPS_MAX == REPLAY_FPS_MAX && GAME_FPS_DEFAULT == REPLAY_FPS_DEFAULT,
              "a replay keeps the game's paces");

unsigned int game_seed = 0;
game_replay_result_t game_replay_result;

/* The viewer's own control of a replay shown at its pace. */
static struct {
  uint8_t paused, step, stop;
  int frames;
} viewer;

/* Set by game_replay_start: the frames are the replay's until a game starts. */
static bool game_watching = false;
/* The last notice an answer handed out. */
static uint32_t game_notice_answered = 0;

/* As the host started the first game: a replay starts its game alike. */
static bool game_quit_bound = true;
static int game_now = 0;

void game_init(unsigned int seed, bool quit_bound, int now) {
  done_flag = 0;
  game_seed = seed;
  game_quit_bound = quit_bound;
  game_now = now;
  pause_init();
  prob_seed(seed);
  /* the host's picture, or the game's own: the renderer from the start */
  sandbox_display_init(screen.pixels, screen.pitch, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  display_requests = {};
  pen_init_default();
  tools_init();
  sandbox_init();
  history_init();
  history_actions_init();
  keep_actions_init();
  notice_init();
  notice_clock_set((uint32_t)now / 1000u);
  eventhandler_init_default();
  emitters_place();
  action_init(&action_quit, action_quit_function);
  toolbar_init_default();
  panel_init();
  caption_init();
  replay_playing_flag = false;
  replay_frame = 0;
  viewer = {};
  game_replay_result = {};
  game_watching = false;
  game_notice_answered = notice_serial();
  /* taken late so the first frame's duration leaves out the set-up */
  fps_counter_init(now);
  eventhandler_quit_map(&action_quit);
  controls_map(quit_bound);
}

unsigned int game_start(const game_start_t &start, int now) {
  const unsigned int seed = start.seed_given ? start.seed : (unsigned int)time(nullptr);
  game_init(seed, start.quit_bound, now);
  if (!start.emitters_on)
    for (const emitter_placement_t &p : emitter_placements)
      p.emitter_ptr->enabled_flag = 0;
  return seed;
}

void game_frame_input(void) {
  eventhandler_process_events();
  stick_pen_move();
  pen_draw();
}

void game_frame_simulate(void) {
  if (!pause_flag || pause_step_flag) {
    emitters_emit();
    sandbox_update();
    pause_step_flag = 0;
  } else {
    /* what was painted meanwhile is recounted, so sectors stay clean */
    sandbox_sectors_update();
  }
  sandbox_display_update();
}

void game_frame(int frame, int now) {
  game_now = now;
  notice_clock_set((uint32_t)now / 1000u);
  replay_frame = frame;
  game_frame_input();
  game_frame_simulate();
  replay_record_frame_end(frame);
  /* the pen's outline, the tools' previews and the magnifier over the
     picture, never in the grid: the next frame's drawing covers them again */
  tools_overlay_draw();
  panel_paint_over_box();
  toolbar_hint_tick();
}

bool game_frame_end(int frame, int now) {
  fps_counter_frame_timestamp_push(now);
  return frame % GAME_STATISTICS_PERIOD == 0;
}

game_answer_t game_step(int frame, int now) {
  game_answer_t a = {};
  if (game_watching) {
    a.ran = game_replay_frame(now);
    a.frame = game_replay_result.frames;
  } else {
    game_frame(frame, now);
    a.ran = 1;
    a.frame = frame;
  }
  a.caption = caption_update();
  if (notice_serial() != game_notice_answered) {
    game_notice_answered = notice_serial();
    a.notice = notice_get();
  }
  a.panel_changed = panel_update();
  a.pointer_warp = display_requests.pointer_warp;
  a.pointer_x = display_requests.pointer_x;
  a.pointer_y = display_requests.pointer_y;
  display_requests = {};
  a.statistics_due = a.ran > 0 && game_frame_end(a.frame, now);
  a.done = done_flag;
  return a;
}

bool game_control_click(toolbar_kind_t kind, int arg) {
  const int index = toolbar_control_find(kind, arg);
  if (index < 0)
    return false;
  /* the game's own event for a click on a control, routed as one */
  SDL_Event click;
  memset(&click, 0, sizeof click);
  click.type = SDL_USEREVENT;
  click.user.code = index;
  return eventhandler_event_intake(&click);
}

/* ---- replays ---- */

bool game_record_open(const char *path, int fps, bool opened, char *message, size_t message_size) {
  static uint8_t cells[REPLAY_BOX_CELLS];
  if (opened)
    boxfile_cells_get(cells);
  return replay_record_open(path, game_seed, fps, opened ? cells : nullptr, message, message_size);
}

bool game_record_replay_open(const char *path, char *message, size_t message_size) {
  static uint8_t start[REPLAY_BOX_CELLS];
  const bool opened = replay_start_box(start);
  return replay_record_open(path, replay_seed(), replay_fps(), opened ? start : nullptr, message,
                            message_size);
}

bool game_record_close(int frames, char *message, size_t message_size) {
  char why[REPLAY_MESSAGE_SIZE];
  if (replay_record_close(frames, why, sizeof why))
    return true;
  snprintf(message, message_size, "the replay was not written: %s", why);
  return false;
}

void game_replay_start(void) {
  game_replay_result = {};
  viewer = {};
  game_init(replay_seed(), game_quit_bound, game_now);
  static uint8_t cells[REPLAY_BOX_CELLS];
  if (replay_start_box(cells))
    history_box_apply(cells);
  replay_rewind();
  replay_playing_flag = true;
  game_watching = true;
}

void game_replay_check(int frame) {
  game_replay_result.frames = frame;
  uint32_t want = 0;
  if (!replay_checkpoint(frame, &want) || game_replay_result.first_differing)
    return;
  if (replay_checkpoint_hash() == want)
    game_replay_result.last_matching = frame;
  else
    game_replay_result.first_differing = frame;
}

void game_replay_finish(void) {
  replay_playing_flag = false;
  game_replay_result.hash = replay_grid_hash();
}

game_replay_result_t game_replay_headless(int frames) {
  game_replay_start();
  const int last = frames >= 0 && frames < replay_frames() ? frames : replay_frames();
  for (int frame = 1; frame <= last; frame++) {
    replay_frame = frame;
    game_frame_input();
    game_frame_simulate();
    replay_record_frame_end(frame);
    game_replay_check(frame);
  }
  game_replay_finish();
  return game_replay_result;
}

void game_viewer_pause_toggle(void) {
  viewer.paused = !viewer.paused;
}

void game_viewer_step(void) {
  if (viewer.paused)
    viewer.step = 1;
}

static void game_viewer_stop(void) {
  viewer.stop = 1;
}

/* The player's own input while a replay plays; the rest of it is the
   replay's, and ignored. */
struct game_viewer_binding_t {
  uint32_t type; /* an SDL event's: the page's SDL numbers some beyond a byte */
  int code;      /* a key's value or a console button's number; 0 for the others */
  void (*act)(void);
};

// clang-format off
static constexpr game_viewer_binding_t game_viewer_bindings[] = {
  /* event             key or button               what it does */
  {SDL_KEYDOWN,       SDLK_p,                     game_viewer_pause_toggle},
  {SDL_KEYDOWN,       SDLK_n,                     game_viewer_step},
  {SDL_JOYBUTTONDOWN, GP2X_BUTTON_STICK_PRESS,    game_viewer_pause_toggle},
  {SDL_QUIT,          0,                          game_viewer_stop},
};
// clang-format on

static void game_replay_outside(SDL_Event *event_ptr) {
  if (event_ptr->type == SDL_VIDEORESIZE) { /* the window is the host's */
    action_invoke(action_resize_ptr, event_ptr);
    return;
  }
  const int code = event_ptr->type == SDL_KEYDOWN         ? (int)event_ptr->key.keysym.sym
                   : event_ptr->type == SDL_JOYBUTTONDOWN ? (int)event_ptr->jbutton.button
                                                          : 0;
  for (const game_viewer_binding_t &b : game_viewer_bindings)
    if (b.type == event_ptr->type && b.code == code) {
      b.act();
      return;
    }
}

int game_replay_frame(int now) {
  eventhandler_outside_take(game_replay_outside);
  if (viewer.stop || viewer.frames >= replay_frames()) {
    game_replay_finish();
    return -1;
  }
  if (viewer.paused && !viewer.step)
    return 0;
  viewer.step = 0;
  const int frame = ++viewer.frames;
  game_frame(frame, now);
  game_replay_check(frame);
  return 1;
}

bool game_replay_report_text(const game_replay_result_t *r, char *text_dst, size_t size) {
  /* a box that differed on the way is a mismatch even where it ends alike */
  const bool match =
      r->frames == replay_frames() && r->hash == replay_final_hash() && !r->first_differing;
  int n =
      snprintf(text_dst, size, "replay: %d of %d frames, final hash %016llx, recorded %016llx: %s",
               r->frames, replay_frames(), (unsigned long long)r->hash,
               (unsigned long long)replay_final_hash(), match ? "match" : "mismatch");
  const size_t used = n > 0 && (size_t)n < size ? (size_t)n : size - 1;
  if (r->frames < replay_frames())
    snprintf(text_dst + used, size - used, ", stopped early");
  else if (r->first_differing)
    snprintf(text_dst + used, size - used,
             ", first differing at frame %d (the frames up to %d matched)", r->first_differing,
             r->last_matching);
  else if (!match)
    snprintf(text_dst + used, size - used,
             ", first differing after frame %d (the last checkpoint, which matched)",
             r->last_matching);
  return match;
}

/* ---- in a saved state ---- */

void game_state_write(serial_writer_t *out) {
  game_state_fields_t::write(out, game_seed, viewer.paused, viewer.step, viewer.stop, viewer.frames,
                             game_replay_result.frames, game_replay_result.hash,
                             game_replay_result.first_differing, game_replay_result.last_matching);
}

void game_state_read(serial_reader_t *in, bool apply) {
  const uint32_t seed = in->u32();
  const uint8_t paused = in->flag("the replay's pause is neither on nor off");
  const uint8_t step = in->flag("the replay's step is neither on nor off");
  const uint8_t stop = in->flag("the replay's stop is neither on nor off");
  const int frames = in->i32();
  game_replay_result_t result;
  result.frames = in->i32();
  result.hash = in->u64();
  result.first_differing = in->i32();
  result.last_matching = in->i32();
  in->check(frames >= 0, "the replay's frame is out of range");
  if (!apply || !in->ok())
    return;
  game_seed = seed;
  viewer.paused = paused;
  viewer.step = step;
  viewer.stop = stop;
  viewer.frames = frames;
  game_replay_result = result;
}
