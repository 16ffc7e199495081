/*
** platform_web — the browser: Emscripten's built-in SDL on the page's
** canvas (web/index.html), built by scripts/web in place of
** platform_desktop.cpp.
**
** Emscripten's SDL differs from SDL 1.2 where the game would notice: every
** surface it makes is 32-bit and lives in the canvas, so the box's 16-bit
** picture is plain memory here and presenting converts it; keys without a
** character have other values (1024 plus a scan code); a gamepad's buttons
** are numbered as the browser's Gamepad API numbers them; and a loop that
** never returns freezes the page, so the browser calls each frame.
**
** The page keeps the box (saved as a picture, opened from one, kept in the
** browser's storage, shared as a link) with the browser's codecs; the cells
** become pixels and pixels cells here, through boxfile, and every change it
** makes to the box is one the undo history takes back.
**
** The page records a game into memory and hands the file's bytes out, and
** hands a replay's bytes in to be watched. What the page's own buttons do
** reaches the game past the event handler, so while a recording runs each is
** also kept as the input the game itself would take for it (a click on the
** control, Ctrl+Z or Ctrl+Y, Ctrl+O with its box), in the next frame: a
** replay does the same at the same point. While a replay plays, the page's
** buttons do nothing but pause and step it.
*/
#include "platform.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>

#include "boxfile.h"
#include "display.h"
#include "emitter.h"
#include "gp2xbuttons.h"
#include "history.h"
#include "keys.h"
#include "pen.h"
#include "replay.h"
#include "sandbox.h"
#include "toolbar.h"

/* ---- the picture ---- */

/* The renderer writes the picture (display_picture_plain) straight into
   memory: the browser build's SDL.h (web/include) says that a surface
   without SDL's lock flags needs no lock. Its 5-6-5 layout is the one the
   element colours take when the video surface is not 16-bit. */
static SDL_Surface *canvas = nullptr;

/* ---- the page ---- */

/* JavaScript bodies, which the C++ formatter would break. */
// clang-format off

/* A frame is on the canvas. */
EM_JS(void, page_frame_shown, (void), {
  if (Module.onFrame)
    Module.onFrame();
});

/* A statistics line, with a checksum of the picture so that a replay can be
   compared frame for frame. */
EM_JS(void, page_statistics_show, (int fps, int particles, int picture_sum), {
  if (Module.onStatistics)
    Module.onStatistics(fps, particles, picture_sum >>> 0);
});

/* How long the frame's work took, present included. */
EM_JS(void, page_frame_work, (double milliseconds), {
  if (Module.onFrameWork)
    Module.onFrameWork(milliseconds);
});

/* What the page's toolbar shows: the paint element, the radius, pause,
   each emitter's flag (bit i for emitter i) and flow, and how many steps can
   be undone and redone. */
EM_JS(void, page_state_show, (int element, int radius, int paused, int enabled, double flow0,
                              double flow1, double flow2, double flow3, int undo, int redo), {
  if (Module.onState)
    Module.onState(element, radius, paused, enabled, [flow0, flow1, flow2, flow3], undo, redo);
});

/* The game is set up and its first frame is next: the page puts back the
   box it keeps, or the one a shared link carries, now. */
EM_JS(void, page_started, (void), {
  if (Module.onStart)
    Module.onStart();
});

/* An element the page's toolbar offers: its index, name and colour (0xRRGGBB),
   and the element each emitter pours (index, emitter). */
EM_JS(void, page_element_show, (int index, const char *name, int rgb), {
  if (Module.onElement)
    Module.onElement(index, UTF8ToString(name), rgb);
});
EM_JS(void, page_emitter_show, (int emitter, int element), {
  if (Module.onEmitter)
    Module.onEmitter(emitter, element);
});

/* The game has ended (the page was closed while it ran). */
EM_JS(void, page_stopped, (void), {
  if (Module.onStop)
    Module.onStop();
});
// clang-format on

/* ---- video ---- */

void platform_video_init(void) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0)
    fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
  /* the pad's own button numbers would collide with the console's; the pump
     reads the pad and hands out console buttons instead */
  SDL_JoystickEventState(SDL_IGNORE);
}

int platform_scale_default(void) {
  return 1;
}

/* The canvas holds the box at one pixel a cell; the page scales it. */
SDL_Surface *platform_window_open(int, uint8_t) {
  canvas = SDL_SetVideoMode(SANDBOX_WIDTH, SANDBOX_HEIGHT, 32, SDL_SWSURFACE);
  if (!canvas)
    return nullptr;
  sandbox_display_init(display_picture_plain(), SANDBOX_WIDTH, SANDBOX_HEIGHT);
  return canvas;
}

/* ---- the page's toolbar ---- */

/* The state the page's toolbar shows, sent when it changes. */
static void page_state_update(void) {
  static int shown[6 + EMITTERS_COUNT] = {-1};
  int now[6 + EMITTERS_COUNT] = {(int)(pen.paint_element - elements),
                                 pen.radius,
                                 toolbar_paused_flag,
                                 0,
                                 history_undo_count(),
                                 history_redo_count()};
  for (int i = 0; i < EMITTERS_COUNT; i++) {
    now[3] |= emitter_placements[i].emitter_ptr->enabled_flag << i;
    memcpy(&now[6 + i], &emitter_placements[i].emitter_ptr->flow, sizeof(float));
  }
  if (memcmp(now, shown, sizeof now) == 0)
    return;
  memcpy(shown, now, sizeof now);
  page_state_show(now[0], now[1], now[2], now[3], emitter_placements[0].emitter_ptr->flow,
                  emitter_placements[1].emitter_ptr->flow, emitter_placements[2].emitter_ptr->flow,
                  emitter_placements[3].emitter_ptr->flow, now[4], now[5]);
}

/* ---- the page's input, kept in a recording ---- */

/* An input from the page's buttons, kept as one of the frame that runs
   next: the page calls between frames, ahead of that frame's events. */
static void page_record(replay_event_t e) {
  if (!replay_recording())
    return;
  e.frame = replay_frame + 1;
  e.cell_x = pen.x;
  e.cell_y = pen.y;
  replay_record_event(&e);
}

/* A key with Ctrl, pressed and let go: what the page's undo, redo and open
   stand for. */
static void page_record_control_key(int sym) {
  replay_event_t e = {};
  e.kind = REPLAY_KEY;
  e.sym = (uint16_t)sym;
  e.mod = KMOD_LCTRL;
  e.down_flag = 1;
  page_record(e);
  e.down_flag = 0;
  page_record(e);
}

/* A box the page opens: Ctrl+O, which a replay answers with its next box. */
static void page_record_box(const uint8_t *cells) {
  if (!replay_recording())
    return;
  page_record_control_key(SDLK_o);
  replay_record_box(replay_frame + 1, cells);
}

/* A key pressed and let go for the game to take in its next frame. */
static void page_key_push(int sym) {
  SDL_Event key = {};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = (SDLKey)sym;
  SDL_PushEvent(&key);
  key.type = SDL_KEYUP;
  key.key.state = SDL_RELEASED;
  SDL_PushEvent(&key);
}

/* A press of the toolbar's control of this kind and arg, as a click; kept
   as a left button pressed on that control (its release would lift a pen
   that paints, which the page's press does not). */
static void page_control(toolbar_kind_t kind, int arg) {
  const int index = toolbar_control_find(kind, arg);
  if (index < 0 || replay_playing_flag)
    return;
  replay_event_t e = {};
  e.kind = REPLAY_MOUSE;
  e.down_flag = 1;
  e.button = SDL_BUTTON_LEFT;
  e.place = REPLAY_PLACE_CONTROL;
  e.control_kind = (uint8_t)kind;
  e.control_arg = (uint8_t)arg;
  page_record(e);
  SDL_Event click = {};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  toolbar_control_press(index, &click);
}

/* What the page's buttons call, between frames. */
extern "C" {
EMSCRIPTEN_KEEPALIVE void page_element(int element) {
  if (element >= 0 && element < (int)ELEMENTS_MAX)
    page_control(TOOLBAR_ELEMENT, element);
}
EMSCRIPTEN_KEEPALIVE void page_radius(int larger) {
  page_control(larger ? TOOLBAR_RADIUS_UP : TOOLBAR_RADIUS_DOWN, 0);
}
EMSCRIPTEN_KEEPALIVE void page_emitter_toggle(int emitter) {
  page_control(TOOLBAR_EMITTER, emitter);
}
EMSCRIPTEN_KEEPALIVE void page_emitter_flow(int emitter, int more) {
  page_control(more ? TOOLBAR_EMITTER_MORE : TOOLBAR_EMITTER_LESS, emitter);
}
/* During a replay, pause and step are the replay's own: its p and n. */
EMSCRIPTEN_KEEPALIVE void page_pause(void) {
  if (replay_playing_flag)
    page_key_push(SDLK_p);
  page_control(TOOLBAR_PAUSE, 0);
}
EMSCRIPTEN_KEEPALIVE void page_step(void) {
  if (replay_playing_flag)
    page_key_push(SDLK_n);
  page_control(TOOLBAR_STEP, 0);
}
EMSCRIPTEN_KEEPALIVE void page_clear(void) {
  page_control(TOOLBAR_CLEAR, 0);
}
EMSCRIPTEN_KEEPALIVE int page_undo(void) {
  if (replay_playing_flag)
    return 0;
  page_record_control_key(SDLK_z);
  return history_undo();
}
EMSCRIPTEN_KEEPALIVE int page_redo(void) {
  if (replay_playing_flag)
    return 0;
  page_record_control_key(SDLK_y);
  return history_redo();
}
}

/* ---- the box as a picture, kept and shared ---- */

/* The page encodes and decodes pictures with the browser's own codec; the
   cells become pixels and pixels cells here, through boxfile, as on the
   desktop. Everything but a decoded picture lives in static storage; the
   picture's RGBA is reserved while one opens (between frames) and freed
   right after, so a running frame still allocates nothing. */
static uint8_t page_row[SANDBOX_WIDTH * BOXFILE_SCALE_MAX * 4];
static uint8_t page_cells[BOXFILE_CELLS];
/* The box at 4 bits a cell, cell 2i in the low half of byte i: what the page
   keeps in the browser's storage and compresses into a shared link. */
static uint8_t page_packed[BOXFILE_CELLS / 2];
static uint8_t *page_picture = nullptr;
static char page_message[BOXFILE_MESSAGE_SIZE];
static const char page_software[] = "Tumblegrit " TUMBLEGRIT_VERSION;

extern "C" {
/* The text chunks of a saved picture: Software's value, the format's key
   and its version, as the desktop writes them. */
EMSCRIPTEN_KEEPALIVE const char *page_text(int which) {
  return which == 0 ? page_software : which == 1 ? BOXFILE_FORMAT_KEY : BOXFILE_FORMAT_VERSION;
}

/* Row `y` of the box's picture at `scale` as RGBA (320 * scale pixels);
   null when the row or the scale is out of range. */
EMSCRIPTEN_KEEPALIVE const uint8_t *page_picture_row(int y, int scale) {
  if (scale < 1 || scale > BOXFILE_SCALE_MAX || y < 0 || y >= SANDBOX_HEIGHT * scale)
    return nullptr;
  boxfile_row_render(y, scale, page_row);
  return page_row;
}

/* Null when a picture of width x height may be decoded, else why not (the
   desktop's limits and words), checked before the browser decodes it. */
EMSCRIPTEN_KEEPALIVE const char *page_picture_check(int width, int height) {
  if (width < 1 || height < 1)
    snprintf(page_message, sizeof page_message, "the picture is empty");
  else if (width > BOXFILE_SIDE_MAX || height > BOXFILE_SIDE_MAX)
    snprintf(page_message, sizeof page_message, "the picture is %d x %d: more than %d a side",
             width, height, BOXFILE_SIDE_MAX);
  else if ((long long)width * height > BOXFILE_PIXELS_MAX)
    snprintf(page_message, sizeof page_message, "the picture is %d x %d: more than %ld pixels",
             width, height, BOXFILE_PIXELS_MAX);
  else
    return nullptr;
  return page_message;
}

/* Room for a decoded picture's RGBA rows, width * height * 4 bytes; null
   when its size is refused or the memory cannot be had. */
EMSCRIPTEN_KEEPALIVE uint8_t *page_picture_reserve(int width, int height) {
  free(page_picture);
  page_picture = nullptr;
  if (page_picture_check(width, height))
    return nullptr;
  page_picture = (uint8_t *)malloc((size_t)width * height * 4);
  return page_picture;
}

/* Opens the reserved picture as the box, a change that can be undone, and
   frees it. False, and the box as it was, when none is reserved. */
EMSCRIPTEN_KEEPALIVE int page_picture_open(int width, int height) {
  if (!page_picture || page_picture_check(width, height) || replay_playing_flag)
    return 0;
  boxfile_cells_from_rgba(page_picture, width, height, page_cells);
  free(page_picture);
  page_picture = nullptr;
  page_record_box(page_cells);
  history_record();
  boxfile_cells_set(page_cells);
  return 1;
}

/* The box packed (see page_packed), read from the grid now. */
EMSCRIPTEN_KEEPALIVE const uint8_t *page_box_pack(void) {
  boxfile_cells_get(page_cells);
  for (int i = 0; i < BOXFILE_CELLS / 2; i++)
    page_packed[i] = (uint8_t)(page_cells[2 * i] | page_cells[2 * i + 1] << 4);
  return page_packed;
}

/* Where the page writes a packed box for page_box_unpack. */
EMSCRIPTEN_KEEPALIVE uint8_t *page_box_packed(void) {
  return page_packed;
}

/* Writes the packed box as the box; `record`: as a change that can be
   undone (and kept in a recording). False, and the box as it was, when a
   cell names no element or a replay plays. */
EMSCRIPTEN_KEEPALIVE int page_box_unpack(int record) {
  if (replay_playing_flag)
    return 0;
  for (int i = 0; i < BOXFILE_CELLS / 2; i++) {
    page_cells[2 * i] = page_packed[i] & 0x0f;
    page_cells[2 * i + 1] = page_packed[i] >> 4;
    if (page_cells[2 * i] >= ELEMENTS_MAX || page_cells[2 * i + 1] >= ELEMENTS_MAX)
      return 0;
  }
  if (record) {
    page_record_box(page_cells);
    history_record();
  }
  boxfile_cells_set(page_cells);
  return 1;
}
}

/* ---- replays ---- */

/* A recording's file, built in memory (the page has no files) and
   downloaded when it ends; its size is the largest replay a reader takes. */
static uint8_t page_recording[REPLAY_FILE_MAX];
static size_t page_recording_size = 0;
static char page_replay_message[REPLAY_MESSAGE_SIZE];

extern "C" {
/* Starts recording the game from here, before its first frame: `seed` is
   the one it started with, `fps` its pace, and the box as it is now the
   starting box when `opened`. False when a recording runs already. */
EMSCRIPTEN_KEEPALIVE int page_record_start(uint32_t seed, int fps, int opened) {
  if (replay_recording())
    return 0;
  page_recording_size = 0;
  if (opened)
    boxfile_cells_get(page_cells);
  return replay_record_open_memory(page_recording, sizeof page_recording, seed, fps,
                                   opened ? page_cells : nullptr);
}

/* Ends the recording after the frames run so far (call between frames, or
   as a frame is shown); its bytes are then at page_recording_bytes. Null
   when it ended well, else why not. */
EMSCRIPTEN_KEEPALIVE const char *page_record_stop(void) {
  if (!replay_record_close(replay_frame, page_replay_message))
    return page_replay_message;
  page_recording_size = replay_record_size();
  return nullptr;
}
EMSCRIPTEN_KEEPALIVE const uint8_t *page_recording_bytes(void) {
  return page_recording;
}
EMSCRIPTEN_KEEPALIVE int page_recording_length(void) {
  return (int)page_recording_size;
}

/* Room for a replay file's first `size` bytes, between frames: at most one
   more than a reader takes, which tells it the file is too large, so no
   file asks for more memory than a replay can need. Null for a larger size
   or when the memory cannot be had. */
static uint8_t *page_replay_in = nullptr;
EMSCRIPTEN_KEEPALIVE uint8_t *page_replay_reserve(int size) {
  free(page_replay_in);
  page_replay_in = nullptr;
  if (size < 0 || (size_t)size > REPLAY_FILE_MAX + 1)
    return nullptr;
  page_replay_in = (uint8_t *)malloc(size > 0 ? (size_t)size : 1);
  return page_replay_in;
}

/* Checks the `size` reserved bytes as a replay, frees them, and keeps the
   replay to be played when the game starts (--replay): null when it is
   one, else the reader's one line why, and nothing kept. */
EMSCRIPTEN_KEEPALIVE const char *page_replay_load(int size) {
  if (replay_playing_flag) {
    /* the one loaded replay is being played */
    free(page_replay_in);
    page_replay_in = nullptr;
    snprintf(page_replay_message, sizeof page_replay_message,
             "a replay plays: reload the page, then watch this one");
    return page_replay_message;
  }
  const bool read = page_replay_in && size >= 0 &&
                    replay_load(page_replay_in, (size_t)size, page_replay_message) == REPLAY_FINE;
  if (!page_replay_in)
    snprintf(page_replay_message, sizeof page_replay_message, "not enough memory to read it");
  free(page_replay_in);
  page_replay_in = nullptr;
  return read ? nullptr : page_replay_message;
}
}

/* The elements and emitters, once, for the page to build its toolbar. */
static void page_toolbar_offer(void) {
  for (int i = 0; i < (int)ELEMENTS_MAX; i++) {
    const uint16_t c = elements[i].color; /* the picture's 5-6-5 */
    const int r = (c >> 11) << 3, g = ((c >> 5) & 0x3f) << 2, b = (c & 0x1f) << 3;
    page_element_show(i, sandbox_element_name(&elements[i]), r << 16 | g << 8 | b);
  }
  for (int i = 0; i < EMITTERS_COUNT; i++)
    page_emitter_show(i, (int)(emitter_placements[i].element_ptr - elements));
}

/* RGB565 to the canvas's bytes R, G, B, A; each channel's top bits are
   repeated into its low bits, so white stays 255. Unlocking the canvas puts
   the pixels onto it. */
void platform_present(void) {
  static bool offered = false;
  if (!offered) {
    page_toolbar_offer();
    offered = true;
  }
  page_state_update();
  if (!canvas || SDL_LockSurface(canvas) < 0)
    return;
  uint32_t *out = (uint32_t *)canvas->pixels;
  const uint16_t *in = (const uint16_t *)display_picture_plain()->pixels;
  for (int i = 0; i < SANDBOX_WIDTH * SANDBOX_HEIGHT; i++) {
    const uint32_t p = in[i];
    const uint32_t r = p >> 11, g = (p >> 5) & 0x3f, b = p & 0x1f;
    out[i] = 0xff000000u | (b << 3 | b >> 2) << 16 | (g << 2 | g >> 4) << 8 | (r << 3 | r >> 2);
  }
  SDL_UnlockSurface(canvas);
  page_frame_shown();
}

/* ---- keys ---- */

/* Emscripten's key values for keys without a character, and the browsers'
   codes for three punctuation keys that it passes on untranslated, with the
   values the game knows them by. */
struct platform_key_t {
  int32_t browser;
  int game;
};

static constexpr platform_key_t platform_keys[] = {
    {SDLK_KP_0, KEY_KP0},
    {SDLK_KP_1, KEY_KP1},
    {SDLK_KP_2, KEY_KP2},
    {SDLK_KP_3, KEY_KP3},
    {SDLK_KP_4, KEY_KP4},
    {SDLK_KP_5, KEY_KP5},
    {SDLK_KP_6, KEY_KP6},
    {SDLK_KP_7, KEY_KP7},
    {SDLK_KP_8, KEY_KP8},
    {SDLK_KP_9, KEY_KP9},
    {SDLK_KP_PERIOD, KEY_KP_PERIOD},
    {SDLK_KP_DIVIDE, KEY_KP_DIVIDE},
    {SDLK_KP_MULTIPLY, KEY_KP_MULTIPLY},
    {SDLK_KP_MINUS, KEY_KP_MINUS},
    {SDLK_KP_PLUS, KEY_KP_PLUS},
    {SDLK_KP_ENTER, KEY_KP_ENTER}, /* arrives as Return (same key code): Start either way */
    {SDLK_KP_EQUALS, KEY_KP_EQUALS},
    {SDLK_UP, KEY_UP},
    {SDLK_DOWN, KEY_DOWN},
    {SDLK_RIGHT, KEY_RIGHT},
    {SDLK_LEFT, KEY_LEFT},
    {SDLK_INSERT, KEY_INSERT},
    {SDLK_HOME, KEY_HOME},
    {SDLK_END, KEY_END},
    {SDLK_PAGEUP, KEY_PAGEUP},
    {SDLK_PAGEDOWN, KEY_PAGEDOWN},
    {SDLK_F1, KEY_F1},
    {SDLK_F2, KEY_F1 + 1},
    {SDLK_F3, KEY_F1 + 2},
    {SDLK_F4, KEY_F1 + 3},
    {SDLK_F5, KEY_F1 + 4},
    {SDLK_F6, KEY_F1 + 5},
    {SDLK_F7, KEY_F1 + 6},
    {SDLK_F8, KEY_F1 + 7},
    {SDLK_F9, KEY_F1 + 8},
    {SDLK_F10, KEY_F1 + 9},
    {SDLK_F11, KEY_F11},
    {SDLK_F12, KEY_F1 + 11},
    {SDLK_F13, KEY_F1 + 12},
    {SDLK_F14, KEY_F1 + 13},
    {SDLK_F15, KEY_F15},
    /* Chromium's and Safari's key codes of '=', '-' and ';' */
    {187, '='},
    {189, '-'},
    {186, ';'},
};
static constexpr int platform_keys_repeat =
    gp2x_binding_repeat_find((int)(sizeof platform_keys / sizeof platform_keys[0]),
                             [](int i) { return (int)platform_keys[i].browser; });
static_assert(gp2x_binding_unique<platform_keys_repeat>(), "a browser key twice in platform_keys");

/* The game's value of a browser key value: a character's own code, a
   named key's keys.h value, or KEY_LAST for the rest (Shift, Num Lock, ...),
   which no binding reaches. */
static int platform_key(int32_t browser) {
  for (const platform_key_t &k : platform_keys)
    if (k.browser == browser)
      return k.game;
  return browser >= 0 && browser < KEY_LAST ? browser : KEY_LAST;
}

/* ---- the gamepad ---- */

/* A standard gamepad's buttons (the Gamepad API's standard layout) by what
   they do: the bottom face button paints, right and left step the element
   forwards and back, top switches the emitter; the right shoulder makes the
   pen bigger, the left smaller; the right trigger raises the flow, the left
   lowers it; Back clears; Start and the stick press pause. */
struct platform_pad_button_t {
  int pad;
  gp2x_button_t console;
};

static constexpr platform_pad_button_t platform_pad_buttons[] = {
    {0, GP2X_BUTTON_B},            /* A / cross: paint */
    {1, GP2X_BUTTON_X},            /* B / circle: next element */
    {2, GP2X_BUTTON_A},            /* X / square: previous element */
    {3, GP2X_BUTTON_Y},            /* Y / triangle: the selected emitter on or off */
    {4, GP2X_BUTTON_R},            /* left shoulder: smaller pen */
    {5, GP2X_BUTTON_L},            /* right shoulder: bigger pen */
    {6, GP2X_BUTTON_VOLUME_DOWN},  /* left trigger: less flow */
    {7, GP2X_BUTTON_VOLUME_UP},    /* right trigger: more flow */
    {8, GP2X_BUTTON_SELECT},       /* Back: clear */
    {9, GP2X_BUTTON_STICK_PRESS},  /* Start: pause */
    {10, GP2X_BUTTON_STICK_PRESS}, /* left stick press: pause */
};
static constexpr int platform_pad_buttons_repeat =
    gp2x_binding_repeat_find((int)(sizeof platform_pad_buttons / sizeof platform_pad_buttons[0]),
                             [](int i) { return platform_pad_buttons[i].pad; });
static_assert(gp2x_binding_unique<platform_pad_buttons_repeat>(),
              "a pad button twice in platform_pad_buttons");
constexpr int PAD_UP = 12, PAD_DOWN = 13, PAD_LEFT = 14, PAD_RIGHT = 15; /* the d-pad */
constexpr int PAD_STICK_THRESHOLD = 16384; /* half way, of SDL's -32768..32767 */

static SDL_Joystick *pad = nullptr;
static uint8_t console_pressed[GP2X_BUTTONS];

/* Console button events waiting to be taken, ahead of SDL's queue. */
constexpr int PAD_EVENTS = 64;
static SDL_Event pad_events[PAD_EVENTS];
static int pad_events_first = 0, pad_events_count = 0;

/* Queues a press or release of a console button when it changes; a full
   queue keeps the old state, so the change is queued by a later pump. */
static void console_button_set(int button, bool pressed) {
  if (console_pressed[button] == pressed || pad_events_count == PAD_EVENTS)
    return;
  console_pressed[button] = pressed;
  SDL_Event *e = &pad_events[(pad_events_first + pad_events_count++) % PAD_EVENTS];
  *e = SDL_Event{};
  e->jbutton.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e->jbutton.which = 0;
  e->jbutton.button = (Uint8)button;
  e->jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
}

/* Reads the pad and queues what changed as console buttons. A browser shows
   a pad only once one of its buttons was pressed, so it is opened when it
   appears. SDL_JoystickUpdate is not called: Emscripten's would queue the
   pad's own button numbers as events even while they are ignored, and the
   reads below ask the browser directly. */
static void pad_poll(void) {
  if (!pad && !(pad = SDL_JoystickOpen(0)))
    return;
  bool pressed[GP2X_BUTTONS] = {};
  for (const platform_pad_button_t &b : platform_pad_buttons)
    pressed[b.console] = pressed[b.console] || SDL_JoystickGetButton(pad, b.pad);
  for (int button = GP2X_BUTTON_DIRECTIONS; button < GP2X_BUTTONS; button++)
    console_button_set(button, pressed[button]);
  int dx = SDL_JoystickGetButton(pad, PAD_RIGHT) - SDL_JoystickGetButton(pad, PAD_LEFT);
  int dy = SDL_JoystickGetButton(pad, PAD_DOWN) - SDL_JoystickGetButton(pad, PAD_UP);
  if (dx == 0 && dy == 0) {
    const int x = SDL_JoystickGetAxis(pad, 0), y = SDL_JoystickGetAxis(pad, 1);
    dx = (x > PAD_STICK_THRESHOLD) - (x < -PAD_STICK_THRESHOLD);
    dy = (y > PAD_STICK_THRESHOLD) - (y < -PAD_STICK_THRESHOLD);
  }
  /* one direction at a time, like the console's stick: the old one is
     released before the new one is pressed */
  const int held = gp2x_button_direction(dx, dy);
  for (int direction = 0; direction < GP2X_BUTTON_DIRECTIONS; direction++)
    if (direction != held)
      console_button_set(direction, false);
  if (held >= 0)
    console_button_set(held, true);
}

/* ---- events ---- */

void platform_events_pump(void) {
  /* the page's events are already in SDL's queue: the browser delivers them
     between frames */
  pad_poll();
}

int platform_events_take(SDL_Event *to, int room) {
  int taken = 0;
  for (; taken < room && pad_events_count > 0; taken++) {
    to[taken] = pad_events[pad_events_first];
    pad_events_first = (pad_events_first + 1) % PAD_EVENTS;
    pad_events_count--;
  }
  /* one at a time: Emscripten's SDL_PeepEvents hands out only one */
  for (; taken < room && SDL_PollEvent(&to[taken]); taken++) {
    SDL_Event *e = &to[taken];
    if (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP)
      e->key.keysym.sym = platform_key(e->key.keysym.sym);
  }
  return taken;
}

void platform_events_intake_set(bool (*)(const SDL_Event *)) {
  /* the page's events wait in SDL's queue, which has no limit here */
}

/* ---- the rest ---- */

/* The page's status line shows them instead of standard output. */
bool platform_statistics_show(int fps, int particles) {
  uint32_t sum = 2166136261u; /* FNV-1a over the picture's pixels */
  const uint16_t *pixels = (const uint16_t *)display_picture_plain()->pixels;
  for (int i = 0; i < SANDBOX_WIDTH * SANDBOX_HEIGHT; i++) {
    sum = (sum ^ (pixels[i] & 0xffu)) * 16777619u;
    sum = (sum ^ (pixels[i] >> 8)) * 16777619u;
  }
  page_statistics_show(fps, particles, (int)sum);
  return true;
}

bool platform_quit_bound(void) {
  return false;
}

/* A page has no menu to go back to; the frames end only with the page,
   and the hand-over is never reached. */
void platform_menu_hand_over(void) {}

/* The browser calls run_tick at its display's rate (requestAnimationFrame);
   a frame runs when the wait it asked for has passed, so a 120 Hz display
   does not run the game twice as fast. The slack takes in the callbacks'
   jitter, and the pacing's own schedule keeps the rate from drifting. */
constexpr double RUN_SLACK_MS = 2.0;
static int (*run_frame)(void) = nullptr;
static double run_due_ms = 0.0;

static void run_tick(void) {
  const double start = emscripten_get_now();
  if (start + RUN_SLACK_MS < run_due_ms)
    return;
  const int wait = run_frame();
  page_frame_work(emscripten_get_now() - start);
  if (wait < 0) {
    emscripten_cancel_main_loop();
    page_stopped();
    return;
  }
  run_due_ms = emscripten_get_now() + wait / 1000.0;
}

void platform_run(int (*frame)(void), void (*)(void)) {
  run_frame = frame;
  run_due_ms = 0.0;
  page_started();
  emscripten_set_main_loop(run_tick, 0, 1);
}
