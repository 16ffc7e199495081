/*
** pen — the painting tool and its brush.
**
** The pen has a position inside the field, a radius, a paint element and a
** draw flag. While drawing, every movement paints a line of discs from the
** old position towards the unclipped target, and every frame paints one disc
** at the pen. Painting nothing erases.
*/
#ifndef TUMBLEGRIT_PEN_H
#define TUMBLEGRIT_PEN_H

#include <cstdint>

#include "action.h"
#include "sandbox.h"

constexpr int PEN_RADIUS_MAX = 120;

struct pen_t {
  int x;
  int y;
  int radius;
  sandbox_element_t *paint_element; /* always an entry of elements */
  uint8_t draw_flag;
};

extern pen_t pen;

extern action_t pen_action_draw;
extern action_plain_t pen_action_size_increase;
extern action_plain_t pen_action_size_decrease;
extern action_plain_t pen_action_paint_element_cycle_forward;
extern action_plain_t pen_action_paint_element_cycle_backward;

constexpr action_t *pen_action_draw_ptr = &pen_action_draw;
constexpr action_t *pen_action_size_increase_ptr = &pen_action_size_increase.action;
constexpr action_t *pen_action_size_decrease_ptr = &pen_action_size_decrease.action;
constexpr action_t *pen_action_paint_element_cycle_forward_ptr =
    &pen_action_paint_element_cycle_forward.action;
constexpr action_t *pen_action_paint_element_cycle_backward_ptr =
    &pen_action_paint_element_cycle_backward.action;

void pen_init_default(void);
void pen_actions_init(void);

void pen_radius_halve(void);
void pen_radius_double(void);
void pen_draw_flag_set(uint8_t flag);
void pen_paint_element_cycle_forward(void);
void pen_paint_element_cycle_backward(void);
void pen_paint_element_set(sandbox_element_t *paint_element_ptr);
void pen_action_draw_function(action_t *action_ptr, SDL_Event *event_ptr);

void pen_warp(int x, int y);
void pen_move(int dx, int dy);
void pen_draw(void);

/* The brush: one disc clipped to the field, and a line of discs. */
void draw_particles(int x, int y, int radius, const sandbox_element_t *element_ptr);
void draw_line(int x0, int y0, int x1, int y1);

#endif
