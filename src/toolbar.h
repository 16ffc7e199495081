/*
** toolbar — the tools on screen, as a model: a panel of controls that show
** and change the paint element, the radius, the four emitters, pause and
** step, clear and help, undo, redo, save and open; the help over the box and
** the start's one-line hint, and their words.
**
** The panel is DISPLAY_PANEL_WIDTH x DISPLAY_PANEL_HEIGHT pixels of its own,
** laid out as rows of controls (toolbar_controls). Where it shows is the
** view's (display.h): beside the box, or over the box's right half while the
** game is paused where there is no room beside it. How it looks is the
** panel module's, which paints this model; the words the painter sets, each
** label by its number, are here (toolbar_label_text).
**
** Invariant: a control's rectangle lies inside the panel and no two
** overlap; toolbar_kind_t's numbers are kept in replays, so a new kind goes
** at the end.
*/
#ifndef TUMBLEGRIT_TOOLBAR_H
#define TUMBLEGRIT_TOOLBAR_H

#include <cstddef>
#include <cstdint>

#include "action.h"
#include "display.h"
#include "emitter.h"
#include "sandbox.h"
#include "tools.h"

enum toolbar_kind_t : uint8_t {
  TOOLBAR_ELEMENT,      /* arg: element index; makes it the paint element */
  TOOLBAR_RADIUS,       /* shows the radius; does nothing */
  TOOLBAR_RADIUS_DOWN,  /* halves the radius */
  TOOLBAR_RADIUS_UP,    /* doubles the radius */
  TOOLBAR_EMITTER,      /* arg: emitter (placement order); switches it */
  TOOLBAR_EMITTER_LESS, /* arg: emitter; its flow down by 0.05 */
  TOOLBAR_EMITTER_MORE, /* arg: emitter; its flow up by 0.05 */
  TOOLBAR_PAUSE,        /* pauses or resumes */
  TOOLBAR_STEP,         /* while paused, one frame */
  TOOLBAR_CLEAR,        /* clears the box */
  TOOLBAR_HELP,         /* shows or hides the help */
  TOOLBAR_SAVE,         /* saves the box as Ctrl+S does */
  TOOLBAR_OPEN,         /* opens the box saved last, as Ctrl+O does */
  TOOLBAR_UNDO,         /* undoes a change; greyed when there is none */
  TOOLBAR_REDO,         /* redoes an undone change; greyed when none */
  TOOLBAR_TOOL,         /* arg: tools_kind_t; chooses that tool */
  TOOLBAR_COPY,         /* copies the selection as a stamp */
  TOOLBAR_CUT,          /* copies the selection and empties it */
  TOOLBAR_PASTE,        /* the stamp at the pointer until a click places it */
  TOOLBAR_HOLES,        /* whether a stamp's nothing leaves the box as it is */
  TOOLBAR_MAGNIFIER,    /* shows or hides the magnifier */
  TOOLBAR_STAMP_SAVE,   /* saves the stamp as a picture */
  TOOLBAR_STAMP_OPEN,   /* opens the newest stamp picture */
  TOOLBAR_KINDS,        /* how many kinds there are: never a control's */
};

/* One control: what it is and where, in panel pixels. */
struct toolbar_control_t {
  toolbar_kind_t kind;
  uint8_t arg;
  int16_t x, y, w, h;
};

/* ---- the layout: rows of TOOLBAR_ROW pixels ---- */

constexpr int16_t TOOLBAR_ROW = 16;
constexpr int16_t TOOLBAR_HALF = DISPLAY_PANEL_WIDTH / 2;    /* two to a row */
constexpr int16_t TOOLBAR_QUARTER = DISPLAY_PANEL_WIDTH / 4; /* four to a row */
constexpr int16_t TOOLBAR_BUTTON_W = 26;                     /* a narrow - or + */
constexpr int16_t TOOLBAR_LESS_X = 104, TOOLBAR_MORE_X = 132;
constexpr int16_t TOOLBAR_ZOOM_W = 32; /* the magnifier, then save and open a stamp */
constexpr int16_t TOOLBAR_STAMP_W = 64;
/* what a row's wide control shows, from its left edge */
constexpr int16_t TOOLBAR_SWATCH = 10;       /* a swatch's side, 3 pixels in */
constexpr int16_t TOOLBAR_LABEL_X = 20;      /* an element's or emitter's name */
constexpr int16_t TOOLBAR_RADIUS_VALUE = 50; /* the radius's figures */
constexpr int16_t TOOLBAR_RADIUS_BAR = 72;   /* the radius as a bar */
constexpr int16_t TOOLBAR_FLOW_X = 66;       /* an emitter's flow, and its bar */
constexpr int16_t TOOLBAR_FLOW_BAR = 34;     /* the flow bar's full length */

constexpr int16_t toolbar_row(int r) {
  return (int16_t)(r * TOOLBAR_ROW);
}

// clang-format off
inline constexpr toolbar_control_t toolbar_controls[] = {
  /* kind                  arg  x                    y               w                 h */
  /* the elements in key order, two a row: 1 wall ... 9 fire, 0 nothing */
  {TOOLBAR_ELEMENT,        1,   0,                   toolbar_row(0),  TOOLBAR_HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        2,   TOOLBAR_HALF,        toolbar_row(0),  TOOLBAR_HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        3,   0,                   toolbar_row(1),  TOOLBAR_HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        4,   TOOLBAR_HALF,        toolbar_row(1),  TOOLBAR_HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        5,   0,                   toolbar_row(2),  TOOLBAR_HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        6,   TOOLBAR_HALF,        toolbar_row(2),  TOOLBAR_HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        7,   0,                   toolbar_row(3),  TOOLBAR_HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        8,   TOOLBAR_HALF,        toolbar_row(3),  TOOLBAR_HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        9,   0,                   toolbar_row(4),  TOOLBAR_HALF,     TOOLBAR_ROW},
  {TOOLBAR_ELEMENT,        0,   TOOLBAR_HALF,        toolbar_row(4),  TOOLBAR_HALF,     TOOLBAR_ROW},
  /* the radius, smaller, larger */
  {TOOLBAR_RADIUS,         0,   0,                   toolbar_row(5),  TOOLBAR_LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_RADIUS_DOWN,    0,   TOOLBAR_LESS_X,      toolbar_row(5),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_RADIUS_UP,      0,   TOOLBAR_MORE_X,      toolbar_row(5),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  /* each emitter: on/off with its flow, less, more */
  {TOOLBAR_EMITTER,        0,   0,                   toolbar_row(6),  TOOLBAR_LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_EMITTER_LESS,   0,   TOOLBAR_LESS_X,      toolbar_row(6),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER_MORE,   0,   TOOLBAR_MORE_X,      toolbar_row(6),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER,        1,   0,                   toolbar_row(7),  TOOLBAR_LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_EMITTER_LESS,   1,   TOOLBAR_LESS_X,      toolbar_row(7),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER_MORE,   1,   TOOLBAR_MORE_X,      toolbar_row(7),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER,        2,   0,                   toolbar_row(8),  TOOLBAR_LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_EMITTER_LESS,   2,   TOOLBAR_LESS_X,      toolbar_row(8),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER_MORE,   2,   TOOLBAR_MORE_X,      toolbar_row(8),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER,        3,   0,                   toolbar_row(9),  TOOLBAR_LESS_X,   TOOLBAR_ROW},
  {TOOLBAR_EMITTER_LESS,   3,   TOOLBAR_LESS_X,      toolbar_row(9),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  {TOOLBAR_EMITTER_MORE,   3,   TOOLBAR_MORE_X,      toolbar_row(9),  TOOLBAR_BUTTON_W, TOOLBAR_ROW},
  /* pause, step, clear and help; undo, redo, save and open */
  {TOOLBAR_PAUSE,          0,   0,                   toolbar_row(10), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_STEP,           0,   TOOLBAR_QUARTER,     toolbar_row(10), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_CLEAR,          0,   2 * TOOLBAR_QUARTER, toolbar_row(10), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_HELP,           0,   3 * TOOLBAR_QUARTER, toolbar_row(10), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_UNDO,           0,   0,                   toolbar_row(11), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_REDO,           0,   TOOLBAR_QUARTER,     toolbar_row(11), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_SAVE,           0,   2 * TOOLBAR_QUARTER, toolbar_row(11), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_OPEN,           0,   3 * TOOLBAR_QUARTER, toolbar_row(11), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  /* the tools: the shapes narrower, select wider */
  {TOOLBAR_TOOL,           TOOLS_PEN,       0,   toolbar_row(12), 26, TOOLBAR_ROW},
  {TOOLBAR_TOOL,           TOOLS_LINE,      26,  toolbar_row(12), 26, TOOLBAR_ROW},
  {TOOLBAR_TOOL,           TOOLS_RECTANGLE, 52,  toolbar_row(12), 22, TOOLBAR_ROW},
  {TOOLBAR_TOOL,           TOOLS_FILLED,    74,  toolbar_row(12), 22, TOOLBAR_ROW},
  {TOOLBAR_TOOL,           TOOLS_FILL,      96,  toolbar_row(12), 26, TOOLBAR_ROW},
  {TOOLBAR_TOOL,           TOOLS_SELECT,    122, toolbar_row(12), 38, TOOLBAR_ROW},
  /* stamps: copy, cut, paste, holes; the magnifier, save and open a stamp */
  {TOOLBAR_COPY,           0,   0,                   toolbar_row(13), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_CUT,            0,   TOOLBAR_QUARTER,     toolbar_row(13), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_PASTE,          0,   2 * TOOLBAR_QUARTER, toolbar_row(13), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_HOLES,          0,   3 * TOOLBAR_QUARTER, toolbar_row(13), TOOLBAR_QUARTER,  TOOLBAR_ROW},
  {TOOLBAR_MAGNIFIER,      0,   0,                   toolbar_row(14), TOOLBAR_ZOOM_W,   TOOLBAR_ROW},
  {TOOLBAR_STAMP_SAVE,     0,   TOOLBAR_ZOOM_W,      toolbar_row(14), TOOLBAR_STAMP_W,  TOOLBAR_ROW},
  {TOOLBAR_STAMP_OPEN,     0,   TOOLBAR_ZOOM_W + TOOLBAR_STAMP_W, toolbar_row(14), TOOLBAR_STAMP_W, TOOLBAR_ROW},
};
// clang-format on
constexpr int TOOLBAR_CONTROLS = (int)(sizeof toolbar_controls / sizeof toolbar_controls[0]);
constexpr int TOOLBAR_ROWS = DISPLAY_PANEL_HEIGHT / TOOLBAR_ROW;
static_assert(TOOLBAR_ROWS * TOOLBAR_ROW == DISPLAY_PANEL_HEIGHT, "whole rows fill the panel");
static_assert(TOOLBAR_MORE_X + TOOLBAR_BUTTON_W <= DISPLAY_PANEL_WIDTH,
              "the buttons fit the panel");
static_assert(TOOLBAR_FLOW_X + TOOLBAR_FLOW_BAR <= TOOLBAR_LESS_X, "a flow's bar ends before -");
static_assert(TOOLBAR_ZOOM_W + 2 * TOOLBAR_STAMP_W == DISPLAY_PANEL_WIDTH, "the last row fills");
static_assert(TOOLBAR_SWATCH + 3 < TOOLBAR_ROW, "a swatch inside its row");
/* Every control inside the panel and none over another. */
static_assert(
    [] {
      for (int i = 0; i < TOOLBAR_CONTROLS; i++) {
        const toolbar_control_t &a = toolbar_controls[i];
        if (a.x < 0 || a.y < 0 || a.w < 1 || a.h < 1 || a.x + a.w > DISPLAY_PANEL_WIDTH ||
            a.y + a.h > DISPLAY_PANEL_HEIGHT)
          return false;
        for (int j = 0; j < i; j++) {
          const toolbar_control_t &b = toolbar_controls[j];
          if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
            return false;
        }
      }
      return true;
    }(),
    "a control outside the panel or over another");

/* Frames the start's hint stays (about five seconds at 60 a second). */
constexpr int TOOLBAR_HINT_FRAMES = 300;

/* The help's page shown over the box, 1 or 2, until dismissed (F1 or ?
   again after the last page, Escape, a click); 0 while hidden. */
extern uint8_t toolbar_help_page;
/* Frames left to show the hint; 0 once help was opened, a key pressed or
   the mouse clicked. */
extern int toolbar_hint_frames;

/* The control at panel pixel (x, y), as an index into toolbar_controls, or
   -1 where there is none. */
int toolbar_hit(int x, int y);
/* The index of the control of this kind and arg, or -1. */
int toolbar_control_find(toolbar_kind_t kind, int arg);
/* The panel pixel under window position (x, y), when the panel is shown
   there: beside the box, or over it with no room beside it while paused
   (and overlays are the game's to draw). */
bool toolbar_panel_at(int x, int y, int *px_dst, int *py_dst);
/* Where a mouse button at window (x, y) lands as things are now: a
   control's index, -1 on the panel but on no control, TOOLBAR_PLACE_OFF off
   the panel. A replay keeps this, so it lands alike in any layout. */
constexpr int TOOLBAR_PLACE_OFF = -2;
int toolbar_mouse_place(int x, int y);

/* The start state: help hidden, the hint for TOOLBAR_HINT_FRAMES, the help
   actions set up, no command bound. */
void toolbar_init_default(void);
/* Binds the action a command control runs (pause, step, clear, save, open,
   undo, redo), as a key is bound; the default bindings bind them all. The
   kind below TOOLBAR_KINDS, asserted; null unbinds. */
void toolbar_command_map(toolbar_kind_t kind, action_t *action_ptr);
/* Runs control `index` as a left click would (the event is the click). */
void toolbar_control_press(int index, SDL_Event *event_ptr);
/* A frame has been shown: the hint has one frame less to go. */
void toolbar_hint_tick(void);

/* F1 and ?: show the help, its next page, or hide it after the last, on a
   press. Escape: hide it. */
extern action_plain_t toolbar_action_help_toggle;
extern action_plain_t toolbar_action_help_close;
constexpr action_t *toolbar_action_help_toggle_ptr = &toolbar_action_help_toggle.action;
constexpr action_t *toolbar_action_help_close_ptr = &toolbar_action_help_close.action;
void toolbar_help_toggle(void);
void toolbar_help_close(void);

/* ---- the words ---- */

/* Every text the panel, the help and the hint show, by number: a host sets
   each once in its font (the panel module keeps them as masks). */
enum toolbar_label_t : int {
  TOOLBAR_LABEL_ELEMENT = 0,                                    /* + element: "1 wall" */
  TOOLBAR_LABEL_EMITTER = TOOLBAR_LABEL_ELEMENT + ELEMENTS_MAX, /* + emitter: "sand" */
  TOOLBAR_LABEL_TOOL = TOOLBAR_LABEL_EMITTER + EMITTERS_COUNT,  /* + tool: "line" */
  TOOLBAR_LABEL_RADIUS = TOOLBAR_LABEL_TOOL + TOOLS_KINDS,
  TOOLBAR_LABEL_OFF,
  TOOLBAR_LABEL_PAUSE,
  TOOLBAR_LABEL_RESUME,
  TOOLBAR_LABEL_STEP,
  TOOLBAR_LABEL_CLEAR,
  TOOLBAR_LABEL_HELP,
  TOOLBAR_LABEL_SAVE,
  TOOLBAR_LABEL_OPEN,
  TOOLBAR_LABEL_UNDO,
  TOOLBAR_LABEL_REDO,
  TOOLBAR_LABEL_MINUS,
  TOOLBAR_LABEL_PLUS,
  TOOLBAR_LABEL_COPY,
  TOOLBAR_LABEL_CUT,
  TOOLBAR_LABEL_PASTE,
  TOOLBAR_LABEL_HOLES,
  TOOLBAR_LABEL_ZOOM,
  TOOLBAR_LABEL_STAMP_SAVE,
  TOOLBAR_LABEL_STAMP_OPEN,
  TOOLBAR_LABEL_DIGIT, /* + digit */
  TOOLBAR_LABEL_POINT = TOOLBAR_LABEL_DIGIT + 10,
  TOOLBAR_LABEL_HINT,
  TOOLBAR_LABEL_HELP_TITLE, /* + page - 1 */
  TOOLBAR_LABEL_HELP_ROW =
      TOOLBAR_LABEL_HELP_TITLE + 2, /* + 2 row + column: the help's table, row by row */
};

/* The help: a title, then a table of what to press and what it does, two
   labels a row (the keys, then what they do), each column lined up on its
   page; two pages, the drawing tools on the second. */
struct toolbar_help_row_t {
  const char *keys; /* empty: the row goes on with the one above */
  const char *what;
};
// clang-format off
inline constexpr toolbar_help_row_t toolbar_help_rows[] = {
  /* page 1: playing */
  {"Mouse",            "left paints, right erases, middle picks"},
  {"",                 "the element under it, wheel sizes the pen"},
  {"Toolbar",          "click an element, - + radius, an emitter"},
  {"",                 "on/off and its flow, pause, step, clear, help,"},
  {"",                 "undo, redo, save, open (the box saved last)"},
  {"1 .. 9, 0",        "wall .. fire, nothing (erases)"},
  {"w  a",             "next / previous element"},
  {"e  q",             "bigger / smaller pen"},
  {"d  arrows",        "paint, move the pen (the keypad too)"},
  {"s  + -",           "the element's emitter on/off, its flow"},
  {"p  n",             "pause, one step"},
  {"Space  Return",    "clear, quit"},
  {"F11",              "full screen"},
  {"Ctrl+S  Ctrl+O",   "save, open the box saved last"},
  {"Ctrl+Z  Ctrl+Y",   "undo, redo (also Ctrl+Shift+Z)"},
  {"Console",          "stick moves, B paints, X / A element,"},
  {"",                 "L / R pen size, Y emitter, Vol +/- flow,"},
  {"",                 "Select clears, stick press pauses, Start quits;"},
  {"",                 "A and X held: L undo, R redo, Y save, B open"},
  /* page 2: drawing tools and stamps */
  {"t",                "the next tool (the toolbar's row chooses too)"},
  {"b  l  r  f  m",    "pen, line, rectangle (r again: filled),"},
  {"",                 "fill, select"},
  {"Drag",             "press, move, release: drawn at the release"},
  {"",                 "a rectangle past the box's edge: no wall"},
  {"Shift  Ctrl",      "held while dragging: a line, a rectangle"},
  {"Esc",              "cancels a drag, a paste, the selection"},
  {"Ctrl+C  Ctrl+X",   "copy, cut the selection as a stamp"},
  {"Ctrl+V",           "the stamp at the pointer; a click places it"},
  {"h",                "a stamp's nothing: holes, or overwrites"},
  {"Ctrl+E  Ctrl+I",   "save the stamp, open the newest stamp"},
  {"z",                "magnifier: the cells by the pointer, 4x"},
  {"Console",          "B drags; A and X held: Vol+ next tool,"},
  {"",                 "Vol- magnifier, stick press copies,"},
  {"",                 "Select pastes (again: cancels)"},
};
// clang-format on
constexpr int TOOLBAR_HELP_ROWS = (int)(sizeof toolbar_help_rows / sizeof toolbar_help_rows[0]);
constexpr int TOOLBAR_HELP_PAGES = 2;
/* The first row of each page, and one past the last. */
inline constexpr int toolbar_help_page_rows[TOOLBAR_HELP_PAGES + 1] = {0, 19, TOOLBAR_HELP_ROWS};
static_assert(toolbar_help_page_rows[1] - toolbar_help_page_rows[0] <= 19 &&
                  toolbar_help_page_rows[2] - toolbar_help_page_rows[1] <= 19,
              "at most 19 rows a page: a line of the help is 11 pixels");
/* The label of a help row's column (0: the keys, 1: what they do). */
constexpr int toolbar_label_help(int row, int column) {
  return TOOLBAR_LABEL_HELP_ROW + 2 * row + column;
}
constexpr int TOOLBAR_LABELS = toolbar_label_help(TOOLBAR_HELP_ROWS, 0);

/* The text of label `id` (below TOOLBAR_LABELS), written into `buffer`
   (`size` bytes) where it is made up; null for a number no text has. */
const char *toolbar_label_text(int id, char *buffer, size_t size);

#endif
