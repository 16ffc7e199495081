#include "pen.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "utils.h"

pen_t pen;

action_t pen_action_draw;
action_plain_t pen_action_size_increase;
action_plain_t pen_action_size_decrease;
action_plain_t pen_action_paint_element_cycle_forward;
action_plain_t pen_action_paint_element_cycle_backward;

void pen_init_default(void) {
  pen.x = 0;
  pen.y = 0;
  pen.radius = 2;
  pen.paint_element = element_wall_ptr;
  pen.draw_flag = 0;
  pen_actions_init();
}

void pen_actions_init(void) {
  action_init(&pen_action_draw, pen_action_draw_function);
  action_plain_init(&pen_action_size_increase, pen_radius_double, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&pen_action_size_decrease, pen_radius_halve, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&pen_action_paint_element_cycle_forward, pen_paint_element_cycle_forward,
                    EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&pen_action_paint_element_cycle_backward, pen_paint_element_cycle_backward,
                    EVENT_TRIGGER_STATE_PRESSED);
}

void pen_radius_halve(void) {
  pen.radius /= 2;
  if (pen.radius <= 0)
    pen.radius = 1;
}

void pen_radius_double(void) {
  pen.radius *= 2;
  if (pen.radius > PEN_RADIUS_MAX)
    pen.radius = PEN_RADIUS_MAX;
}

void pen_draw_flag_set(uint8_t flag) {
  pen.draw_flag = flag;
}

/* The walk does not wrap; the pen jumps to the other end itself. */
void pen_paint_element_cycle_forward(void) {
  if (pen.paint_element == sandbox_element_last())
    pen_paint_element_set(sandbox_element_first());
  else
    pen_paint_element_set(sandbox_element_next(pen.paint_element));
}

void pen_paint_element_cycle_backward(void) {
  if (pen.paint_element == sandbox_element_first())
    pen_paint_element_set(sandbox_element_last());
  else
    pen_paint_element_set(sandbox_element_prev(pen.paint_element));
}

void pen_paint_element_set(sandbox_element_t *paint_element_ptr) {
  assert(paint_element_ptr != 0);
  pen.paint_element = paint_element_ptr;
}

void pen_action_draw_function(action_t *, SDL_Event *event_ptr) {
  switch (event_trigger_state(event_ptr)) {
  case EVENT_TRIGGER_STATE_PRESSED:
    pen.draw_flag = 1;
    break;
  case EVENT_TRIGGER_STATE_RELEASED:
    pen.draw_flag = 0;
    break;
  default:
    break;
  }
}

/* Paints towards the unclipped target, then stops the pen at the edge. */
static void pen_go(int x, int y) {
  if (pen.draw_flag)
    draw_line(pen.x, pen.y, x, y);
  pen.x = clip_to_interval(0, SANDBOX_WIDTH - 1, x);
  pen.y = clip_to_interval(0, SANDBOX_HEIGHT - 1, y);
}

void pen_warp(int x, int y) {
  pen_go(x, y);
}

void pen_move(int dx, int dy) {
  pen_go(pen.x + dx, pen.y + dy);
}

void pen_draw(void) {
  pen_go(pen.x, pen.y);
}

void draw_particles(int x, int y, int radius, const sandbox_element_t *element_ptr) {
  /* 64-bit bounds: a centre far outside the field must not overflow */
  const long long x_min = std::max(0LL, (long long)x - radius);
  const long long x_max = std::min((long long)SANDBOX_WIDTH - 1, (long long)x + radius);
  const long long y_min = std::max(0LL, (long long)y - radius);
  const long long y_max = std::min((long long)SANDBOX_HEIGHT - 1, (long long)y + radius);
  const long long r2 = (long long)radius * radius;
  for (long long i = x_min; i <= x_max; i++) {
    for (long long j = y_min; j <= y_max; j++) {
      const long long dx = i - x, dy = j - y;
      if (dx * dx + dy * dy <= r2)
        sandbox_particle_init((int16_t)i, (int16_t)j, element_ptr);
    }
  }
}

/* Single-precision accumulation, reproduced exactly: the set of discs is
   whatever repeated float addition of 1/n gives, including an extra disc on
   the first end when the sum stays just below 1. */
void draw_line(int x0, int y0, int x1, int y1) {
  if (x0 == x1 && y0 == y1) {
    draw_particles(x0, y0, pen.radius, pen.paint_element);
    return;
  }
  const int n = std::max(std::abs(x0 - x1), std::abs(y0 - y1));
  const float step = 1.0f / (float)n;
  const float fx0 = (float)x0, fy0 = (float)y0, fx1 = (float)x1, fy1 = (float)y1;
  float t = 0.0f;
  do {
    const float u = 1.0f - t;
    const float px = fx0 * t + fx1 * u;
    const float py = fy0 * t + fy1 * u;
    draw_particles((int)lrintf(px), (int)lrintf(py), pen.radius, pen.paint_element);
    const float next = t + step;
    if (next == t) /* a step too small to advance t would never end the line */
      break;
    t = next;
  } while (t < 1.0f);
}
