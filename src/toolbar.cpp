#include "toolbar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "emitter.h"
#include "history.h"
#include "keep.h"
#include "pen.h"
#include "sandbox.h"

#ifndef __EMSCRIPTEN__
#include <SDL_ttf.h>
#endif

uint8_t toolbar_help_flag = 0;
int toolbar_hint_frames = 0;
uint8_t toolbar_font_flag = 0;
action_plain_t toolbar_action_help_toggle;
action_plain_t toolbar_action_help_close;

/* SDL 1.2's numbers of the wheel's two directions, as mouse buttons (the
   browser's SDL delivers the wheel the same way but does not name them). */
constexpr int BUTTON_WHEEL_UP = 4;
constexpr int BUTTON_WHEEL_DOWN = 5;

/* ---- the layout: twelve rows of 20 pixels ---- */

constexpr int16_t HALF = DISPLAY_PANEL_WIDTH / 2;
constexpr int16_t BUTTON_W = 26;
constexpr int16_t LESS_X = 104, MORE_X = 132;
constexpr int16_t QUARTER = DISPLAY_PANEL_WIDTH / 4;

static constexpr int16_t row(int r) {
  return (int16_t)(r * TOOLBAR_ROW);
}

// clang-format off
const toolbar_control_t toolbar_controls[TOOLBAR_CONTROLS] = {
  /* kind                  arg  x       y        w         h */
  /* the elements in key order, two a row: 1 wall ... 9 fire, 0 nothing */
  {TOOLBAR_ELEMENT,        1,   0,      row(0),  HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        2,   HALF,   row(0),  HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        3,   0,      row(1),  HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        4,   HALF,   row(1),  HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        5,   0,      row(2),  HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        6,   HALF,   row(2),  HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        7,   0,      row(3),  HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        8,   HALF,   row(3),  HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        9,   0,      row(4),  HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        0,   HALF,   row(4),  HALF,     TOOLBAR_ROW},
  /* the radius, smaller, larger */
  {TOOLBAR_RADIUS,         0,   0,      row(5),  LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_RADIUS_DOWN,    0,   LESS_X, row(5),  BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_RADIUS_UP,      0,   MORE_X, row(5),  BUTTON_W, TOOLBAR_ROW},
  /* each emitter: on/off with its flow, less, more */
  {TOOLBAR_EMITTER,        0,   0,      row(6),  LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_EMITTER_LESS,   0,   LESS_X, row(6),  BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER_MORE,   0,   MORE_X, row(6),  BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER,        1,   0,      row(7),  LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_EMITTER_LESS,   1,   LESS_X, row(7),  BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER_MORE,   1,   MORE_X, row(7),  BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER,        2,   0,      row(8),  LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_EMITTER_LESS,   2,   LESS_X, row(8),  BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER_MORE,   2,   MORE_X, row(8),  BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER,        3,   0,      row(9),  LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_EMITTER_LESS,   3,   LESS_X, row(9),  BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER_MORE,   3,   MORE_X, row(9),  BUTTON_W, TOOLBAR_ROW},
  /* pause, step, clear and help; undo, redo, save and open */
  {TOOLBAR_PAUSE,          0,   0,           row(10), QUARTER, TOOLBAR_ROW},
  {TOOLBAR_STEP,           0,   QUARTER,     row(10), QUARTER, TOOLBAR_ROW},
  {TOOLBAR_CLEAR,          0,   2 * QUARTER, row(10), QUARTER, TOOLBAR_ROW},
  {TOOLBAR_HELP,           0,   3 * QUARTER, row(10), QUARTER, TOOLBAR_ROW},
  {TOOLBAR_UNDO,           0,   0,           row(11), QUARTER, TOOLBAR_ROW},
  {TOOLBAR_REDO,           0,   QUARTER,     row(11), QUARTER, TOOLBAR_ROW},
  {TOOLBAR_SAVE,           0,   2 * QUARTER, row(11), QUARTER, TOOLBAR_ROW},
  {TOOLBAR_OPEN,           0,   3 * QUARTER, row(11), QUARTER, TOOLBAR_ROW},
};
// clang-format on
static_assert(12 * TOOLBAR_ROW == DISPLAY_PANEL_HEIGHT, "twelve rows fill the panel");
static_assert(MORE_X + BUTTON_W <= DISPLAY_PANEL_WIDTH, "the buttons fit the panel");

int toolbar_hit(int x, int y) {
  for (int i = 0; i < TOOLBAR_CONTROLS; i++) {
    const toolbar_control_t &c = toolbar_controls[i];
    if (x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h)
      return i;
  }
  return -1;
}

int toolbar_control_find(toolbar_kind_t kind, int arg) {
  for (int i = 0; i < TOOLBAR_CONTROLS; i++)
    if (toolbar_controls[i].kind == kind && toolbar_controls[i].arg == arg)
      return i;
  return -1;
}

/* Whether the panel covers the box at scale 1. */
uint8_t toolbar_paused_flag = 0;

bool toolbar_panel_at(int x, int y, int *px_dst, int *py_dst) {
  if (!display_window)
    return false;
  int px, py;
  if (display_panel_scale > 0) {
    px = (x - display_panel_x) / display_panel_scale;
    py = (y - display_panel_y) / display_panel_scale;
    if (x < display_panel_x || y < display_panel_y)
      return false;
  } else if (toolbar_paused_flag) {
    /* over the box's right half */
    px = x - display_box_x - (SANDBOX_WIDTH - DISPLAY_PANEL_WIDTH);
    py = y - display_box_y;
    if (px < 0 || py < 0)
      return false;
  } else {
    return false;
  }
  if (px >= DISPLAY_PANEL_WIDTH || py >= DISPLAY_PANEL_HEIGHT)
    return false;
  *px_dst = px;
  *py_dst = py;
  return true;
}

/* ---- the labels, rendered once ---- */

enum : int {
  LABEL_ELEMENT = 0,                            /* + element index: "1 wall" */
  LABEL_EMITTER = LABEL_ELEMENT + ELEMENTS_MAX, /* + emitter: "sand" */
  LABEL_RADIUS = LABEL_EMITTER + EMITTERS_COUNT,
  LABEL_OFF,
  LABEL_PAUSE,
  LABEL_RESUME,
  LABEL_STEP,
  LABEL_CLEAR,
  LABEL_HELP,
  LABEL_SAVE,
  LABEL_OPEN,
  LABEL_UNDO,
  LABEL_REDO,
  LABEL_UNDO_GREY, /* the same two in grey: nothing to undo or redo */
  LABEL_REDO_GREY,
  LABEL_MINUS,
  LABEL_PLUS,
  LABEL_DIGIT, /* + digit */
  LABEL_POINT = LABEL_DIGIT + 10,
  LABEL_HINT,
  LABEL_HELP_LINE, /* + line */
};

constexpr int HELP_LINE_COUNT = 20;
constexpr int LABEL_COUNT = LABEL_HELP_LINE + HELP_LINE_COUNT;

static SDL_Surface *labels[LABEL_COUNT];

#ifndef __EMSCRIPTEN__
static const char *const HELP_LINES[] = {
    "Help  (F1, ? or Esc closes)",
    "Mouse: left paints, right erases, middle picks",
    "   the element under it, wheel sizes the pen",
    "Toolbar: click an element, +/- radius, an emitter",
    "   on/off and its flow, pause, step, clear, help,",
    "   undo, redo, save, open (the box saved last)",
    "1 .. 9, 0   wall .. fire, nothing (erases)",
    "w  a        next / previous element",
    "e  q        bigger / smaller pen",
    "d           paint     arrows, keypad: move",
    "s           the element's emitter on/off",
    "+  -        its flow",
    "p  n        pause, one step     Return  quit",
    "Space       clear     F11  full screen",
    "Ctrl+S  save       Ctrl+O  open the box saved last",
    "Ctrl+Z  undo       Ctrl+Y, Ctrl+Shift+Z  redo",
    "Console: stick moves, B paints, X / A element,",
    "   L / R pen size, Y emitter, Vol +/- flow,",
    "   Select clears, stick press pauses, Start quits;",
    "   A and X held: L undo, R redo, Y save, B open",
};
static_assert(sizeof HELP_LINES / sizeof HELP_LINES[0] == HELP_LINE_COUNT, "every help line");

/* The label's text. */
static const char *label_text(int id, char *buffer, size_t size) {
  static const char *const fixed[] = {"radius", "off",  "pause", "resume", "step",
                                      "clear",  "help", "save",  "open",   "undo",
                                      "redo",   "undo", "redo",  "-",      "+"};
  static_assert(sizeof fixed / sizeof fixed[0] == LABEL_DIGIT - LABEL_RADIUS, "a text a label");
  if (id < LABEL_EMITTER) {
    const int i = id - LABEL_ELEMENT;
    snprintf(buffer, size, "%d %s", i, sandbox_element_name(&elements[i]));
    return buffer;
  }
  if (id < LABEL_RADIUS)
    return sandbox_element_name(emitter_placements[id - LABEL_EMITTER].element_ptr);
  if (id < LABEL_DIGIT)
    return fixed[id - LABEL_RADIUS];
  if (id < LABEL_POINT) {
    snprintf(buffer, size, "%d", id - LABEL_DIGIT);
    return buffer;
  }
  if (id == LABEL_POINT)
    return ".";
  if (id == LABEL_HINT)
    return "F1 or ?: help.  Click the toolbar to choose.";
  return HELP_LINES[id - LABEL_HELP_LINE];
}

/* The font files the game looks for, first found first: Debian's
   fonts-dejavu-core, then where other systems keep the same font.
   TUMBLEGRIT_FONT names another (or none, when it does not exist). */
static const char *const TOOLBAR_FONTS[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};
constexpr int TOOLBAR_FONT_SIZE = 9;
#endif

/* Every label, once, in the picture's pixel format with its background
   see-through. Without a font, none, and a note says so. */
static void labels_render(const SDL_PixelFormat *format) {
#ifdef __EMSCRIPTEN__
  (void)format; /* the page's toolbar is its own */
#else
  if (!TTF_WasInit() && TTF_Init() < 0)
    return;
  TTF_Font *font = nullptr;
  if (const char *asked = getenv("TUMBLEGRIT_FONT"); asked && *asked) {
    font = TTF_OpenFont(asked, TOOLBAR_FONT_SIZE);
  } else {
    for (const char *path : TOOLBAR_FONTS)
      if ((font = TTF_OpenFont(path, TOOLBAR_FONT_SIZE)))
        break;
  }
  if (!font) {
    fprintf(stderr, "tumblegrit: no font found (install fonts-dejavu-core); the toolbar shows "
                    "no names\n");
    return;
  }
  const SDL_Color ink = {235, 235, 235, 0}, grey = {110, 110, 120, 0};
  char buffer[64];
  for (int id = 0; id < LABEL_COUNT; id++) {
    const bool greyed = id == LABEL_UNDO_GREY || id == LABEL_REDO_GREY;
    SDL_Surface *rendered =
        TTF_RenderUTF8_Solid(font, label_text(id, buffer, sizeof buffer), greyed ? grey : ink);
    if (!rendered)
      continue;
    /* the see-through background goes along as the colour key */
    labels[id] = SDL_ConvertSurface(rendered, const_cast<SDL_PixelFormat *>(format), SDL_SWSURFACE);
    SDL_FreeSurface(rendered);
  }
  TTF_CloseFont(font);
  toolbar_font_flag = 1;
#endif
}

/* ---- drawing ---- */

/* The panel's own picture, in the box picture's pixel format. */
static uint16_t panel_pixels[DISPLAY_PANEL_HEIGHT][DISPLAY_PANEL_WIDTH];
static SDL_Surface *panel = nullptr;

static void fill(SDL_Surface *to, int x, int y, int w, int h, uint16_t colour) {
  SDL_Rect r = {(Sint16)x, (Sint16)y, (Uint16)w, (Uint16)h};
  SDL_FillRect(to, &r, colour);
}

static void frame(SDL_Surface *to, int x, int y, int w, int h, uint16_t colour) {
  fill(to, x, y, w, 1, colour);
  fill(to, x, y + h - 1, w, 1, colour);
  fill(to, x, y, 1, h, colour);
  fill(to, x + w - 1, y, 1, h, colour);
}

/* Blits a label with its left edge at x, centred on the line y; returns
   its width (0 without it). */
static int label_draw(SDL_Surface *to, int id, int x, int y) {
  SDL_Surface *label = labels[id];
  if (!label)
    return 0;
  SDL_Rect at = {(Sint16)x, (Sint16)(y - label->h / 2), 0, 0};
  SDL_BlitSurface(label, nullptr, to, &at);
  return label->w;
}

/* A label centred in a rectangle. */
static void label_centre(SDL_Surface *to, int id, int x, int y, int w, int h) {
  if (SDL_Surface *label = labels[id])
    label_draw(to, id, x + (w - label->w) / 2, y + h / 2);
}

/* Digits and points from their labels. */
static void number_draw(SDL_Surface *to, const char *text, int x, int y) {
  for (; *text; text++)
    x += label_draw(to, *text == '.' ? LABEL_POINT : LABEL_DIGIT + (*text - '0'), x, y);
}

struct toolbar_colours_t {
  uint16_t back, button, button_on, edge, mark, dim;
};

static toolbar_colours_t colours_get(void) {
  return {display_color(32, 32, 36),    display_color(64, 64, 72),    display_color(150, 110, 30),
          display_color(110, 110, 120), display_color(255, 255, 255), display_color(16, 16, 16)};
}

static void button_draw(SDL_Surface *to, const toolbar_control_t &c, int ox, int oy, int label,
                        bool on, const toolbar_colours_t &k) {
  fill(to, ox + c.x + 2, oy + c.y + 2, c.w - 4, c.h - 4, on ? k.button_on : k.button);
  frame(to, ox + c.x + 2, oy + c.y + 2, c.w - 4, c.h - 4, k.edge);
  label_centre(to, label, ox + c.x, oy + c.y, c.w, c.h);
}

/* A button with nothing to do: sunk into the ground, its label grey. */
static void button_draw_inert(SDL_Surface *to, const toolbar_control_t &c, int ox, int oy,
                              int label, const toolbar_colours_t &k) {
  fill(to, ox + c.x + 2, oy + c.y + 2, c.w - 4, c.h - 4, k.dim);
  frame(to, ox + c.x + 2, oy + c.y + 2, c.w - 4, c.h - 4, k.button);
  label_centre(to, label, ox + c.x, oy + c.y, c.w, c.h);
}

/* The whole panel, its corner at (ox, oy) of `to`. */
static void panel_paint(SDL_Surface *to, int ox, int oy) {
  const toolbar_colours_t k = colours_get();
  fill(to, ox, oy, DISPLAY_PANEL_WIDTH, DISPLAY_PANEL_HEIGHT, k.back);
  const emitter_t *selected = emitter_selected_get();
  char text[16];
  for (const toolbar_control_t &c : toolbar_controls) {
    const int x = ox + c.x, y = oy + c.y, mid = y + c.h / 2;
    switch (c.kind) {
    case TOOLBAR_ELEMENT: {
      const sandbox_element_t *e = &elements[c.arg];
      fill(to, x + 3, y + 3, 14, 14, e->color);
      frame(to, x + 3, y + 3, 14, 14, k.edge);
      label_draw(to, LABEL_ELEMENT + c.arg, x + 20, mid);
      if (pen.paint_element == e) {
        frame(to, x, y, c.w, c.h, k.mark);
        frame(to, x + 1, y + 1, c.w - 2, c.h - 2, k.mark);
      }
      break;
    }
    case TOOLBAR_RADIUS:
      label_draw(to, LABEL_RADIUS, x + 4, mid);
      snprintf(text, sizeof text, "%d", pen.radius);
      number_draw(to, text, x + 50, mid);
      /* the pen's size as a bar too, readable without a font */
      fill(to, x + 72, mid - 1, 2 + pen.radius * 28 / PEN_RADIUS_MAX, 3, k.mark);
      break;
    case TOOLBAR_RADIUS_DOWN:
    case TOOLBAR_EMITTER_LESS:
      button_draw(to, c, ox, oy, LABEL_MINUS, false, k);
      break;
    case TOOLBAR_RADIUS_UP:
    case TOOLBAR_EMITTER_MORE:
      button_draw(to, c, ox, oy, LABEL_PLUS, false, k);
      break;
    case TOOLBAR_EMITTER: {
      const emitter_t *e = emitter_placements[c.arg].emitter_ptr;
      fill(to, x + 3, y + 3, 14, 14, e->enabled_flag ? e->element->color : k.dim);
      frame(to, x + 3, y + 3, 14, 14, k.edge);
      label_draw(to, LABEL_EMITTER + c.arg, x + 20, mid);
      if (e->enabled_flag) {
        snprintf(text, sizeof text, "%.2f", (double)e->flow);
        number_draw(to, text, x + 66, mid);
      } else {
        label_draw(to, LABEL_OFF, x + 66, mid);
      }
      /* the flow as a bar under its value, readable without a font */
      fill(to, x + 66, y + c.h - 3, (int)(e->flow * 34.0f), 1, e->enabled_flag ? k.mark : k.edge);
      if (e == selected)
        frame(to, x, y, DISPLAY_PANEL_WIDTH, c.h, k.mark);
      break;
    }
    case TOOLBAR_PAUSE:
      button_draw(to, c, ox, oy, toolbar_paused_flag ? LABEL_RESUME : LABEL_PAUSE,
                  toolbar_paused_flag, k);
      break;
    case TOOLBAR_STEP:
      button_draw(to, c, ox, oy, LABEL_STEP, false, k);
      break;
    case TOOLBAR_CLEAR:
      button_draw(to, c, ox, oy, LABEL_CLEAR, false, k);
      break;
    case TOOLBAR_HELP:
      button_draw(to, c, ox, oy, LABEL_HELP, toolbar_help_flag, k);
      break;
    case TOOLBAR_SAVE:
      button_draw(to, c, ox, oy, LABEL_SAVE, false, k);
      break;
    case TOOLBAR_OPEN:
      button_draw(to, c, ox, oy, LABEL_OPEN, false, k);
      break;
    case TOOLBAR_UNDO:
      if (history_undo_count() > 0)
        button_draw(to, c, ox, oy, LABEL_UNDO, false, k);
      else
        button_draw_inert(to, c, ox, oy, LABEL_UNDO_GREY, k);
      break;
    case TOOLBAR_REDO:
      if (history_redo_count() > 0)
        button_draw(to, c, ox, oy, LABEL_REDO, false, k);
      else
        button_draw_inert(to, c, ox, oy, LABEL_REDO_GREY, k);
      break;
    case TOOLBAR_KINDS:
      break;
    }
  }
}

/* The help over the box, on a dark ground. */
static void help_paint(SDL_Surface *to) {
  const toolbar_colours_t k = colours_get();
  fill(to, 4, 4, SANDBOX_WIDTH - 8, SANDBOX_HEIGHT - 8, k.back);
  frame(to, 4, 4, SANDBOX_WIDTH - 8, SANDBOX_HEIGHT - 8, k.edge);
  const int skip = (SANDBOX_HEIGHT - 16) / HELP_LINE_COUNT;
  for (int i = 0; i < HELP_LINE_COUNT; i++)
    label_draw(to, LABEL_HELP_LINE + i, 10, 8 + skip / 2 + i * skip);
}

/* The start's hint in a band at the bottom of `to`, `width` wide. */
static void hint_paint(SDL_Surface *to, int x, int y, int width, int id) {
  const toolbar_colours_t k = colours_get();
  fill(to, x, y, width, 14, k.back);
  label_centre(to, id, x, y, width, 14);
}

/* What the panel beside the box shows, to draw it only when it changes. */
struct panel_state_t {
  const sandbox_element_t *paint_element;
  int radius;
  float flow[EMITTERS_COUNT];
  uint8_t enabled[EMITTERS_COUNT];
  const emitter_t *selected;
  uint8_t paused, help;
  uint8_t undo, redo; /* whether there is a step to undo, to redo */
  unsigned int layout;
};

static panel_state_t panel_shown;
static bool panel_shown_valid = false;

static panel_state_t panel_state(void) {
  panel_state_t s;
  memset(&s, 0, sizeof s);
  s.paint_element = pen.paint_element;
  s.radius = pen.radius;
  for (int i = 0; i < EMITTERS_COUNT; i++) {
    s.flow[i] = emitter_placements[i].emitter_ptr->flow;
    s.enabled[i] = emitter_placements[i].emitter_ptr->enabled_flag;
  }
  s.selected = emitter_selected_get();
  s.paused = toolbar_paused_flag;
  s.help = toolbar_help_flag;
  s.undo = history_undo_count() > 0;
  s.redo = history_redo_count() > 0;
  s.layout = display_layout_serial;
  return s;
}

void toolbar_draw(uint8_t paused_flag) {
  toolbar_paused_flag = paused_flag;
  if (!display_window || !panel)
    return;
  const bool beside = display_panel_scale > 0;
  /* drawn over the picture: the renderer must draw every sector again, also
     those the update pass drew into it */
  if ((!beside && paused_flag) || toolbar_help_flag || toolbar_hint_frames > 0)
    memset(sandbox_sectors_drawn, 0, sizeof sandbox_sectors_drawn);
  if (!beside && paused_flag) {
    panel_paint(panel, 0, 0);
    SDL_Rect at = {(Sint16)(SANDBOX_WIDTH - DISPLAY_PANEL_WIDTH), 0, 0, 0};
    SDL_BlitSurface(panel, nullptr, screen, &at);
  }
  if (toolbar_help_flag)
    help_paint(screen);
  else if (toolbar_hint_frames > 0)
    hint_paint(screen, 0, SANDBOX_HEIGHT - 14, SANDBOX_WIDTH, LABEL_HINT);
  if (beside) {
    const panel_state_t now = panel_state();
    if (!panel_shown_valid || memcmp(&now, &panel_shown, sizeof now) != 0) {
      panel_paint(panel, 0, 0);
      display_panel_show(panel);
      panel_shown = now;
      panel_shown_valid = true;
    }
  }
  if (toolbar_hint_frames > 0)
    toolbar_hint_frames--;
}

/* ---- what the controls and the mouse do ---- */

static action_t *toolbar_pause_action_ptr = nullptr;
static action_t *toolbar_step_action_ptr = nullptr;

void toolbar_help_toggle(void) {
  toolbar_help_flag = !toolbar_help_flag;
  toolbar_hint_frames = 0;
}

void toolbar_help_close(void) {
  toolbar_help_flag = 0;
}

void toolbar_init_default(action_t *pause_action_ptr, action_t *step_action_ptr) {
  static bool rendered = false;
  /* only where the display has a window to show the panel in (not in the
     browser, whose page has a toolbar of its own) */
  if (!rendered && screen && display_window) {
    labels_render(screen->format);
    /* the picture's own layout, so element colours fit */
    const SDL_PixelFormat *f = screen->format;
    panel = SDL_CreateRGBSurfaceFrom(panel_pixels, DISPLAY_PANEL_WIDTH, DISPLAY_PANEL_HEIGHT, 16,
                                     DISPLAY_PANEL_WIDTH * 2, f->Rmask, f->Gmask, f->Bmask, 0);
    rendered = true;
  }
  toolbar_pause_action_ptr = pause_action_ptr;
  toolbar_step_action_ptr = step_action_ptr;
  toolbar_help_flag = 0;
  toolbar_hint_frames = TOOLBAR_HINT_FRAMES;
  toolbar_paused_flag = 0;
  panel_shown_valid = false;
  action_plain_init(&toolbar_action_help_toggle, toolbar_help_toggle, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&toolbar_action_help_close, toolbar_help_close, EVENT_TRIGGER_STATE_PRESSED);
}

void toolbar_control_press(int index, SDL_Event *event_ptr) {
  const toolbar_control_t &c = toolbar_controls[index];
  emitter_t *e = emitter_placements[c.arg % EMITTERS_COUNT].emitter_ptr;
  switch (c.kind) {
  case TOOLBAR_ELEMENT:
    pen_paint_element_set(&elements[c.arg]);
    break;
  case TOOLBAR_RADIUS:
    break;
  case TOOLBAR_RADIUS_DOWN:
    pen_radius_halve();
    break;
  case TOOLBAR_RADIUS_UP:
    pen_radius_double();
    break;
  case TOOLBAR_EMITTER:
    emitter_enabled_toggle(e);
    break;
  case TOOLBAR_EMITTER_LESS:
    emitter_flow_step(e, emitter_selected_action_flow_decrease.flow_step);
    break;
  case TOOLBAR_EMITTER_MORE:
    emitter_flow_step(e, emitter_selected_action_flow_increase.flow_step);
    break;
  case TOOLBAR_PAUSE:
    action_invoke(toolbar_pause_action_ptr, event_ptr);
    break;
  case TOOLBAR_STEP:
    action_invoke(toolbar_step_action_ptr, event_ptr);
    break;
  case TOOLBAR_CLEAR:
    action_invoke(history_action_clear_ptr, event_ptr); /* kept for undo */
    break;
  case TOOLBAR_HELP:
    toolbar_help_toggle();
    break;
  case TOOLBAR_SAVE:
    action_invoke(keep_action_save_ptr, event_ptr);
    break;
  case TOOLBAR_OPEN:
    action_invoke(keep_action_open_ptr, event_ptr);
    break;
  case TOOLBAR_UNDO:
    action_invoke(keep_action_undo_ptr, event_ptr); /* says so when there is none */
    break;
  case TOOLBAR_REDO:
    action_invoke(keep_action_redo_ptr, event_ptr);
    break;
  case TOOLBAR_KINDS:
    break;
  }
}

/* The middle button: the element of the cell under the pointer becomes the
   paint element; off the box, nothing. */
static void pick(int x, int y) {
  const int cx = display_cell_x(x), cy = display_cell_y(y);
  if (cx < 0 || cy < 0 || cx >= SANDBOX_WIDTH || cy >= SANDBOX_HEIGHT)
    return;
  pen_paint_element_set(particle_element_get(sandbox_particle_get(cx, cy)));
}

int toolbar_mouse_place(int x, int y) {
  int px, py;
  if (!toolbar_panel_at(x, y, &px, &py))
    return TOOLBAR_PLACE_OFF;
  return toolbar_hit(px, py);
}

void toolbar_mouse_button(SDL_Event *event_ptr) {
  toolbar_mouse_button_at(event_ptr, toolbar_mouse_place(event_ptr->button.x, event_ptr->button.y));
}

void toolbar_mouse_button_at(SDL_Event *event_ptr, int place) {
  const int button = event_ptr->button.button;
  const int x = event_ptr->button.x, y = event_ptr->button.y;
  if (event_ptr->type != SDL_MOUSEBUTTONDOWN) {
    /* the wheel and the middle button do nothing when let go */
    if (button != BUTTON_WHEEL_UP && button != BUTTON_WHEEL_DOWN && button != SDL_BUTTON_MIDDLE)
      pen_draw_flag_set(0);
    return;
  }
  toolbar_hint_frames = 0;
  /* a click while the help shows only dismisses it */
  if (toolbar_help_flag && button <= SDL_BUTTON_RIGHT) {
    toolbar_help_flag = 0;
    return;
  }
  if (place != TOOLBAR_PLACE_OFF) {
    if (place >= 0 && button == SDL_BUTTON_LEFT)
      toolbar_control_press(place, event_ptr);
    return;
  }
  switch (button) {
  case BUTTON_WHEEL_UP:
    pen_radius_double();
    break;
  case BUTTON_WHEEL_DOWN:
    pen_radius_halve();
    break;
  case SDL_BUTTON_MIDDLE:
    pick(x, y);
    break;
  case SDL_BUTTON_RIGHT:
    pen_erase_flag_set(1);
    pen_draw_flag_set(1);
    break;
  default:
    pen_erase_flag_set(0);
    pen_draw_flag_set(1);
    break;
  }
}
