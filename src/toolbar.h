/*
** toolbar — the tools on screen: a panel that shows and changes the paint
** element, the radius, the four emitters, pause and step, clear and help,
** save, open, undo and redo;
** the help over the box and the start's one-line hint; and the mouse as
** players expect it (left paints, right erases while held, middle picks the
** element under the pointer, the wheel sizes the pen).
**
** The panel is DISPLAY_PANEL_WIDTH x DISPLAY_PANEL_HEIGHT pixels of its own,
** laid out as rows of controls (toolbar_controls). Beside the box (scale 2
** or more) the display shows it scaled; at scale 1, where the window is the
** box, it is drawn over the box's right half while the game is paused.
**
** Text is set with SDL_ttf in a font found at start-up; every label is
** rendered once then and only blitted afterwards, so nothing is allocated
** while frames run. Without a font (or in the browser, whose page has a
** toolbar of its own in HTML) the panel shows its swatches and buttons
** without names.
**
** Invariant: the panel always shows the state of the frame it was drawn in;
** a control's rectangle lies inside the panel and no two overlap.
*/
#ifndef TUMBLEGRIT_TOOLBAR_H
#define TUMBLEGRIT_TOOLBAR_H

#include <SDL.h>
#include <cstdint>

#include "action.h"
#include "display.h"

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
  TOOLBAR_KINDS,        /* how many kinds there are: never a control's */
};

/* One control: what it is and where, in panel pixels. */
struct toolbar_control_t {
  toolbar_kind_t kind;
  uint8_t arg;
  int16_t x, y, w, h;
};

constexpr int TOOLBAR_ROW = 20; /* the panel's rows are this high */
constexpr int TOOLBAR_CONTROLS = 10 + 3 + 12 + 8;
extern const toolbar_control_t toolbar_controls[TOOLBAR_CONTROLS];

/* Frames the start's hint stays (about five seconds at 60 a second). */
constexpr int TOOLBAR_HINT_FRAMES = 300;

/* Shown over the box until dismissed (F1, ?, Escape, a click). */
extern uint8_t toolbar_help_flag;
/* Frames left to show the hint; 0 once help was opened, a key pressed or
   the mouse clicked. */
extern int toolbar_hint_frames;
/* Whether a font was found (labels are drawn). */
extern uint8_t toolbar_font_flag;

/* The control at panel pixel (x, y), as an index into toolbar_controls, or
   -1 where there is none. */
int toolbar_hit(int x, int y);
/* The index of the control of this kind and arg, or -1. */
int toolbar_control_find(toolbar_kind_t kind, int arg);
/* Paused as of the last frame drawn. */
extern uint8_t toolbar_paused_flag;
/* The panel pixel under window position (x, y), when the panel is shown
   there (beside the box, or over it at scale 1 while paused). */
bool toolbar_panel_at(int x, int y, int *px_dst, int *py_dst);

/* The start state: help hidden, the hint for TOOLBAR_HINT_FRAMES; the
   labels are rendered the first time (needs `screen` for its pixel
   format). Pause and step are the main module's: their actions are handed
   in here. */
void toolbar_init_default(action_t *pause_action_ptr, action_t *step_action_ptr);
/* Runs control `index` as a left click would (the event is the click). */
void toolbar_control_press(int index, SDL_Event *event_ptr);
/* A mouse button press or release: the panel, the help, then the pen
   (left paints, right erases, middle picks, wheel up doubles the radius and
   wheel down halves it; other buttons paint). */
void toolbar_mouse_button(SDL_Event *event_ptr);
/* Where a mouse button at window (x, y) lands as things are now: a
   control's index, -1 on the panel but on no control, TOOLBAR_PLACE_OFF off
   the panel. A replay keeps this, so it lands alike in any layout. */
constexpr int TOOLBAR_PLACE_OFF = -2;
int toolbar_mouse_place(int x, int y);
/* toolbar_mouse_button with the place already known (the button's own
   x and y are used only off the panel, for the middle button's pick). */
void toolbar_mouse_button_at(SDL_Event *event_ptr, int place);
/* Draws what shows this frame: the help or the hint over the box, the panel
   over it at scale 1 while paused, and the panel beside it when what it
   shows has changed. Call after the box is drawn, before it is shown. */
void toolbar_draw(uint8_t paused_flag);

/* F1 and ?: show or hide the help, on a press. Escape: hide it. */
extern action_plain_t toolbar_action_help_toggle;
extern action_plain_t toolbar_action_help_close;
constexpr action_t *toolbar_action_help_toggle_ptr = &toolbar_action_help_toggle.action;
constexpr action_t *toolbar_action_help_close_ptr = &toolbar_action_help_close.action;
void toolbar_help_toggle(void);
void toolbar_help_close(void);

#endif
