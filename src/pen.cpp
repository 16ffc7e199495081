#include "pen.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "history.h"
#include "utils.h"

pen_t pen;

action_t pen_action_draw;
action_plain_t pen_action_size_increase;
action_plain_t pen_action_size_decrease;
action_plain_t pen_action_paint_element_cycle_forward;
action_plain_t pen_action_paint_element_cycle_backward;
pen_element_action_t pen_action_paint_element_choose[ELEMENTS_MAX];

void pen_init_default(void) {
  pen.x = 0;
  pen.y = 0;
  pen.radius = 2;
  pen.paint_element = element_wall_ptr;
  pen.draw_flag = 0;
  pen.pressed_flag = 0;
  pen.erase_flag = 0;
  pen.pointer_x = 0;
  pen.pointer_y = 0;
  pen.pointer_flag = 0;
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
  for (int i = 0; i < (int)ELEMENTS_MAX; i++) {
    action_init(&pen_action_paint_element_choose[i].action, pen_element_action_function);
    pen_action_paint_element_choose[i].element = i;
  }
}

void pen_element_action_function(action_t *action_ptr, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) != EVENT_TRIGGER_STATE_PRESSED)
    return;
  pen_paint_element_set(&elements[((pen_element_action_t *)action_ptr)->element]);
}

void pen_erase_flag_set(uint8_t flag) {
  pen.erase_flag = flag;
}

void pen_radius_halve(void) {
  pen.radius /= 2;
  if (pen.radius < PEN_RADIUS_MIN)
    pen.radius = PEN_RADIUS_MIN;
}

void pen_radius_double(void) {
  pen.radius *= 2;
  if (pen.radius > PEN_RADIUS_MAX)
    pen.radius = PEN_RADIUS_MAX;
}

void pen_draw_flag_set(uint8_t flag) {
  if (flag && !pen.draw_flag)
    history_record(); /* a stroke is one change, undone as a whole */
  /* Released before any frame painted at the pen: the click's disc goes
     down now, where the pen is and with what it paints at the release, not
     at the frame's end, after a later event of the frame may have moved the
     pen or changed its element. */
  if (!flag && pen.draw_flag && pen.pressed_flag)
    draw_particles(pen.x, pen.y, pen.radius, pen_brush_element(pen));
  pen.draw_flag = flag;
  pen.pressed_flag = flag;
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
    pen_draw_flag_set(1);
    break;
  case EVENT_TRIGGER_STATE_RELEASED:
    pen_draw_flag_set(0);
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
  pen.pointer_x = clip_to_interval(-PEN_POINTER_REACH, PEN_POINTER_REACH, x);
  pen.pointer_y = clip_to_interval(-PEN_POINTER_REACH, PEN_POINTER_REACH, y);
  pen.pointer_flag = 1;
}

void pen_move(int dx, int dy) {
  pen_go(pen.x + dx, pen.y + dy);
  /* the stick has no pointer of its own: it points where it put the pen */
  pen.pointer_x = pen.x;
  pen.pointer_y = pen.y;
  pen.pointer_flag = 1;
}

void pen_pointer_leave(void) {
  pen.pointer_flag = 0;
}

void pen_draw(void) {
  pen.pressed_flag = 0;
  pen_go(pen.x, pen.y);
  if (!pen.draw_flag)
    pen.erase_flag = 0;
}

/*
** Painting works on a union of discs, row by row: the cells a row of the
** field takes from each disc form one span, the spans of all discs are
** merged in a bit set of the row's 320 cells, and every run of the set is
** written once. A line of many discs thus costs what it paints, not its
** discs times their area; the cells and the words they get are the same as
** painting the discs one by one would leave.
*/
constexpr int ROW_WORDS = (SANDBOX_WIDTH + 63) / 64;

/* Sets the bits first..last (0 <= first <= last < 320) of a row's set. */
static void row_bits_set(uint64_t *bits, int first, int last) {
  for (int word = first / 64; word <= last / 64; word++) {
    const int lo = std::max(first, word * 64) - word * 64;
    const int hi = std::min(last, word * 64 + 63) - word * 64;
    const uint64_t upto = hi == 63 ? ~0ull : (1ull << (hi + 1)) - 1;
    bits[word] |= upto & ~((1ull << lo) - 1);
  }
}

/* The first cell at or after x whose bit equals `set`, or 320. */
static int row_bits_next(const uint64_t *bits, int x, bool set) {
  while (x < SANDBOX_WIDTH) {
    const uint64_t word = (set ? bits[x / 64] : ~bits[x / 64]) >> (x % 64);
    if (word)
      return std::min(x + __builtin_ctzll(word), SANDBOX_WIDTH);
    x = (x / 64 + 1) * 64;
  }
  return SANDBOX_WIDTH;
}

/* Writes every run of a row's set as fresh particles of the element. */
static void row_bits_paint(const uint64_t *bits, int y, const sandbox_element_t *element_ptr) {
  for (int x = row_bits_next(bits, 0, true); x < SANDBOX_WIDTH;) {
    const int end = row_bits_next(bits, x, false);
    sandbox_row_init(y, x, end - 1, element_ptr);
    x = row_bits_next(bits, end, true);
  }
}

/* A disc centre of a line. */
struct disc_t {
  long long x, y;
};

/* The pen's radii get their discs' half-widths worked out once per call. */
static int16_t disc_half_widths[PEN_RADIUS_MAX + 1];

/* The union of discs of one radius, row by row, clipped to the field and
   `REACH` cells around it: each row's cells go to `row`.span(y, first,
   last) as runs (merged where neighbouring discs overlap), then
   `row`.end(y). */
template <int REACH, typename Row>
static void discs_rows(const disc_t *discs, int count, int radius, Row &row) {
  if (count == 0 || radius < 0)
    return;
  const long long r = radius, r2 = r * r;
  long long top = discs[0].y, bottom = discs[0].y;
  for (int i = 1; i < count; i++) {
    top = std::min(top, discs[i].y);
    bottom = std::max(bottom, discs[i].y);
  }
  const int y_first = (int)std::max((long long)-REACH, top - r);
  const int y_last = (int)std::min((long long)SANDBOX_HEIGHT - 1 + REACH, bottom + r);
  const bool tabled = radius <= PEN_RADIUS_MAX;
  for (int d = 0; tabled && d <= radius; d++)
    disc_half_widths[d] = (int16_t)disc_half_width(r2, d);
  for (int y = y_first; y <= y_last; y++) {
    /* neighbouring discs mostly overlap: their spans are merged as they
       come and only the merged span goes on */
    long long first = 0, last = -1;
    bool any = false;
    for (int i = 0; i < count; i++) {
      const long long d = discs[i].y > y ? discs[i].y - y : y - discs[i].y;
      if (d > r)
        continue;
      const long long w = tabled ? disc_half_widths[d] : disc_half_width(r2, d);
      const long long l = std::max((long long)-REACH, discs[i].x - w);
      const long long h = std::min((long long)SANDBOX_WIDTH - 1 + REACH, discs[i].x + w);
      if (l > h)
        continue;
      if (first <= last && l <= last + 1 && h >= first - 1) {
        first = std::min(first, l);
        last = std::max(last, h);
        continue;
      }
      if (first <= last)
        row.span(y, (int)first, (int)last);
      first = l;
      last = h;
      any = true;
    }
    if (!any)
      continue;
    row.span(y, (int)first, (int)last);
    row.end(y);
  }
}

/* A row's runs gathered in a bit set of its 320 cells, then written once
   each as fresh particles of the element. */
struct row_painter_t {
  const sandbox_element_t *element_ptr;
  uint64_t bits[ROW_WORDS];
  void span(int, int first, int last) { row_bits_set(bits, first, last); }
  void end(int y) {
    row_bits_paint(bits, y, element_ptr);
    for (uint64_t &word : bits)
      word = 0;
  }
};

/* The union of discs of one radius, clipped to the field, each cell of it
   written once with a fresh particle of the element. */
static void discs_paint(const disc_t *discs, int count, int radius,
                        const sandbox_element_t *element_ptr) {
  row_painter_t row = {element_ptr, {}};
  discs_rows<0>(discs, count, radius, row);
}

void draw_particles(int x, int y, int radius, const sandbox_element_t *element_ptr) {
  const disc_t disc = {x, y};
  discs_paint(&disc, 1, radius, element_ptr);
}

/* Discs of a line waiting to be painted together. A line with more discs
   inside reach of the field than this is painted in pieces, which paints
   the same cells. */
constexpr int LINE_DISCS_MAX = 1024;
static disc_t line_discs[LINE_DISCS_MAX];

/* The discs of a line from (x1, y1) back towards (x0, y0), their rows
   handed to `row` as discs_rows hands them; `both_ends` adds a disc on the
   first end, which the walk may leave out. Single-precision accumulation,
   reproduced exactly: the set of discs is whatever repeated float addition
   of 1/n gives, including an extra disc on the first end when the sum stays
   just below 1. Discs too far from the field (and the `REACH` cells around
   it) to touch it are dropped first. */
template <int REACH, typename Row>
static void line_rows(int x0, int y0, int x1, int y1, int radius, bool both_ends, Row &row) {
  const int n = std::max(std::abs(x0 - x1), std::abs(y0 - y1));
  const float step = 1.0f / (float)n;
  const float fx0 = (float)x0, fy0 = (float)y0, fx1 = (float)x1, fy1 = (float)y1;
  int count = 0;
  auto add = [&](disc_t disc) {
    if (disc.x + radius >= -REACH && disc.x - radius < SANDBOX_WIDTH + REACH &&
        disc.y + radius >= -REACH && disc.y - radius < SANDBOX_HEIGHT + REACH) {
      if (count == LINE_DISCS_MAX) {
        discs_rows<REACH>(line_discs, count, radius, row);
        count = 0;
      }
      line_discs[count++] = disc;
    }
  };
  float t = 0.0f;
  do {
    const float u = 1.0f - t;
    const float px = fx0 * t + fx1 * u;
    const float py = fy0 * t + fy1 * u;
    add({lrintf(px), lrintf(py)});
    const float next = t + step;
    if (next == t) /* a step too small to advance t would never end the line */
      break;
    t = next;
  } while (t < 1.0f);
  if (both_ends)
    add({x0, y0});
  discs_rows<REACH>(line_discs, count, radius, row);
}

static void line_paint(int x0, int y0, int x1, int y1, int radius,
                       const sandbox_element_t *element_ptr, bool both_ends) {
  row_painter_t row = {element_ptr, {}};
  line_rows<0>(x0, y0, x1, y1, radius, both_ends, row);
}

void draw_line(int x0, int y0, int x1, int y1) {
  if (x0 == x1 && y0 == y1) {
    draw_particles(x0, y0, pen.radius, pen_brush_element(pen));
    return;
  }
  line_paint(x0, y0, x1, y1, pen.radius, pen_brush_element(pen), false);
}

void draw_segment(int x0, int y0, int x1, int y1, int radius,
                  const sandbox_element_t *element_ptr) {
  if (x0 == x1 && y0 == y1) {
    draw_particles(x0, y0, radius, element_ptr);
    return;
  }
  line_paint(x0, y0, x1, y1, radius, element_ptr, true);
}

/* A preview's rows: each run handed on as it comes. */
struct row_spans_t {
  void (*to)(void *context, int y, int first, int last);
  void *context;
  void span(int y, int first, int last) { to(context, y, first, last); }
  void end(int) {}
};

void draw_segment_spans(int x0, int y0, int x1, int y1, int radius,
                        void (*span)(void *context, int y, int first, int last), void *context) {
  /* the box and one cell around it, so that a stroke running on past the
     edge is told from one that ends there */
  row_spans_t row = {span, context};
  if (x0 == x1 && y0 == y1) {
    const disc_t disc = {x0, y0};
    discs_rows<1>(&disc, 1, radius, row);
    return;
  }
  line_rows<1>(x0, y0, x1, y1, radius, true, row);
}
