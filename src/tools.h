/*
** tools — drawing what the player means: beside the pen, a line, a
** rectangle (outline or filled), fill and select; stamps copied or cut from
** a selection and pasted; and the magnifier.
**
** A drag is a press (the mouse's left or right button, the console's paint
** button), movements of the pen, and a release: the tool's operation runs at
** the release, from the press's cell to the pointer's (which may lie off the
** box, where the pen stopped at the edge), as one undo step, and writes its
** cells through the setters the pen uses. Until then it shows the very cells
** it will write, over the picture (tools_overlay_draw), as the pen's outline
** shows its disc. Shift held at the press makes the drag a line, Ctrl a
** rectangle, whatever the tool; the right button's drag paints nothing.
**
**   line       a stroke of the pen's radius from one end to the other
**   rectangle  the cells between the two corners: a border as thick as the
**              pen's radius, or (filled) all of them
**   fill       the four-connected region of the element under the release
**              becomes the paint element, bounded by the box
**   select     a rectangle of cells, kept until another, Escape or a cut
**
** A stamp is a copy of the selection's cells (at most the whole box), laid
** down at the pointer by a paste: shown there, centred on the pointer, until
** a click places it. Its "nothing" cells leave the box as it is (holes, the
** start) or overwrite it, as the player chose and the paste shows.
**
** Every decision is a function of the game's input and state, so a replay
** replays it. Invariants: the state is one plain record without pointers
** (a saved state writes it field by field, tools_state_write), the stamp a
** fixed table; no tool draws
** a chance or allocates; while no drag, paste, selection or magnifier is
** shown, a frame costs the tools nothing but a few tests.
*/
#ifndef TUMBLEGRIT_TOOLS_H
#define TUMBLEGRIT_TOOLS_H

#include <cstdint>

#include "action.h"
#include "sandbox.h"

enum tools_kind_t : uint8_t {
  TOOLS_PEN,       /* paints as it moves */
  TOOLS_LINE,      /* press, drag, release: a straight stroke */
  TOOLS_RECTANGLE, /* an outline, its border the pen's radius thick */
  TOOLS_FILLED,    /* a filled rectangle */
  TOOLS_FILL,      /* the connected region under the pointer */
  TOOLS_SELECT,    /* a rectangle of cells to copy or cut */
  TOOLS_KINDS,
};

/* Shift and Ctrl, as the keys report them. */
constexpr uint8_t TOOLS_SHIFT_LEFT = 1, TOOLS_SHIFT_RIGHT = 2, TOOLS_CTRL_LEFT = 4,
                  TOOLS_CTRL_RIGHT = 8;

struct tools_state_t {
  tools_kind_t kind;       /* the tool chosen */
  tools_kind_t drag_kind;  /* what the drag under way does */
  uint8_t drag_flag;       /* pressed, not yet released */
  uint8_t drag_erase_flag; /* the drag paints nothing */
  int16_t drag_x, drag_y;  /* the press's cell */
  uint8_t modifier_bits;   /* TOOLS_SHIFT_* and TOOLS_CTRL_* held */
  uint8_t selection_flag;  /* a selection is kept */
  int16_t selection_x, selection_y, selection_w, selection_h; /* inside the box */
  int16_t stamp_w, stamp_h;                                   /* 0 x 0: no stamp yet */
  uint8_t paste_flag;     /* the stamp follows the pointer until a click */
  uint8_t holes_flag;     /* a stamp's nothing leaves the box as it is */
  uint8_t magnifier_flag; /* the cells around the pointer shown enlarged */
};
static_assert(sizeof(tools_state_t) <= 32, "a small record");

extern tools_state_t tools;
/* The stamp's cells (element indices), rows of SANDBOX_WIDTH from the top
   left; only stamp_w x stamp_h of it counts. */
extern uint8_t tools_stamp[SANDBOX_HEIGHT][SANDBOX_WIDTH];

/* The start state: the pen, no drag, selection, stamp or paste, holes on,
   no magnifier; the actions set up. */
void tools_init(void);

/* ---- the operations, on cells; each writes through the pen's setters and
   records no undo step itself ---- */

/* A stroke of `radius` from (x0, y0) to (x1, y1), both ends painted. */
void tools_line(int x0, int y0, int x1, int y1, int radius, const sandbox_element_t *element_ptr);
/* The rectangle with corners (x0, y0) and (x1, y1) in any order, clipped to
   the box: a border `border` cells thick (1 or more) inside it, or every
   cell when `filled`. */
void tools_rectangle(int x0, int y0, int x1, int y1, int border, bool filled,
                     const sandbox_element_t *element_ptr);
/* The four-connected region of the element at (x, y) becomes the element;
   the number of cells written: 0 off the box or where it is that element. */
int tools_fill(int x, int y, const sandbox_element_t *element_ptr);
/* The cells of the rectangle with corners (x0, y0), (x1, y1), clipped to the
   box, become the stamp; false, changing nothing, when none is inside. */
bool tools_stamp_copy(int x0, int y0, int x1, int y1);
/* Lays the stamp down with its top left at (x, y): the cells inside the box,
   its nothing cells only where holes are off. */
void tools_stamp_place(int x, int y);
/* Takes w x h cells (rows of SANDBOX_WIDTH, indices below ELEMENTS_MAX,
   asserted) as the stamp: an opened picture. */
void tools_stamp_set(const uint8_t *cells, int w, int h);
/* Where a paste at the pen puts the stamp's top left: centred on it. */
int tools_paste_left(void);
int tools_paste_top(void);

/* ---- the player's commands ---- */

/* Chooses the tool (below TOOLS_KINDS, asserted); a drag under way is
   cancelled. */
void tools_kind_set(tools_kind_t kind);
/* The next tool, wrapping from select to the pen. */
void tools_kind_next(void);
/* A press (flag 1) or release (0) of what paints: the mouse's left or right
   button (the pen's erase flag set for the right), the console's paint
   button. With the pen and no modifier it goes to the pen; in a paste, a
   press places the stamp. */
void tools_draw_flag_set(uint8_t flag);
/* Cancels the first of: a drag, a paste, a selection. False when there was
   nothing to cancel. */
bool tools_cancel(void);
/* Copies the selection into the stamp, and with `cut` empties it (one undo
   step); says in a notice what it did or why not. */
void tools_copy(bool cut);
/* Starts a paste of the stamp, or cancels the one under way; says so in a
   notice when there is no stamp. */
void tools_paste_toggle(void);
void tools_holes_toggle(void);
void tools_magnifier_toggle(void);

/* What the tools draw over the picture this frame, after the box: the
   drag's preview, or where the pen shows (pen_shown) its outline, a tool's
   pointer or the pasted stamp at the pointer; a kept selection, then the
   magnifier. The grid is not touched. */
void tools_overlay_draw(void);

/* ---- actions ---- */

/* On a press: the tool by its number, the next tool, copy, cut, paste (or
   its cancel), holes, the magnifier. */
struct tools_kind_action_t {
  action_t action;
  tools_kind_t kind;
};
extern tools_kind_action_t tools_action_choose[TOOLS_KINDS];
extern action_t tools_action_rectangle; /* the rectangle; again, the filled one */
extern action_plain_t tools_action_next;
extern action_plain_t tools_action_copy;
extern action_plain_t tools_action_cut;
extern action_plain_t tools_action_paste;
extern action_plain_t tools_action_holes;
extern action_plain_t tools_action_magnifier;
/* A press sets what paints as tools_draw_flag_set does, a release ends it. */
extern action_t tools_action_draw;
/* Shift and Ctrl keys: held or not. */
extern action_t tools_action_modifier;
constexpr action_t *tools_action_choose_ptr(int kind) {
  return &tools_action_choose[kind].action;
}
constexpr action_t *tools_action_rectangle_ptr = &tools_action_rectangle;
constexpr action_t *tools_action_next_ptr = &tools_action_next.action;
constexpr action_t *tools_action_copy_ptr = &tools_action_copy.action;
constexpr action_t *tools_action_cut_ptr = &tools_action_cut.action;
constexpr action_t *tools_action_paste_ptr = &tools_action_paste.action;
constexpr action_t *tools_action_holes_ptr = &tools_action_holes.action;
constexpr action_t *tools_action_magnifier_ptr = &tools_action_magnifier.action;
constexpr action_t *tools_action_draw_ptr = &tools_action_draw;
constexpr action_t *tools_action_modifier_ptr = &tools_action_modifier;

struct serial_writer_t;
struct serial_reader_t;
/* For a saved state: the record, field by field, and the stamp's cells
   (stamp_w x stamp_h, rows from the top). Read back, a tool, flag, place or
   size the tools cannot have, or a stamp cell naming no element, is a
   fault (in->fault); with `apply`, and nothing wrong, they are the tools'. */
constexpr size_t TOOLS_STATE_BYTES = 32 + (size_t)SANDBOX_WIDTH * SANDBOX_HEIGHT;
void tools_state_write(serial_writer_t *out);
void tools_state_read(serial_reader_t *in, bool apply);

#endif
