/*
** page — the game's host in a browser page (web/index.html), on
** Emscripten's built-in SDL and the page's canvas; built by scripts/web in
** place of the desktop's.
**
** Emscripten's SDL differs from SDL 1.2 where the game would notice: every
** surface it makes is 32-bit and lives in the canvas, so the box is drawn
** into the game's own 16-bit picture and presenting converts it; keys
** without a character have other values (1024 plus a scan code), mapped to
** the game's (keys.h) before it sees them; a gamepad's buttons are numbered
** as the browser's Gamepad API numbers them, read here as the console's;
** and a loop that never returns freezes the page, so the browser calls each
** frame.
**
** The page shows its own toolbar in HTML, and the help: the game draws
** nothing over the box. A button of that toolbar is the click on the same
** control of the game's panel (game_control_click), so it takes the same
** input route as a click on the desktop and a recording keeps it as one.
** The page keeps the box (saved as a picture, opened from one, kept in the
** browser's storage, shared as a link) with the browser's codecs; the cells
** become pixels and pixels cells through boxfile. A picture or a link
** opened during the game is handed to the game as the box the next open
** takes (keep_box_stage) and opened by Ctrl+O through the same route, a
** change undo takes back, kept in a recording with its box.
**
** The page records a game into memory and hands the file's bytes out, and
** hands a replay's bytes in to be watched; while a replay plays, the page's
** buttons only pause and step it.
*/
#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>

#include "boxfile.h"
#include "caption.h"
#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "fpscounter.h"
#include "game.h"
#include "gp2xbuttons.h"
#include "history.h"
#include "keep.h"
#include "keys.h"
#include "notice.h"
#include "options.h"
#include "pace.h"
#include "particle-counter.h"
#include "pause.h"
#include "pen.h"
#include "replay.h"
#include "sandbox.h"
#include "toolbar.h"
#include "tools.h"
#include "version.h"
#include "view.h"

/* The canvas: Emscripten's 32-bit surface that the picture is shown in. */
static SDL_Surface *canvas = nullptr;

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

/* The page's state line, part by part: the caption's parts after the
   game's name. */
EM_JS(void, page_state_line_begin, (void), { Module.stateLine = []; });
EM_JS(void, page_state_line_part, (const char *part), {
  Module.stateLine.push(UTF8ToString(part));
});
EM_JS(void, page_state_line_end, (void), {
  if (Module.onStateLine)
    Module.onStateLine(Module.stateLine);
});

/* What the page's tools show: the tool (tools_kind_t), and whether there
   is a selection, a stamp, a paste under way, holes and the magnifier. */
EM_JS(void, page_tools_show, (int tool, int selection, int stamp, int paste, int holes,
                              int magnifier), {
  if (Module.onTools)
    Module.onTools(tool, selection, stamp, paste, holes, magnifier);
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

/* Whether the pointer has left the canvas since this was last asked, and
   came back with no motion over it. */
EM_JS(int, page_pointer_left, (void), {
  return Module.pointerLeft ? Module.pointerLeft() : 0;
});

/* The game has ended (the page was closed while it ran). */
EM_JS(void, page_stopped, (void), {
  if (Module.onStop)
    Module.onStop();
});
// clang-format on

/* ---- the page's toolbar ---- */

/* The state the page's toolbar shows, sent when it changes. */
static void page_state_update(void) {
  static view_t shown;
  static bool shown_valid = false;
  const view_t now = view_get();
  if (shown_valid && view_same(now, shown))
    return;
  if (!shown_valid || now.tool != shown.tool || now.selection != shown.selection ||
      now.stamp != shown.stamp || now.paste != shown.paste || now.holes != shown.holes ||
      now.magnifier != shown.magnifier)
    page_tools_show(now.tool, now.selection, now.stamp, now.paste, now.holes, now.magnifier);
  int enabled = 0;
  for (int i = 0; i < EMITTERS_COUNT; i++)
    enabled |= now.enabled[i] << i;
  page_state_show(now.element, now.radius, now.paused, enabled, now.flow[0], now.flow[1],
                  now.flow[2], now.flow[3], now.undo, now.redo);
  shown = now;
  shown_valid = true;
}

/* The caption's parts after the game's name, for the page's state line,
   when the caption changed. */
static void page_caption_show(const char *caption) {
  SDL_WM_SetCaption(caption, nullptr);
  char parts[CAPTION_PARTS][CAPTION_SIZE];
  const int n = caption_parts(parts);
  page_state_line_begin();
  for (int i = 0; i < n; i++)
    page_state_line_part(parts[i]);
  page_state_line_end();
}

/* The elements and emitters, once, for the page to build its toolbar: each
   element's colour as the canvas shows it. */
static void page_toolbar_offer(void) {
  for (int i = 0; i < (int)ELEMENTS_MAX; i++) {
    uint8_t rgb[3];
    boxfile_element_rgb((uint32_t)i, rgb);
    page_element_show(i, sandbox_element_name(&elements[i]), rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
  }
  for (int i = 0; i < EMITTERS_COUNT; i++)
    page_emitter_show(i, (int)(emitter_placements[i].element_ptr - elements));
}

/* A key pressed and let go, handed to the game as the player's. */
static void page_key_tap(int sym, int mod) {
  SDL_Event key = {};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = (SDLKey)sym;
  key.key.keysym.mod = (SDLMod)mod;
  eventhandler_event_intake(&key);
  key.type = SDL_KEYUP;
  key.key.state = SDL_RELEASED;
  eventhandler_event_intake(&key);
}

/* What the page's buttons call, between frames: clicks on the controls of
   the game's panel, taken in with the other input of the next frame. */
extern "C" {
EMSCRIPTEN_KEEPALIVE void page_element(int element) {
  game_control_click(TOOLBAR_ELEMENT, element);
}
EMSCRIPTEN_KEEPALIVE void page_radius(int larger) {
  game_control_click(larger ? TOOLBAR_RADIUS_UP : TOOLBAR_RADIUS_DOWN, 0);
}
EMSCRIPTEN_KEEPALIVE void page_emitter_toggle(int emitter) {
  game_control_click(TOOLBAR_EMITTER, emitter);
}
EMSCRIPTEN_KEEPALIVE void page_emitter_flow(int emitter, int more) {
  game_control_click(more ? TOOLBAR_EMITTER_MORE : TOOLBAR_EMITTER_LESS, emitter);
}
/* During a replay, pause and step are the replay viewer's own. */
EMSCRIPTEN_KEEPALIVE void page_pause(void) {
  if (replay_playing_flag)
    game_viewer_pause_toggle();
  else
    game_control_click(TOOLBAR_PAUSE, 0);
}
EMSCRIPTEN_KEEPALIVE void page_step(void) {
  if (replay_playing_flag)
    game_viewer_step();
  else
    game_control_click(TOOLBAR_STEP, 0);
}
EMSCRIPTEN_KEEPALIVE void page_clear(void) {
  game_control_click(TOOLBAR_CLEAR, 0);
}
EMSCRIPTEN_KEEPALIVE void page_undo(void) {
  game_control_click(TOOLBAR_UNDO, 0);
}
EMSCRIPTEN_KEEPALIVE void page_redo(void) {
  game_control_click(TOOLBAR_REDO, 0);
}
/* The drawing tools: a tool by its number, copy (or cut), paste, holes and
   the magnifier, as their controls. */
EMSCRIPTEN_KEEPALIVE void page_tool(int kind) {
  game_control_click(TOOLBAR_TOOL, kind);
}
EMSCRIPTEN_KEEPALIVE void page_copy(int cut) {
  game_control_click(cut ? TOOLBAR_CUT : TOOLBAR_COPY, 0);
}
EMSCRIPTEN_KEEPALIVE void page_paste(void) {
  game_control_click(TOOLBAR_PASTE, 0);
}
EMSCRIPTEN_KEEPALIVE void page_holes(void) {
  game_control_click(TOOLBAR_HOLES, 0);
}
EMSCRIPTEN_KEEPALIVE void page_magnifier(void) {
  game_control_click(TOOLBAR_MAGNIFIER, 0);
}

/* What the page's reading of files must not go beyond, as the game reads
   them: 0 a picture file's bytes, 1 a replay file's bytes (one more than a
   reader takes tells it the file is too large), 2 a packed box's bytes. */
EMSCRIPTEN_KEEPALIVE double page_limit(int which) {
  return which == 0   ? (double)BOXFILE_BYTES_MAX
         : which == 1 ? (double)REPLAY_FILE_MAX + 1
                      : (double)BOXFILE_PACKED;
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
/* The box packed (boxfile_cells_pack): what the page keeps in the browser's
   storage and compresses into a shared link. */
static uint8_t page_packed[BOXFILE_PACKED];
static uint8_t *page_picture = nullptr;
static char page_message[BOXFILE_MESSAGE_SIZE];

/* Opens `cells` as the box during the game: the box the next open takes,
   and Ctrl+O to open it, as the player's input. */
static void page_box_open(const uint8_t *cells) {
  keep_box_stage(cells);
  page_key_tap(SDLK_o, KMOD_LCTRL);
}

extern "C" {
/* The text chunks of a saved picture: Software's value, the format's key
   and its version, as the desktop writes them. */
EMSCRIPTEN_KEEPALIVE const char *page_text(int which) {
  return which == 0 ? game_software : which == 1 ? BOXFILE_FORMAT_KEY : BOXFILE_FORMAT_VERSION;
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

/* Opens the reserved picture as the box in the next frame, a change that
   can be undone, and frees it. False, and the box as it is, when none is
   reserved or a replay plays. */
EMSCRIPTEN_KEEPALIVE int page_picture_open(int width, int height) {
  if (!page_picture || page_picture_check(width, height) || replay_playing_flag)
    return 0;
  boxfile_cells_from_rgba(page_picture, width, height, page_cells);
  free(page_picture);
  page_picture = nullptr;
  page_box_open(page_cells);
  return 1;
}

/* The stamp's width (0) or height (1) in cells; 0 without a stamp. */
EMSCRIPTEN_KEEPALIVE int page_stamp_size(int which) {
  return which ? tools.stamp_h : tools.stamp_w;
}

/* Row `y` of the stamp's picture at `scale` as RGBA; null out of range. */
EMSCRIPTEN_KEEPALIVE const uint8_t *page_stamp_row(int y, int scale) {
  if (scale < 1 || scale > BOXFILE_SCALE_MAX || y < 0 || y >= tools.stamp_h * scale)
    return nullptr;
  boxfile_stamp_row_render(&tools_stamp[0][0], tools.stamp_w, y, scale, page_row);
  return page_row;
}

/* Opens the reserved picture as the stamp in the next frame, by the box
   file's rules for stamps (`cells_w` x `cells_h` from a saved stamp's
   chunk, 0 without one), and frees it. False when none is reserved or a
   replay plays. */
EMSCRIPTEN_KEEPALIVE int page_stamp_open(int width, int height, int cells_w, int cells_h) {
  if (!page_picture || page_picture_check(width, height) || replay_playing_flag)
    return 0;
  boxfile_fit_t fit;
  boxfile_stamp_fit(width, height, cells_w, cells_h, &fit);
  memset(page_cells, ELEMENT_NOTHING, sizeof page_cells);
  for (int y = 0; y < height; y++)
    boxfile_cells_from_row(&fit, y, page_picture + (size_t)y * width * 4, page_cells);
  free(page_picture);
  page_picture = nullptr;
  keep_stamp_stage(page_cells, fit.fit_w, fit.fit_h);
  game_control_click(TOOLBAR_STAMP_OPEN, 0);
  return 1;
}

/* The box packed (see page_packed), read from the grid now. */
EMSCRIPTEN_KEEPALIVE const uint8_t *page_box_pack(void) {
  boxfile_cells_get(page_cells);
  boxfile_cells_pack(page_cells, page_packed);
  return page_packed;
}

/* Where the page writes a packed box for page_box_unpack. */
EMSCRIPTEN_KEEPALIVE uint8_t *page_box_packed(void) {
  return page_packed;
}

/* The packed box as the box: `how` 0, at the start, the box as it was
   left; 1, at the start, as a change undo takes back; 2, during the game,
   opened in the next frame (page_box_open). False, and the box as it is,
   when a cell names no element or a replay plays. */
EMSCRIPTEN_KEEPALIVE int page_box_unpack(int how) {
  if (replay_playing_flag || !boxfile_cells_unpack(page_packed, page_cells))
    return 0;
  if (how == 2)
    page_box_open(page_cells);
  else if (how == 1)
    history_box_apply(page_cells);
  else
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
static int page_frames = 0;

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
  if (!replay_record_close(page_frames, page_replay_message, sizeof page_replay_message))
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
  const bool read =
      page_replay_in && size >= 0 &&
      replay_load(page_replay_in, (size_t)size, page_replay_message, sizeof page_replay_message);
  if (!page_replay_in)
    snprintf(page_replay_message, sizeof page_replay_message, "not enough memory to read it");
  free(page_replay_in);
  page_replay_in = nullptr;
  return read ? nullptr : page_replay_message;
}
}

/* ---- keys ---- */

/* Emscripten's key values for keys without a character, and the browsers'
   codes for three punctuation keys that it passes on untranslated, with the
   values the game knows them by. */
struct page_key_t {
  int32_t browser;
  int game;
};

static constexpr page_key_t page_keys[] = {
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
    /* Shift and Ctrl: held, a drag is a line or a rectangle */
    {SDLK_RSHIFT, KEY_RSHIFT},
    {SDLK_LSHIFT, KEY_LSHIFT},
    {SDLK_RCTRL, KEY_RCTRL},
    {SDLK_LCTRL, KEY_LCTRL},
    /* Chromium's and Safari's key codes of '=', '-' and ';' */
    {187, '='},
    {189, '-'},
    {186, ';'},
};
static constexpr int page_keys_repeat = gp2x_binding_repeat_find(
    (int)(sizeof page_keys / sizeof page_keys[0]), [](int i) { return (int)page_keys[i].browser; });
static_assert(gp2x_binding_unique<page_keys_repeat>(), "a browser key twice in page_keys");

/* The game's value of a browser key value: a character's own code, a
   named key's keys.h value, or KEY_LAST for the rest (Shift, Num Lock, ...),
   which no binding reaches. */
static int page_key(int32_t browser) {
  for (const page_key_t &k : page_keys)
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
struct page_pad_button_t {
  int pad;
  gp2x_button_t console;
};

static constexpr page_pad_button_t page_pad_buttons[] = {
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
static constexpr int page_pad_buttons_repeat =
    gp2x_binding_repeat_find((int)(sizeof page_pad_buttons / sizeof page_pad_buttons[0]),
                             [](int i) { return page_pad_buttons[i].pad; });
static_assert(gp2x_binding_unique<page_pad_buttons_repeat>(),
              "a pad button twice in page_pad_buttons");
constexpr int PAD_UP = 12, PAD_DOWN = 13, PAD_LEFT = 14, PAD_RIGHT = 15; /* the d-pad */

static SDL_Joystick *pad = nullptr;
static uint8_t console_pressed[GP2X_BUTTONS];

/* Hands the game a press or release of a console button when it changes;
   while the game takes no more input the old state stays, so the change is
   handed in by a later frame. */
static void console_button_set(int button, bool pressed) {
  if (console_pressed[button] == pressed)
    return;
  SDL_Event e = {};
  e.jbutton.type = pressed ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.which = 0;
  e.jbutton.button = (Uint8)button;
  e.jbutton.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  if (eventhandler_event_intake(&e))
    console_pressed[button] = pressed;
}

/* Reads the pad and hands the game what changed as console buttons. A browser shows
   a pad only once one of its buttons was pressed, so it is opened when it
   appears. SDL_JoystickUpdate is not called: Emscripten's would queue the
   pad's own button numbers as events even while they are ignored, and the
   reads below ask the browser directly. */
static void pad_poll(void) {
  if (!pad && !(pad = SDL_JoystickOpen(0)))
    return;
  bool pressed[GP2X_BUTTONS] = {};
  for (const page_pad_button_t &b : page_pad_buttons)
    pressed[b.console] = pressed[b.console] || SDL_JoystickGetButton(pad, b.pad);
  for (int button = GP2X_BUTTON_DIRECTIONS; button < GP2X_BUTTONS; button++)
    console_button_set(button, pressed[button]);
  const int held = gp2x_pad_direction(
      SDL_JoystickGetButton(pad, PAD_RIGHT) - SDL_JoystickGetButton(pad, PAD_LEFT),
      SDL_JoystickGetButton(pad, PAD_DOWN) - SDL_JoystickGetButton(pad, PAD_UP),
      SDL_JoystickGetAxis(pad, 0), SDL_JoystickGetAxis(pad, 1));
  gp2x_pad_stick_hold(held, console_button_set);
}

/* ---- the frames ---- */

/* Moves what has happened since the last frame into the game: the
   gamepad's changes as the console's buttons, then the page's events, keys
   in the game's values. */
static void page_events_gather(void) {
  pad_poll();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
      event.key.keysym.sym = (SDLKey)page_key(event.key.keysym.sym);
    eventhandler_event_intake(&event);
  }
  /* after the motions that came before it: the pen's outline shows nowhere
     until the pointer is back */
  if (page_pointer_left()) {
    SDL_Event left = {};
    left.type = SDL_ACTIVEEVENT;
    left.active.gain = 0;
    left.active.state = SDL_APPMOUSEFOCUS;
    eventhandler_event_intake(&left);
  }
}

/* The page's clock in microseconds, wrapping around in 32 bits. */
static int page_clock(void) {
  return (int)(uint32_t)(uint64_t)(emscripten_get_now() * 1000.0);
}

/* RGB565 to the canvas's bytes R, G, B, A, each channel widened (white
   stays 255). Unlocking the canvas puts the pixels onto it. */
static void page_present(const char *caption) {
  static bool offered = false;
  if (!offered) {
    page_toolbar_offer();
    offered = true;
  }
  page_state_update();
  if (caption)
    page_caption_show(caption);
  if (!canvas || SDL_LockSurface(canvas) < 0)
    return;
  uint32_t *out = (uint32_t *)canvas->pixels;
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    const uint16_t *in = (const uint16_t *)((const uint8_t *)screen.pixels + y * screen.pitch);
    for (int x = 0; x < SANDBOX_WIDTH; x++) {
      const color_rgb_t c = color_565_widen(in[x]);
      *out++ = 0xff000000u | (uint32_t)c.b << 16 | (uint32_t)c.g << 8 | c.r;
    }
  }
  SDL_UnlockSurface(canvas);
  page_frame_shown();
}

/* A statistics line's figures, with a checksum of the picture so that a
   replay can be compared frame for frame. */
static void page_statistics(void) {
  uint32_t sum = 2166136261u; /* FNV-1a over the picture's pixels */
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    const uint16_t *pixels = (const uint16_t *)((const uint8_t *)screen.pixels + y * screen.pitch);
    for (int x = 0; x < SANDBOX_WIDTH; x++) {
      sum = (sum ^ (pixels[x] & 0xffu)) * 16777619u;
      sum = (sum ^ (pixels[x] >> 8)) * 16777619u;
    }
  }
  page_statistics_show(fps_counter_framerate_get(), sandbox_particles_count(), (int)sum);
}

/* The browser calls page_tick at its display's rate (requestAnimationFrame);
   a frame runs when the wait it asked for has passed, so a 120 Hz display
   does not run the game twice as fast. The slack takes in the callbacks'
   jitter, and the pacing's own schedule keeps the rate from drifting. */
constexpr double PAGE_SLACK_MS = 2.0;
static pace_t page_pace;
static double page_due_ms = 0.0;
static bool page_watching = false;

/* One frame: its input, the game's frame (or the replay's), what it shows;
   false once the frames have ended (a replay played out or stopped). */
static bool page_frame(void) {
  page_events_gather();
  const game_answer_t answer = game_step(page_frames + 1, page_clock());
  if (answer.ran < 0) {
    /* the frames end long after main returned: the page's last line */
    char text[GAME_REPLAY_REPORT_SIZE];
    game_replay_report_text(&game_replay_result, text, sizeof text);
    puts(text);
    return false;
  }
  page_frames = answer.frame;
  page_present(answer.caption); /* the page has no pointer to move */
  if (answer.statistics_due)
    page_statistics();
  return true;
}

static void page_tick(void) {
  const double start = emscripten_get_now();
  if (start + PAGE_SLACK_MS < page_due_ms)
    return;
  const bool going = page_frame();
  page_frame_work(emscripten_get_now() - start);
  if (!going) {
    emscripten_cancel_main_loop();
    page_stopped();
    return;
  }
  page_due_ms = emscripten_get_now() + pace_wait(&page_pace, page_clock()) / 1000.0;
}

/* The game's log in the browser's console. */
static void page_log(notice_level_t level, const char *line) {
  fprintf(level == NOTICE_NEWS ? stdout : stderr, "%s\n", line);
}

int main(int argc, char **argv) {
  notice_log_set(page_log);
  int status = 0;
  if (!options_parse(argc, argv, &options, stdout, stderr, &status))
    return status;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0)
    fprintf(stderr, "Video initialization failed: %s\n", SDL_GetError());
  /* the pad's own button numbers would collide with the console's; the
     frames read the pad and hand the game console buttons instead */
  SDL_JoystickEventState(SDL_IGNORE);
  /* the canvas holds the box at one pixel a cell; the page scales it */
  canvas = SDL_SetVideoMode(SANDBOX_WIDTH, SANDBOX_HEIGHT, 32, SDL_SWSURFACE);
  if (!canvas) {
    fprintf(stderr, "Unable to set video mode: %s\n", SDL_GetError());
    return 1;
  }
  sandbox_display_init(nullptr, 0, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  display_view_init(0);
  page_watching = options.replay_file != nullptr;
  if (page_watching) {
    /* the page has no files: it hands the replay in, checked, before main */
    if (!replay_loaded()) {
      fprintf(stderr, "tumblegrit: no replay was handed in\n");
      return 2;
    }
    game_init(replay_seed(), false, page_clock());
    game_replay_start();
  } else {
    game_start({options.seed_flag != 0, options.seed, false, true}, page_clock());
  }
  if (const char *caption = caption_update())
    page_caption_show(caption);
  pace_init(&page_pace, page_watching ? replay_fps() : options.fps, page_clock());
  page_due_ms = 0.0;
  /* the page puts back the box it keeps, or the one a link carries, now */
  page_started();
  emscripten_set_main_loop(page_tick, 0, 1);
  return 0;
}
