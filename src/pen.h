/*
** pen — the painting tool and its brush.
**
** The pen has a position inside the field, a radius, a paint element and a
** draw flag. While drawing, every movement paints a line of discs from the
** old position towards the unclipped target, and every frame paints one disc
** at the pen. Painting nothing erases.
**
** The pointer is kept beside the pen: the cell a warp aimed at, which may
** lie off the box (over the toolbar, past the window's edge) where the pen
** itself stops at the edge, and whether the pointer is in the window at
** all. A drag's far end is the pointer's cell, and the pen shows where it is
** only while it can paint there.
**
** Invariants: the pen stays inside the field, its radius within 1..120 once
** the size actions have run, and its paint element is a record of the table;
** the pointer's cell lies within PEN_POINTER_REACH of the box's corner.
*/
#ifndef TUMBLEGRIT_PEN_H
#define TUMBLEGRIT_PEN_H

#include <cassert>
#include <cstdint>

#include "action.h"
#include "sandbox.h"

constexpr int PEN_RADIUS_MIN = 1;
constexpr int PEN_RADIUS_MAX = 120;
/* How far off the box the pointer's cell is kept: farther than any window
   reaches, near enough that a stroke towards it stays cheap. */
constexpr int PEN_POINTER_REACH = 0x7fff;

struct pen_t {
  int x;
  int y;
  int radius;
  sandbox_element_t *paint_element; /* always an entry of elements */
  uint8_t draw_flag;
  uint8_t pressed_flag; /* pressed, and no pen_draw since: a release paints the click */
  uint8_t erase_flag;   /* the brush paints nothing in place of the element */
  int pointer_x;        /* the pointer's cell, unclipped: where the last warp */
  int pointer_y;        /* aimed, or the pen where the stick moved it */
  uint8_t pointer_flag; /* the pointer is in the window: it moved since the
                           start, or since it left */
};

/* What the brush paints: nothing while erasing, else the paint element. */
inline sandbox_element_t *pen_brush_element(const pen_t &p) {
  return p.erase_flag ? element_nothing_ptr : p.paint_element;
}

/* Whether the pen shows where it is (its outline, a tool's pointer): while
   it draws, since it paints there every frame; otherwise only while the
   pointer is over the box, not before it first came, after it left the
   window, nor over the toolbar, where a click paints nothing. */
inline bool pen_shown(const pen_t &p) {
  return p.draw_flag || (p.pointer_flag && p.pointer_x >= 0 && p.pointer_x < SANDBOX_WIDTH &&
                         p.pointer_y >= 0 && p.pointer_y < SANDBOX_HEIGHT);
}

/* Chooses one element as the paint element, on a press (the number keys). */
struct pen_element_action_t {
  action_t action;
  int element; /* index into elements */
};

extern pen_t pen;

extern action_t pen_action_draw;
extern action_plain_t pen_action_size_increase;
extern action_plain_t pen_action_size_decrease;
extern action_plain_t pen_action_paint_element_cycle_forward;
extern action_plain_t pen_action_paint_element_cycle_backward;

/* Entry i chooses element i: 0 nothing, 1 wall, ... 9 fire. */
extern pen_element_action_t pen_action_paint_element_choose[ELEMENTS_MAX];

constexpr action_t *pen_action_draw_ptr = &pen_action_draw;
constexpr action_t *pen_action_size_increase_ptr = &pen_action_size_increase.action;
constexpr action_t *pen_action_size_decrease_ptr = &pen_action_size_decrease.action;
constexpr action_t *pen_action_paint_element_cycle_forward_ptr =
    &pen_action_paint_element_cycle_forward.action;
constexpr action_t *pen_action_paint_element_cycle_backward_ptr =
    &pen_action_paint_element_cycle_backward.action;

/* The start state: at (0, 0), radius 2, painting wall, not drawing, the
   pointer not yet in the window; then the five actions. */
void pen_init_default(void);
/* Sets up the draw action, the four plain actions (on a press) and the
   ten element choices. */
void pen_actions_init(void);
/* The action choosing element i (0..ELEMENTS_MAX-1, asserted; in a constant
   table an element out of range stops the build). */
constexpr action_t *pen_action_paint_element_choose_ptr(int element) {
  assert(element >= 0 && element < (int)ELEMENTS_MAX);
  return &pen_action_paint_element_choose[element].action;
}
/* On a press, makes the action's element the paint element. */
void pen_element_action_function(action_t *action_ptr, SDL_Event *event_ptr);
/* While set, the brush erases (right mouse button). A click's disc, painted
   at its release, still erases; pen_draw ends erasing once the pen no
   longer draws. */
void pen_erase_flag_set(uint8_t flag);

/* Halves the radius, never below 1. */
void pen_radius_halve(void);
/* Doubles the radius, never above 120. */
void pen_radius_double(void);
/* Starts or stops drawing. A stop that comes before any pen_draw since the
   start (a click, pressed and released within one frame) paints one disc at
   the pen first, as it is then. A start while not drawing records the box
   for undo first (history_record). */
void pen_draw_flag_set(uint8_t flag);
/* The next paint element, wrapping from fire to nothing. */
void pen_paint_element_cycle_forward(void);
/* The previous paint element, wrapping from nothing to fire. */
void pen_paint_element_cycle_backward(void);
/* Asserts "paint_element_ptr != 0". */
void pen_paint_element_set(sandbox_element_t *paint_element_ptr);
/* A press sets the draw flag as pen_draw_flag_set does, a release clears
   it, anything else is ignored. */
void pen_action_draw_function(action_t *action_ptr, SDL_Event *event_ptr);

/* Moves the pen to (x, y), clipped to the field; while drawing, paints a
   line from the old position to the unclipped target first. The pointer is
   then at (x, y) (kept within PEN_POINTER_REACH) and in the window. */
void pen_warp(int x, int y);
/* The same by an offset from the pen's position (the stick); the pointer is
   then the pen. */
void pen_move(int dx, int dy);
/* The pointer has left the window: until it comes back (a warp) or the
   stick moves the pen, the pen shows only while it draws. */
void pen_pointer_leave(void);
/* While drawing, paints one disc at the pen. */
void pen_draw(void);

/* The brush: one disc of cells within `radius` of (x, y), clipped to the
   field (any centre, any non-negative radius), each painted a fresh particle
   of the element. */
void draw_particles(int x, int y, int radius, const sandbox_element_t *element_ptr);
/* Discs of the pen's radius and element stepped along the line from
   (x1, y1) back towards (x0, y0) in single precision. */
void draw_line(int x0, int y0, int x1, int y1);
/* A whole stroke of discs of `radius` and the element from one end to the
   other, both ends painted (the line tool's). */
void draw_segment(int x0, int y0, int x1, int y1, int radius, const sandbox_element_t *element_ptr);
/* The cells draw_segment would paint, for a preview: the same discs, their
   cells within one cell of the box (columns -1..320, rows -1..240) handed to
   `span`(context, y, first, last) as runs of a row, each cell at least once
   (runs may overlap). Nothing is written. */
void draw_segment_spans(int x0, int y0, int x1, int y1, int radius,
                        void (*span)(void *context, int y, int first, int last), void *context);

#endif
