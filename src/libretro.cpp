/*
** libretro — the game as a libretro core (tumblegrit_libretro.so), the host
** that a libretro frontend (RetroArch, and every handheld firmware that
** ships it) loads and drives: the frontend owns the window, the input, the
** timing, save states, rewind, screenshots and recording; the core hands the
** game its input and time and hands the frontend the game's picture.
**
** The picture is the box at one pixel a cell, 320x240 in RGB565 at the
** game's 60 frames a second (a replay's own pace while one plays), which the
** frontend scales; the sound is silence. With no room beside the box, the
** toolbar shows over the box's right half while the game is paused, as on
** the handheld's own screen, its words rendered when the core was built
** (libretro_words.h). The caption's changes and the notices (saved, opened,
** undone, a replay's end) are the frontend's on-screen messages.
**
** Input: the RetroPad's buttons are the console's of the same names (B
** paints, X and A step the element, Y switches the element's emitter, L and
** R size the pen, A and X held make the chords), R2 and L2 its volume keys
** (the flow), Select clears, Start and L3 are the stick's press (pause); the
** D-pad and the left stick are the console's stick, one direction at a
** time; R3 is the desktop's F1, the help and its next page. The mouse and
** the pointer (a touch screen) paint, erase, pick and drag the drawing
** tools as on the desktop. Quitting is the frontend's.
**
** Content: none (the design's start), a box picture (.png, opened at the
** start as a change undo takes back) or a replay (.tgr, played at its pace
** with the match or mismatch said at its end). Boxes saved and opened live
** in tumblegrit/ of the frontend's save folder; the core writes nowhere
** else.
**
** A save state is the game's (state.h) with the core's own input as it last
** read it, so a frontend's rewind and run-ahead replay frames exactly; the
** input's fields are written one by one like the game's, so a state saved
** by the core on one processor loads in the core on another.
** Nothing here allocates while the game runs.
*/
#include <libretro.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "caption.h"
#include "color.h"
#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "game.h"
#include "gp2xbuttons.h"
#include "keep.h"
#include "keys.h"
#include "libretro_words.h"
#include "notice.h"
#include "replay.h"
#include "sandbox.h"
#include "serial.h"
#include "state.h"
#include "toolbar.h"
#include "version.h"

/* ---- what the frontend handed in ---- */

static struct {
  retro_environment_t environment;
  retro_video_refresh_t video;
  retro_audio_sample_batch_t audio;
  retro_input_poll_t poll;
  retro_input_state_t input;
  retro_log_printf_t log;
  unsigned messages; /* the frontend's message interface version */
} frontend;

/* A line for the frontend's log (standard error without one). */
static void core_log(enum retro_log_level level, const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (frontend.log)
    frontend.log(level, "%s\n", line);
  else
    fprintf(stderr, "tumblegrit: %s\n", line);
}

/* The game's own lines (a file saved, a recording stopped) in the same log. */
static void core_game_log(notice_level_t level, const char *line) {
  core_log(level == NOTICE_NEWS ? RETRO_LOG_INFO : RETRO_LOG_WARN, "%s", line);
}

/* An on-screen message for `ms` milliseconds. */
static void core_message(const char *text, unsigned ms) {
  if (!frontend.environment)
    return;
  if (frontend.messages >= 1) {
    retro_message_ext message = {
        text, ms, 1, RETRO_LOG_INFO, RETRO_MESSAGE_TARGET_OSD, RETRO_MESSAGE_TYPE_NOTIFICATION, -1};
    if (frontend.environment(RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &message))
      return;
  }
  retro_message message = {text, ms * 60 / 1000};
  frontend.environment(RETRO_ENVIRONMENT_SET_MESSAGE, &message);
}

/* ---- the RetroPad, the console's buttons ---- */

struct core_button_t {
  unsigned pad;          /* RETRO_DEVICE_ID_JOYPAD_* */
  gp2x_button_t console; /* what it is on the console */
  const char *what;      /* the frontend's controls menu names it so */
};

/* The names fit the controls menu, which cuts one past 16 characters; the
   chords are the help's (its pages name them). */
// clang-format off
static constexpr core_button_t core_buttons[] = {
  /* pad                           console                   what */
  {RETRO_DEVICE_ID_JOYPAD_B,      GP2X_BUTTON_B,            "Paint, drag"},
  {RETRO_DEVICE_ID_JOYPAD_X,      GP2X_BUTTON_X,            "Next element"},
  {RETRO_DEVICE_ID_JOYPAD_A,      GP2X_BUTTON_A,            "Previous element"},
  {RETRO_DEVICE_ID_JOYPAD_Y,      GP2X_BUTTON_Y,            "Emitter on/off"},
  {RETRO_DEVICE_ID_JOYPAD_L,      GP2X_BUTTON_L,            "Bigger pen"},
  {RETRO_DEVICE_ID_JOYPAD_R,      GP2X_BUTTON_R,            "Smaller pen"},
  {RETRO_DEVICE_ID_JOYPAD_R2,     GP2X_BUTTON_VOLUME_UP,    "More flow"},
  {RETRO_DEVICE_ID_JOYPAD_L2,     GP2X_BUTTON_VOLUME_DOWN,  "Less flow"},
  {RETRO_DEVICE_ID_JOYPAD_SELECT, GP2X_BUTTON_SELECT,       "Clear the box"},
  {RETRO_DEVICE_ID_JOYPAD_START,  GP2X_BUTTON_STICK_PRESS,  "Pause, toolbar"},
  {RETRO_DEVICE_ID_JOYPAD_L3,     GP2X_BUTTON_STICK_PRESS,  "Pause"},
};
// clang-format on
constexpr int CORE_BUTTONS = (int)(sizeof core_buttons / sizeof core_buttons[0]);

/* Buttons the console had not, as the desktop's keys. */
struct core_key_t {
  unsigned pad;     /* RETRO_DEVICE_ID_JOYPAD_* */
  int key;          /* keys.h */
  const char *what; /* the frontend's controls menu names it so */
};

// clang-format off
static constexpr core_key_t core_keys[] = {
  /* pad                           key      what */
  {RETRO_DEVICE_ID_JOYPAD_R3,     KEY_F1,  "Help, next page"},
};
// clang-format on
constexpr int CORE_KEYS = (int)(sizeof core_keys / sizeof core_keys[0]);

/* The controls menu's names: the buttons above, the D-pad and the stick. */
static const retro_input_descriptor *core_descriptors(void) {
  static retro_input_descriptor list[CORE_BUTTONS + CORE_KEYS + 7];
  int n = 0;
  const unsigned pad = RETRO_DEVICE_JOYPAD;
  list[n++] = {0, pad, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Pen up"};
  list[n++] = {0, pad, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Pen down"};
  list[n++] = {0, pad, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Pen left"};
  list[n++] = {0, pad, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Pen right"};
  for (const core_button_t &b : core_buttons)
    list[n++] = {0, pad, 0, b.pad, b.what};
  for (const core_key_t &k : core_keys)
    list[n++] = {0, pad, 0, k.pad, k.what};
  list[n++] = {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X,
               "Pen left / right"};
  list[n++] = {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y,
               "Pen up / down"};
  list[n] = {0, 0, 0, 0, nullptr};
  return list;
}

/* ---- the core's own part of a state: its input as it last read it ---- */

/* core_input_t::mouse's bits that name a button */
constexpr uint8_t CORE_MOUSE_BITS = (uint8_t)((1u << (MOUSE_WHEEL_DOWN + 1)) - (1u << MOUSE_LEFT));

struct core_input_t {
  uint8_t console[GP2X_BUTTONS]; /* each console button as handed to the game */
  uint8_t keys;                  /* bit k: core_keys[k] held, as handed in */
  uint8_t mouse;                 /* bit b: mouse button b held, as handed in */
  uint8_t pointed;               /* a position has been handed in */
  int16_t x, y;                  /* the pointer's last position handed in */
  int32_t frames;                /* frames run */
  uint8_t replay_over;           /* the replay has ended and was reported */
  uint8_t content;               /* what was loaded: core_content_t */
};

enum core_content_t : uint8_t { CORE_NO_CONTENT, CORE_BOX, CORE_REPLAY };

static core_input_t core;

/* What the content was, kept for a restart. */
static core_content_t core_content = CORE_NO_CONTENT;
static char core_content_path[KEEP_PATH_SIZE];
static char core_keep_folder[KEEP_PATH_SIZE];

/* The clock the game sees: one frame's slot a frame, at the pace. */
static int core_fps(void) {
  return core_content == CORE_REPLAY ? replay_fps() : GAME_FPS_DEFAULT;
}
static int core_clock(void) {
  return (int)((long long)core.frames * 1000000 / core_fps());
}

/* core_input_t in a state, field by field: the console's buttons, keys,
   mouse, pointed (a byte each), x and y (16 bits), frames (32), replay_over
   and content (a byte each). */
constexpr size_t CORE_STATE_BYTES = GP2X_BUTTONS + 1 + 1 + 1 + 2 + 2 + 4 + 1 + 1;

static void core_state_write(serial_writer_t *out) {
  for (const uint8_t held : core.console)
    out->u8(held);
  out->u8(core.keys);
  out->u8(core.mouse);
  out->u8(core.pointed);
  out->u16((uint16_t)core.x);
  out->u16((uint16_t)core.y);
  out->i32(core.frames);
  out->u8(core.replay_over);
  out->u8(core.content);
}

/* The input as it was read when the state was saved: what the frontend
   gives next is a change from that. A state is for the content the core
   plays: a replay's for that replay, any other for a game played freely (a
   box is only where it started). */
static void core_state_read(serial_reader_t *in, bool apply) {
  core_input_t saved;
  for (uint8_t &held : saved.console)
    held = in->flag("a console button is neither held nor let go");
  saved.keys = in->u8();
  in->check((saved.keys >> CORE_KEYS) == 0, "a key is held that the core has not");
  saved.mouse = in->u8();
  in->check((saved.mouse & ~CORE_MOUSE_BITS) == 0, "a mouse button is held that the game has not");
  saved.pointed = in->flag("the pointer is neither handed in nor not");
  const uint16_t x = in->u16(), y = in->u16();
  in->check(x < SANDBOX_WIDTH && y < SANDBOX_HEIGHT, "the pointer is off the picture");
  saved.x = (int16_t)x;
  saved.y = (int16_t)y;
  saved.frames = in->i32();
  in->check(saved.frames >= 0, "the frames run are out of range");
  saved.replay_over = in->flag("the replay's end is neither reported nor not");
  saved.content = in->upto(CORE_REPLAY, "it was saved with no such content");
  in->check((saved.content == CORE_REPLAY) == (core_content == CORE_REPLAY),
            saved.content == CORE_REPLAY ? "it was saved while a replay played"
                                         : "it was saved in a game, not this replay");
  in->check(!saved.replay_over || saved.content == CORE_REPLAY,
            "a replay's end is reported in a game");
  if (!apply || !in->ok())
    return;
  core = saved;
  core.content = core_content;
}

static constexpr state_host_t core_state = {CORE_STATE_BYTES, core_state_write, core_state_read};

/* ---- options ---- */

/* The seeds offered: as many as a frontend's list of values holds beside
   the clock and the list's end. */
constexpr int CORE_SEEDS = RETRO_NUM_CORE_OPTION_VALUES_MAX - 2;

static retro_core_option_definition core_options[3];
static char core_seed_names[CORE_SEEDS][4];
/* The same options for a frontend of the first interface: "Name; default|
   value|...", one line each, made from core_options (room for the name and
   a bar and three digits a value). */
static char core_variable_texts[2][64 + 4 * RETRO_NUM_CORE_OPTION_VALUES_MAX];
static retro_variable core_variables[3];

/* The options, once, in the table both interfaces are made from. */
static void core_options_make(void) {
  retro_core_option_definition &seed = core_options[0];
  seed.key = "tumblegrit_seed";
  seed.desc = "Seed";
  seed.info = "The random sequence of a new game: from the clock, or a number, so that a box "
              "can be played again alike. Takes effect at the next start or restart.";
  seed.values[0] = {"clock", "From the clock"};
  for (int i = 0; i < CORE_SEEDS; i++) {
    snprintf(core_seed_names[i], sizeof core_seed_names[i], "%d", i + 1);
    seed.values[i + 1] = {core_seed_names[i], nullptr};
  }
  seed.values[CORE_SEEDS + 1] = {nullptr, nullptr};
  seed.default_value = "clock";
  retro_core_option_definition &emitters = core_options[1];
  emitters.key = "tumblegrit_emitters";
  emitters.desc = "Emitters at the start";
  emitters.info = "Whether the four emitters pour from the start or wait to be switched on. "
                  "Takes effect at the next start or restart.";
  emitters.values[0] = {"on", "Pouring"};
  emitters.values[1] = {"off", "Off"};
  emitters.values[2] = {nullptr, nullptr};
  emitters.default_value = "on";
  core_options[2] = {};
  /* the first interface takes the first value as the default */
  for (int i = 0; i < 2; i++) {
    const retro_core_option_definition &o = core_options[i];
    char *text = core_variable_texts[i];
    const size_t size = sizeof core_variable_texts[i];
    size_t n = (size_t)snprintf(text, size, "%s; %s", o.desc, o.default_value);
    for (const retro_core_option_value *v = o.values; v->value && n < size; v++)
      if (strcmp(v->value, o.default_value) != 0)
        n += (size_t)snprintf(text + n, size - n, "|%s", v->value);
    core_variables[i] = {o.key, text};
  }
  core_variables[2] = {nullptr, nullptr};
}

static void core_options_offer(void) {
  if (!core_options[0].key)
    core_options_make();
  unsigned version = 0;
  if (frontend.environment(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version) && version >= 1 &&
      frontend.environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS, core_options))
    return;
  frontend.environment(RETRO_ENVIRONMENT_SET_VARIABLES, core_variables);
}

/* An option's value, or null where the frontend gives none. */
static const char *core_option(const char *key) {
  retro_variable variable = {key, nullptr};
  if (!frontend.environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable))
    return nullptr;
  return variable.value;
}

/* ---- starting ---- */

/* A game afresh: a replay from its own start, any other from the seed the
   options name and the box the content holds. False, with the reason in
   `why` (BOXFILE_MESSAGE_SIZE bytes), when that box cannot be read: the
   game has the empty box then. */
static bool core_game_start(char *why) {
  core = {};
  core.content = core_content;
  bool opened = true;
  if (core_content == CORE_REPLAY) {
    game_init(replay_seed(), false, 0);
    game_replay_start();
  } else {
    const char *seed = core_option("tumblegrit_seed");
    const char *emitters = core_option("tumblegrit_emitters");
    const bool seed_given = seed && strcmp(seed, "clock") != 0;
    game_start({seed_given, seed_given ? (unsigned)strtoul(seed, nullptr, 10) : 0u, false,
                !emitters || strcmp(emitters, "off") != 0},
               0);
    if (core_content == CORE_BOX) {
      opened = keep_start_read(core_content_path, why, BOXFILE_MESSAGE_SIZE);
      if (opened)
        keep_start_apply();
    }
  }
  /* the first caption is the start's, which the player has not changed:
     taken now, so that it does not cover what the host says of the start */
  caption_update();
  return opened;
}

/* ---- the libretro interface ---- */

extern "C" {

RETRO_API unsigned retro_api_version(void) {
  return RETRO_API_VERSION;
}

/* RetroArch calls retro_set_environment more than once, with a callback
   of its own between (to read the core's information), and answers the
   interfaces' questions only at some of the calls: they are asked when the
   content is loaded, where the callback is the one that stays. */
RETRO_API void retro_set_environment(retro_environment_t environment) {
  frontend.environment = environment;
  bool no_content = true;
  environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_content);
  core_options_offer();
}

static void core_interfaces_ask(void) {
  retro_log_callback log = {nullptr};
  frontend.log =
      frontend.environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : nullptr;
  frontend.messages = 0;
  frontend.environment(RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION, &frontend.messages);
  notice_log_set(core_game_log);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t video) {
  frontend.video = video;
}
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t audio) {
  frontend.audio = audio;
}
RETRO_API void retro_set_input_poll(retro_input_poll_t poll) {
  frontend.poll = poll;
}
RETRO_API void retro_set_input_state(retro_input_state_t input) {
  frontend.input = input;
}
RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API void retro_get_system_info(retro_system_info *info) {
  memset(info, 0, sizeof *info);
  info->library_name = "Tumblegrit";
  info->library_version = game_version;
  info->valid_extensions = "png|tgr";
  info->need_fullpath = true; /* read with the game's own readers */
  info->block_extract = false;
}

constexpr unsigned CORE_SAMPLE_RATE = 48000;

RETRO_API void retro_get_system_av_info(retro_system_av_info *info) {
  memset(info, 0, sizeof *info);
  info->geometry.base_width = info->geometry.max_width = SANDBOX_WIDTH;
  info->geometry.base_height = info->geometry.max_height = SANDBOX_HEIGHT;
  info->geometry.aspect_ratio = (float)SANDBOX_WIDTH / SANDBOX_HEIGHT;
  info->timing.fps = core_fps();
  info->timing.sample_rate = CORE_SAMPLE_RATE;
}

RETRO_API void retro_init(void) {
  /* the picture: the game's own, 5-6-5 as the frontend takes it, the
     handheld's screen with the toolbar over the box while paused */
  color_map_set(nullptr);
  sandbox_display_init(nullptr, 0, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  display_view_init(1);
  libretro_labels_set();
}

RETRO_API void retro_deinit(void) {}

RETRO_API bool retro_load_game(const retro_game_info *game) {
  core_interfaces_ask();
  retro_pixel_format format = RETRO_PIXEL_FORMAT_RGB565;
  if (!frontend.environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
    core_log(RETRO_LOG_ERROR, "the frontend shows no RGB565 picture");
    return false;
  }
  frontend.environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, (void *)core_descriptors());
  /* the boxes: in tumblegrit/ of the frontend's save folder, or nowhere */
  const char *saves = nullptr;
  if (!frontend.environment(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &saves) || !saves || !*saves ||
      snprintf(core_keep_folder, sizeof core_keep_folder, "%s/tumblegrit", saves) >=
          (int)sizeof core_keep_folder)
    core_keep_folder[0] = '\0';
  keep_place_set(KEEP_FOLDER_NAMED, core_keep_folder);

  core_content = CORE_NO_CONTENT;
  const char *path = game && game->path ? game->path : nullptr;
  if (path && snprintf(core_content_path, sizeof core_content_path, "%s", path) >=
                  (int)sizeof core_content_path) {
    core_log(RETRO_LOG_ERROR, "%s: the path is too long", path);
    return false;
  }
  if (path) {
    const size_t length = strlen(path);
    const bool replay = length > 4 && strcasecmp(path + length - 4, ".tgr") == 0;
    if (replay) {
      char message[REPLAY_MESSAGE_SIZE];
      if (!replay_load_file(path, message, sizeof message)) {
        core_log(RETRO_LOG_ERROR, "%s", message);
        core_message(message, 6000);
        return false;
      }
    }
    core_content = replay ? CORE_REPLAY : CORE_BOX;
  }
  char why[BOXFILE_MESSAGE_SIZE];
  if (core_game_start(why))
    return true;
  core_log(RETRO_LOG_ERROR, "%s", why);
  core_message(why, 6000);
  return false;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info *, size_t) {
  return false;
}

RETRO_API void retro_unload_game(void) {
  core_content = CORE_NO_CONTENT;
}

RETRO_API void retro_reset(void) {
  /* the box may have gone or changed since it was loaded: the game goes on
     from the empty box, said so, and a later restart tries the box again */
  char why[BOXFILE_MESSAGE_SIZE];
  if (core_game_start(why))
    return;
  char text[BOXFILE_MESSAGE_SIZE + 32];
  snprintf(text, sizeof text, "starting with an empty box: %s", why);
  core_log(RETRO_LOG_ERROR, "%s", text);
  core_message(text, 6000);
}

RETRO_API unsigned retro_get_region(void) {
  return RETRO_REGION_NTSC;
}

/* ---- a frame ---- */

/* Hands the game a console button's press or release when it changed; a
   change the game cannot take now is handed in at a later frame. */
static void core_console_set(int button, bool pressed) {
  if (core.console[button] == pressed)
    return;
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.jbutton.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.button = (Uint8)button;
  e.jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  if (eventhandler_event_intake(&e))
    core.console[button] = pressed;
}

/* Hands the game the press or release of key `k` of core_keys when it
   changed, as the desktop's key. */
static void core_key_set(int k, bool pressed) {
  const uint8_t bit = (uint8_t)(1u << k);
  if (!!(core.keys & bit) == pressed)
    return;
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.key.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = (SDLKey)core_keys[k].key;
  if (eventhandler_event_intake(&e))
    core.keys = (uint8_t)(pressed ? core.keys | bit : core.keys & ~bit);
}

/* A mouse button's press or release at the last position handed in. */
static void core_mouse_set(uint8_t button, bool pressed) {
  const uint8_t bit = (uint8_t)(1u << button);
  if (!!(core.mouse & bit) == pressed)
    return;
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.button.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = (Uint16)core.x;
  e.button.y = (Uint16)core.y;
  if (eventhandler_event_intake(&e))
    core.mouse = (uint8_t)(pressed ? core.mouse | bit : core.mouse & ~bit);
}

/* The pointer's -0x7fff..0x7fff over the picture as a pixel; false off it. */
static bool core_pointer_pixel(int value, int size, int *pixel) {
  /* RetroArch 1.14 reports a mouse off its window as the far corner's
     -0x7fff rather than as -0x8000: no pointer is there */
  if (value <= -0x7fff || value > 0x7fff)
    return false;
  const int p = (int)((long long)(value + 0x7fff) * size / 0xffff);
  *pixel = p < size ? p : size - 1;
  return true;
}

/* Reads the RetroPad, the mouse and the pointer, and hands the game what
   changed, as the console's buttons and the desktop's mouse. */
static void core_input_read(void) {
  frontend.poll();
  const retro_input_state_t in = frontend.input;
  bool pressed[GP2X_BUTTONS] = {};
  for (const core_button_t &b : core_buttons)
    pressed[b.console] = pressed[b.console] || in(0, RETRO_DEVICE_JOYPAD, 0, b.pad);
  for (int button = GP2X_BUTTON_DIRECTIONS; button < GP2X_BUTTONS; button++)
    core_console_set(button, pressed[button]);
  for (int k = 0; k < CORE_KEYS; k++)
    core_key_set(k, in(0, RETRO_DEVICE_JOYPAD, 0, core_keys[k].pad));
  const int held = gp2x_pad_direction(
      in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT) -
          in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT),
      in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN) -
          in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP),
      in(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X),
      in(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y));
  gp2x_pad_stick_hold(held, core_console_set);

  /* the pointer: the mouse over the picture on a desktop, a finger on a
     touch screen; a touch frontend reports (0, 0) while nothing touches */
  const bool touching = in(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_PRESSED) != 0;
  const int px = in(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_X);
  const int py = in(0, RETRO_DEVICE_POINTER, 0, RETRO_DEVICE_ID_POINTER_Y);
  int x = 0, y = 0;
  if ((touching || px != 0 || py != 0) && core_pointer_pixel(px, SANDBOX_WIDTH, &x) &&
      core_pointer_pixel(py, SANDBOX_HEIGHT, &y) && (!core.pointed || x != core.x || y != core.y)) {
    SDL_Event motion;
    memset(&motion, 0, sizeof motion);
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.x = (Uint16)x;
    motion.motion.y = (Uint16)y;
    if (eventhandler_event_intake(&motion)) {
      core.pointed = 1;
      core.x = (int16_t)x;
      core.y = (int16_t)y;
    }
  }
  if (!core.pointed)
    return; /* no button lands anywhere before the pointer has been somewhere */
  core_mouse_set(MOUSE_LEFT, touching || in(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_LEFT));
  core_mouse_set(MOUSE_RIGHT, in(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_RIGHT));
  core_mouse_set(MOUSE_MIDDLE, in(0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_MIDDLE));
  /* a turn of the wheel is a press and a release in one frame */
  static constexpr struct {
    unsigned id;
    uint8_t button;
  } wheel[] = {{RETRO_DEVICE_ID_MOUSE_WHEELUP, MOUSE_WHEEL_UP},
               {RETRO_DEVICE_ID_MOUSE_WHEELDOWN, MOUSE_WHEEL_DOWN}};
  for (const auto &turn : wheel)
    if (in(0, RETRO_DEVICE_MOUSE, 0, turn.id)) {
      core_mouse_set(turn.button, true);
      core_mouse_set(turn.button, false);
    }
}

/* What the caption would say, and the notices, as on-screen messages. */
static void core_messages_show(const game_answer_t &answer) {
  if (answer.notice) {
    core_message(answer.notice, NOTICE_MS);
  } else if (answer.caption) {
    /* the caption's parts, without the game's name: the frontend shows it */
    char parts[CAPTION_PARTS][CAPTION_SIZE], text[CAPTION_SIZE];
    const int n = caption_parts(parts);
    size_t used = 0;
    for (int i = 0; i < n && used < sizeof text; i++)
      used += (size_t)snprintf(text + used, sizeof text - used, "%s%s", i ? CAPTION_SEPARATOR : "",
                               parts[i]);
    core_message(text, 1500);
  }
}

/* A frame's sound: silence, as many samples as a frame's slot holds at the
   pace the frontend was told, from a small buffer in pieces: a slow
   replay's slot holds up to a second of them. */
static void core_silence(void) {
  static const int16_t silence[2 * 1024] = {};
  constexpr size_t piece = sizeof silence / sizeof silence[0] / 2;
  for (size_t left = CORE_SAMPLE_RATE / (unsigned)core_fps(); left > 0;) {
    const size_t n = left < piece ? left : piece;
    frontend.audio(silence, n);
    left -= n;
  }
}

RETRO_API void retro_run(void) {
  core_input_read();
  if (core.replay_over) {
    eventhandler_outside_take([](SDL_Event *) {}); /* the box stays as it ended */
  } else {
    /* the pointer is the frontend's, never moved by the game here */
    const game_answer_t answer = game_step(core.frames + 1, core_clock());
    if (answer.ran > 0)
      core.frames++;
    if (answer.ran < 0) {
      core.replay_over = 1;
      char text[GAME_REPLAY_REPORT_SIZE];
      const bool match = game_replay_report_text(&game_replay_result, text, sizeof text);
      core_log(match ? RETRO_LOG_INFO : RETRO_LOG_WARN, "%s", text);
      core_message(text, 10000);
    } else {
      core_messages_show(answer);
    }
  }
  frontend.video(screen.pixels, SANDBOX_WIDTH, SANDBOX_HEIGHT, (size_t)screen.pitch);
  core_silence();
}

/* ---- states ---- */

RETRO_API size_t retro_serialize_size(void) {
  return state_size_max(&core_state);
}

RETRO_API bool retro_serialize(void *data, size_t size) {
  char message[STATE_MESSAGE_SIZE];
  if (state_save((uint8_t *)data, size, &core_state, message, sizeof message))
    return true;
  core_log(RETRO_LOG_ERROR, "the state was not saved: %s", message);
  return false;
}

RETRO_API bool retro_unserialize(const void *data, size_t size) {
  char message[STATE_MESSAGE_SIZE];
  if (state_load((const uint8_t *)data, size, &core_state, message, sizeof message))
    return true;
  core_log(RETRO_LOG_ERROR, "the state was not loaded: %s", message);
  return false;
}

RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char *) {}

RETRO_API void *retro_get_memory_data(unsigned) {
  return nullptr;
}
RETRO_API size_t retro_get_memory_size(unsigned) {
  return 0;
}

} /* extern "C" */
