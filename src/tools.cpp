#include "tools.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "display.h"
#include "history.h"
#include "keys.h"
#include "notice.h"
#include "pen.h"
#include "serial.h"
#include "utils.h"

tools_state_t tools;
uint8_t tools_stamp[SANDBOX_HEIGHT][SANDBOX_WIDTH];

tools_kind_action_t tools_action_choose[TOOLS_KINDS];
action_t tools_action_rectangle;
action_plain_t tools_action_next;
action_plain_t tools_action_copy;
action_plain_t tools_action_cut;
action_plain_t tools_action_paste;
action_plain_t tools_action_holes;
action_plain_t tools_action_magnifier;
action_t tools_action_draw;
action_t tools_action_modifier;

static bool inside(int x, int y) {
  return x >= 0 && y >= 0 && x < SANDBOX_WIDTH && y < SANDBOX_HEIGHT;
}

/* The rectangle with corners (x0, y0), (x1, y1) clipped to the box, as its
   first and last columns and rows; false when none of it is inside. */
struct span_rect_t {
  int left, top, right, bottom;
};
static bool rect_clip(int x0, int y0, int x1, int y1, span_rect_t *r) {
  r->left = std::max(0, std::min(x0, x1));
  r->right = std::min(SANDBOX_WIDTH - 1, std::max(x0, x1));
  r->top = std::max(0, std::min(y0, y1));
  r->bottom = std::min(SANDBOX_HEIGHT - 1, std::max(y0, y1));
  return r->left <= r->right && r->top <= r->bottom;
}

/* ---- the operations ---- */

void tools_line(int x0, int y0, int x1, int y1, int radius, const sandbox_element_t *element_ptr) {
  draw_segment(x0, y0, x1, y1, radius, element_ptr);
}

/* The cells of the rectangle with corners (x0, y0), (x1, y1) and a border
   `border` thick (or filled), clipped to the box and `REACH` cells around
   it, as runs of rows handed to `span`(y, first, last). The border is
   counted from the unclipped corners, so that a rectangle reaching past the
   edge has no wall there: its sides beyond the edge are not drawn. */
template <int REACH, typename Span>
static void rect_spans(int x0, int y0, int x1, int y1, int border, bool filled, Span span) {
  const int left = std::min(x0, x1), right = std::max(x0, x1);
  const int top = std::min(y0, y1), bottom = std::max(y0, y1);
  const int clip_left = std::max(-REACH, left),
            clip_right = std::min(SANDBOX_WIDTH - 1 + REACH, right);
  const int clip_top = std::max(-REACH, top),
            clip_bottom = std::min(SANDBOX_HEIGHT - 1 + REACH, bottom);
  if (clip_left > clip_right || clip_top > clip_bottom)
    return;
  border = std::max(border, 1);
  /* the walls meet: every row is whole */
  const bool walls_meet = left + border - 1 >= right - border;
  for (int y = clip_top; y <= clip_bottom; y++) {
    if (filled || walls_meet || y < top + border || y > bottom - border) {
      span(y, clip_left, clip_right);
      continue;
    }
    const int left_end = std::min(clip_right, left + border - 1);
    if (left_end >= clip_left)
      span(y, clip_left, left_end);
    const int right_start = std::max(clip_left, right - border + 1);
    if (right_start <= clip_right)
      span(y, right_start, clip_right);
  }
}

void tools_rectangle(int x0, int y0, int x1, int y1, int border, bool filled,
                     const sandbox_element_t *element_ptr) {
  rect_spans<0>(x0, y0, x1, y1, border, filled,
                [&](int y, int first, int last) { sandbox_row_init(y, first, last, element_ptr); });
}

/*
** Fill walks the region span by span: a span of a row is widened to the
** region's ends, marked, and every run of the region in the rows above and
** below it is pushed once for each span that touches it. Each span pushes at
** most its length plus one, so the stack never holds more than twice the
** cells; the marks keep a cell from being taken twice.
*/
constexpr int FILL_STACK = 2 * SANDBOX_WIDTH * SANDBOX_HEIGHT + 2;
static uint32_t fill_stack[FILL_STACK];
constexpr int FILL_WORDS = (SANDBOX_WIDTH + 63) / 64;
static uint64_t fill_marks[SANDBOX_HEIGHT][FILL_WORDS];

static bool fill_marked(int x, int y) {
  return (fill_marks[y][x / 64] >> (x % 64)) & 1;
}

/* Calls `span`(y, first, last) for every span of the region of (x, y)'s
   element; the cells it is handed are not changed by the walk itself, so
   the same walk serves the fill and its preview. Returns the cells. */
template <typename Span> static int fill_walk(int x, int y, Span span) {
  if (!inside(x, y))
    return 0;
  const uint32_t target = particle_element_index(sandbox_particle_get(x, y));
  auto in_region = [&](int cx, int cy) {
    return !fill_marked(cx, cy) && particle_element_index(sandbox_particle_get(cx, cy)) == target;
  };
  memset(fill_marks, 0, sizeof fill_marks);
  int count = 0, cells = 0;
  fill_stack[count++] = (uint32_t)x | (uint32_t)y << 16;
  while (count > 0) {
    const uint32_t top = fill_stack[--count];
    const int sx = (int)(top & 0xffff), sy = (int)(top >> 16);
    if (!in_region(sx, sy))
      continue;
    int first = sx, last = sx;
    while (first > 0 && in_region(first - 1, sy))
      first--;
    while (last < SANDBOX_WIDTH - 1 && in_region(last + 1, sy))
      last++;
    for (int cx = first; cx <= last; cx++)
      fill_marks[sy][cx / 64] |= 1ull << (cx % 64);
    cells += last - first + 1;
    for (int ny = sy - 1; ny <= sy + 1; ny += 2) {
      if (ny < 0 || ny >= SANDBOX_HEIGHT)
        continue;
      for (int cx = first; cx <= last; cx++) {
        if (!in_region(cx, ny))
          continue;
        assert(count < FILL_STACK);
        fill_stack[count++] = (uint32_t)cx | (uint32_t)ny << 16;
        while (cx + 1 <= last && in_region(cx + 1, ny))
          cx++;
      }
    }
    span(sy, first, last);
  }
  return cells;
}

int tools_fill(int x, int y, const sandbox_element_t *element_ptr) {
  if (!inside(x, y) ||
      particle_element_index(sandbox_particle_get(x, y)) == particle_cons(element_ptr))
    return 0;
  /* the spans are written as they are found: a written cell is marked, so
     the walk never takes it again */
  return fill_walk(
      x, y, [&](int row, int first, int last) { sandbox_row_init(row, first, last, element_ptr); });
}

bool tools_stamp_copy(int x0, int y0, int x1, int y1) {
  span_rect_t r;
  if (!rect_clip(x0, y0, x1, y1, &r))
    return false;
  tools.stamp_w = (int16_t)(r.right - r.left + 1);
  tools.stamp_h = (int16_t)(r.bottom - r.top + 1);
  for (int y = 0; y < tools.stamp_h; y++)
    for (int x = 0; x < tools.stamp_w; x++)
      tools_stamp[y][x] =
          (uint8_t)particle_element_index(sandbox_particle_get(r.left + x, r.top + y));
  return true;
}

void tools_stamp_place(int x, int y) {
  for (int sy = 0; sy < tools.stamp_h; sy++) {
    const int cy = y + sy;
    if (cy < 0 || cy >= SANDBOX_HEIGHT)
      continue;
    for (int sx = 0; sx < tools.stamp_w; sx++) {
      const int cx = x + sx;
      const uint8_t cell = tools_stamp[sy][sx];
      if (cx < 0 || cx >= SANDBOX_WIDTH || (cell == ELEMENT_NOTHING && tools.holes_flag))
        continue;
      sandbox_particle_init((int16_t)cx, (int16_t)cy, &elements[cell]);
    }
  }
}

void tools_stamp_set(const uint8_t *cells, int w, int h) {
  assert(w >= 1 && w <= SANDBOX_WIDTH && h >= 1 && h <= SANDBOX_HEIGHT);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      assert(cells[y * SANDBOX_WIDTH + x] < ELEMENTS_MAX);
      tools_stamp[y][x] = cells[y * SANDBOX_WIDTH + x];
    }
  tools.stamp_w = (int16_t)w;
  tools.stamp_h = (int16_t)h;
}

int tools_paste_left(void) {
  return pen.x - tools.stamp_w / 2;
}

int tools_paste_top(void) {
  return pen.y - tools.stamp_h / 2;
}

/* ---- the player's commands ---- */

void tools_kind_set(tools_kind_t kind) {
  assert(kind < TOOLS_KINDS);
  tools.kind = kind;
  tools.drag_flag = 0;
}

void tools_kind_next(void) {
  tools_kind_set((tools_kind_t)((tools.kind + 1) % TOOLS_KINDS));
}

/* What a press does now: Shift makes a line and Ctrl a rectangle of any
   tool. */
static tools_kind_t tools_press_kind(void) {
  if (tools.modifier_bits & (TOOLS_SHIFT_LEFT | TOOLS_SHIFT_RIGHT))
    return TOOLS_LINE;
  if (tools.modifier_bits & (TOOLS_CTRL_LEFT | TOOLS_CTRL_RIGHT))
    return TOOLS_RECTANGLE;
  return tools.kind;
}

static const sandbox_element_t *tools_drag_element(void) {
  return tools.drag_erase_flag ? element_nothing_ptr : pen.paint_element;
}

/* The drag's operation from its press to the pointer, at the release: a
   pointer off the box (over the toolbar, past the window's edge) is the far
   end as it is, not the edge the pen stopped at. */
static void tools_drag_finish(void) {
  const int x0 = tools.drag_x, y0 = tools.drag_y, x1 = pen.pointer_x, y1 = pen.pointer_y;
  const sandbox_element_t *element_ptr = tools_drag_element();
  tools.drag_flag = 0;
  switch (tools.drag_kind) {
  case TOOLS_LINE:
    history_record();
    tools_line(x0, y0, x1, y1, pen.radius, element_ptr);
    break;
  case TOOLS_RECTANGLE:
  case TOOLS_FILLED:
    history_record();
    tools_rectangle(x0, y0, x1, y1, pen.radius, tools.drag_kind == TOOLS_FILLED, element_ptr);
    break;
  case TOOLS_FILL:
    /* no step for a fill that changes nothing, or let go off the box */
    if (inside(x1, y1) &&
        particle_element_index(sandbox_particle_get(x1, y1)) != particle_cons(element_ptr)) {
      history_record();
      tools_fill(x1, y1, element_ptr);
    }
    break;
  case TOOLS_SELECT: {
    span_rect_t r;
    rect_clip(x0, y0, x1, y1, &r); /* the press is the pen's: some of it is inside */
    tools.selection_flag = 1;
    tools.selection_x = (int16_t)r.left;
    tools.selection_y = (int16_t)r.top;
    tools.selection_w = (int16_t)(r.right - r.left + 1);
    tools.selection_h = (int16_t)(r.bottom - r.top + 1);
    break;
  }
  case TOOLS_PEN:
  case TOOLS_KINDS:
    break;
  }
}

void tools_draw_flag_set(uint8_t flag) {
  if (flag) {
    if (tools.paste_flag) {
      /* a left click places the stamp, a right one cancels */
      if (!pen.erase_flag) {
        history_record();
        tools_stamp_place(tools_paste_left(), tools_paste_top());
      }
      tools.paste_flag = 0;
      pen_erase_flag_set(0);
      return;
    }
    if (tools.drag_flag)
      return;
    const tools_kind_t kind = tools_press_kind();
    if (kind == TOOLS_PEN) {
      pen_draw_flag_set(1);
      return;
    }
    tools.drag_flag = 1;
    tools.drag_kind = kind;
    tools.drag_erase_flag = pen.erase_flag;
    tools.drag_x = (int16_t)pen.x;
    tools.drag_y = (int16_t)pen.y;
    return;
  }
  if (tools.drag_flag)
    tools_drag_finish();
  else
    pen_draw_flag_set(0);
}

bool tools_cancel(void) {
  if (tools.drag_flag) {
    tools.drag_flag = 0;
    return true;
  }
  if (tools.paste_flag) {
    tools.paste_flag = 0;
    return true;
  }
  if (tools.selection_flag) {
    tools.selection_flag = 0;
    return true;
  }
  return false;
}

void tools_copy(bool cut) {
  if (!tools.selection_flag) {
    notice_set("nothing selected: drag with the select tool (m) first");
    return;
  }
  const int x = tools.selection_x, y = tools.selection_y;
  const int w = tools.selection_w, h = tools.selection_h;
  tools_stamp_copy(x, y, x + w - 1, y + h - 1);
  char notice[64];
  if (cut) {
    history_record();
    for (int row = y; row < y + h; row++)
      sandbox_row_init(row, x, x + w - 1, element_nothing_ptr);
    tools.selection_flag = 0;
    snprintf(notice, sizeof notice, "cut %d x %d cells: Ctrl+V pastes", w, h);
  } else {
    snprintf(notice, sizeof notice, "copied %d x %d cells: Ctrl+V pastes", w, h);
  }
  notice_set(notice);
}

void tools_paste_toggle(void) {
  if (tools.paste_flag) {
    tools.paste_flag = 0;
    return;
  }
  if (tools.stamp_w == 0) {
    notice_set("no stamp yet: select cells and copy them first");
    return;
  }
  tools.drag_flag = 0;
  tools.paste_flag = 1;
}

void tools_holes_toggle(void) {
  tools.holes_flag = !tools.holes_flag;
  notice_set(tools.holes_flag ? "a stamp's nothing leaves the box as it is"
                              : "a stamp's nothing overwrites the box");
}

void tools_magnifier_toggle(void) {
  tools.magnifier_flag = !tools.magnifier_flag;
}

/* ---- drawing over the picture ---- */

static void dot(int x, int y, uint16_t colour) {
  if (inside(x, y))
    screen_pixel_set(x, y, colour);
}

/* A rectangle's edge cells; `dashed` alternates with `other` every two. */
static void frame_cells(int left, int top, int right, int bottom, uint16_t colour, bool dashed,
                        uint16_t other) {
  auto put = [&](int x, int y, int k) { dot(x, y, dashed && (k / 2) % 2 ? other : colour); };
  for (int x = left; x <= right; x++) {
    put(x, top, x - left);
    put(x, bottom, x - left);
  }
  for (int y = top; y <= bottom; y++) {
    put(left, y, y - top);
    put(right, y, y - top);
  }
}

/* The colour a drag or the pen shows: the element's, grey for nothing. */
static uint16_t preview_colour(const sandbox_element_t *element_ptr) {
  return element_ptr == element_nothing_ptr ? color_map(COLOR_PREVIEW_NOTHING) : element_ptr->color;
}

static void cross_draw(int x, int y, uint16_t colour) {
  for (int d = -3; d <= 3; d++)
    if (d < -1 || d > 1) {
      dot(x + d, y, colour);
      dot(x, y + d, colour);
    }
  dot(x, y, colour);
}

/*
** A drag's preview is the very set of cells its release writes, worked out
** by the operation's own walk into a mask: its edge (the cells that border,
** side to side, on a cell outside it, as the pen's outline is drawn) and,
** for the filled shapes, a grain over its inside; never a cell outside it.
** The mask holds the box and one cell around it, so that a shape running on
** past the box's edge shows no edge there (it writes no wall there either),
** while one that ends on the edge shows it. Bit x + 1 of row y + 1 is the
** cell (x, y).
*/
constexpr int MASK_W = SANDBOX_WIDTH + 2, MASK_H = SANDBOX_HEIGHT + 2;
constexpr int MASK_WORDS = (MASK_W + 63) / 64;
static uint64_t preview_mask[MASK_H][MASK_WORDS];

/* Cells first..last of row y (each within one cell of the box) join the
   mask. */
static void mask_span(int y, int first, int last) {
  uint64_t *row = preview_mask[y + 1];
  for (int word = (first + 1) / 64; word <= (last + 1) / 64; word++) {
    const int lo = std::max(first + 1, word * 64) - word * 64;
    const int hi = std::min(last + 1, word * 64 + 63) - word * 64;
    const uint64_t upto = hi == 63 ? ~0ull : (1ull << (hi + 1)) - 1;
    row[word] |= upto & ~((1ull << lo) - 1);
  }
}

static void mask_span_to(void *, int y, int first, int last) {
  mask_span(y, first, last);
}

enum mask_grain_t { GRAIN_NONE, GRAIN_LINES, GRAIN_CHECKS };

/* Draws the mask's edge in `colour` and its inside in a grain: every third
   diagonal (a filled rectangle) or every other cell (a fill). */
static void mask_draw(uint16_t colour, mask_grain_t grain) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    const uint64_t *up = preview_mask[y], *row = preview_mask[y + 1], *down = preview_mask[y + 2];
    for (int word = 0; word < MASK_WORDS; word++) {
      const uint64_t m = row[word];
      if (!m)
        continue;
      /* each cell's neighbours on the left and on the right, in its place */
      const uint64_t left = m << 1 | (word > 0 ? row[word - 1] >> 63 : 0);
      const uint64_t right = m >> 1 | (word + 1 < MASK_WORDS ? row[word + 1] << 63 : 0);
      const uint64_t inner = m & up[word] & down[word] & left & right;
      for (uint64_t bits = m; bits; bits &= bits - 1) {
        const int x = word * 64 + __builtin_ctzll(bits) - 1;
        if (x < 0 || x >= SANDBOX_WIDTH)
          continue;
        const bool edge = !(inner >> (x + 1 - word * 64) & 1);
        if (edge || (grain == GRAIN_LINES && (x - y + 3 * SANDBOX_HEIGHT) % 3 == 0) ||
            (grain == GRAIN_CHECKS && (x + y) % 2 == 0))
          screen_pixel_set(x, y, colour);
      }
    }
  }
}

static void drag_preview(void) {
  const int x0 = tools.drag_x, y0 = tools.drag_y, x1 = pen.pointer_x, y1 = pen.pointer_y;
  const uint16_t colour = preview_colour(tools_drag_element());
  switch (tools.drag_kind) {
  case TOOLS_LINE:
    memset(preview_mask, 0, sizeof preview_mask);
    draw_segment_spans(x0, y0, x1, y1, pen.radius, mask_span_to, nullptr);
    mask_draw(colour, GRAIN_NONE);
    break;
  case TOOLS_RECTANGLE:
  case TOOLS_FILLED: {
    const bool filled = tools.drag_kind == TOOLS_FILLED;
    memset(preview_mask, 0, sizeof preview_mask);
    rect_spans<1>(x0, y0, x1, y1, pen.radius, filled, mask_span);
    mask_draw(colour, filled ? GRAIN_LINES : GRAIN_NONE);
    break;
  }
  case TOOLS_FILL:
    /* the region that will change, where it changes at all; else the
       pointer alone, where it is over the box */
    if (inside(x1, y1) && particle_element_index(sandbox_particle_get(x1, y1)) !=
                              particle_cons(tools_drag_element())) {
      memset(preview_mask, 0, sizeof preview_mask);
      fill_walk(x1, y1, mask_span);
      mask_draw(colour, GRAIN_CHECKS);
    } else if (inside(x1, y1)) {
      cross_draw(x1, y1, colour);
    }
    break;
  case TOOLS_SELECT: {
    /* the selection as it will be kept: the part inside the box */
    span_rect_t r;
    if (rect_clip(x0, y0, x1, y1, &r))
      frame_cells(r.left, r.top, r.right, r.bottom, color_map(COLOR_DASH_LIGHT), true,
                  color_map(COLOR_DASH_DARK));
    break;
  }
  case TOOLS_PEN:
  case TOOLS_KINDS:
    break;
  }
}

/* The stamp at the pointer: its cells as they would be laid, its nothing in
   a dark grain where it would overwrite, and a frame. */
static void paste_preview(void) {
  const int left = tools_paste_left(), top = tools_paste_top();
  const uint16_t grain = color_map(COLOR_STAMP_GRAIN);
  for (int sy = 0; sy < tools.stamp_h; sy++)
    for (int sx = 0; sx < tools.stamp_w; sx++) {
      const uint8_t cell = tools_stamp[sy][sx];
      const int x = left + sx, y = top + sy;
      if (cell != ELEMENT_NOTHING)
        dot(x, y, elements[cell].color);
      else if (!tools.holes_flag)
        dot(x, y, (x + y) % 2 ? grain : elements[ELEMENT_NOTHING].color);
    }
  frame_cells(left - 1, top - 1, left + tools.stamp_w, top + tools.stamp_h,
              color_map(COLOR_STAMP_FRAME), true, color_map(COLOR_DASH_DARK));
}

/*
** The magnifier: MAGNIFIER_CELLS_W x MAGNIFIER_CELLS_H cells around the pen
** shown MAGNIFIER_ZOOM times larger in the corner of the box farthest from
** the pen, so it never covers the pointer; what it shows is the picture as
** drawn this frame, outline and previews included.
*/
constexpr int MAGNIFIER_ZOOM = 4;
constexpr int MAGNIFIER_CELLS_W = 25, MAGNIFIER_CELLS_H = 19; /* odd: the pen in the middle */
constexpr int MAGNIFIER_W = MAGNIFIER_CELLS_W * MAGNIFIER_ZOOM;
constexpr int MAGNIFIER_H = MAGNIFIER_CELLS_H * MAGNIFIER_ZOOM;
static_assert(MAGNIFIER_W + 4 < SANDBOX_WIDTH / 2 + MAGNIFIER_CELLS_W / 2 &&
                  MAGNIFIER_H + 4 < SANDBOX_HEIGHT / 2,
              "the magnifier never reaches the cells it shows");

static void magnifier_draw(void) {
  static uint16_t source[MAGNIFIER_CELLS_H][MAGNIFIER_CELLS_W];
  const uint16_t outside = color_map(COLOR_MAGNIFIER_OUTSIDE);
  const int cx0 = pen.x - MAGNIFIER_CELLS_W / 2, cy0 = pen.y - MAGNIFIER_CELLS_H / 2;
  for (int y = 0; y < MAGNIFIER_CELLS_H; y++)
    for (int x = 0; x < MAGNIFIER_CELLS_W; x++) {
      const int px = cx0 + x, py = cy0 + y;
      source[y][x] =
          inside(px, py)
              ? *(const uint16_t *)((const uint8_t *)screen.pixels + py * screen.pitch + px * 2)
              : outside;
    }
  /* the corner across from the pen */
  const int left = pen.x < SANDBOX_WIDTH / 2 ? SANDBOX_WIDTH - MAGNIFIER_W - 3 : 3;
  const int top = pen.y < SANDBOX_HEIGHT / 2 ? SANDBOX_HEIGHT - MAGNIFIER_H - 3 : 3;
  for (int y = 0; y < MAGNIFIER_H; y++) {
    uint16_t *row = (uint16_t *)((uint8_t *)screen.pixels + (top + y) * screen.pitch) + left;
    for (int x = 0; x < MAGNIFIER_W; x++)
      row[x] = source[y / MAGNIFIER_ZOOM][x / MAGNIFIER_ZOOM];
  }
  frame_cells(left - 1, top - 1, left + MAGNIFIER_W, top + MAGNIFIER_H,
              color_map(COLOR_MAGNIFIER_FRAME), false, 0);
  /* the pen's own cell, framed */
  const int mx = left + (MAGNIFIER_CELLS_W / 2) * MAGNIFIER_ZOOM;
  const int my = top + (MAGNIFIER_CELLS_H / 2) * MAGNIFIER_ZOOM;
  frame_cells(mx - 1, my - 1, mx + MAGNIFIER_ZOOM, my + MAGNIFIER_ZOOM, color_map(COLOR_DASH_LIGHT),
              true, color_map(COLOR_DASH_DARK));
}

void tools_overlay_draw(void) {
  const sandbox_element_t *brush = pen_brush_element(pen);
  const uint16_t outline = preview_colour(brush);
  if (tools.paste_flag || tools.drag_flag || tools.selection_flag || tools.magnifier_flag ||
      tools.kind == TOOLS_FILL || tools.kind == TOOLS_SELECT)
    display_overdrawn();
  /* the pen's outline, a tool's pointer and the stamp at it show where a
     click would land on the box, and nowhere else */
  const bool shown = pen_shown(pen);
  if (tools.paste_flag) {
    if (shown)
      paste_preview();
  } else if (tools.drag_flag) {
    drag_preview();
  } else if (shown) {
    if (tools.kind == TOOLS_FILL)
      cross_draw(pen.x, pen.y, outline);
    else if (tools.kind == TOOLS_SELECT)
      cross_draw(pen.x, pen.y, color_map(COLOR_CROSS));
    else
      display_outline_draw(pen.x, pen.y, pen.radius, outline);
  }
  if (tools.selection_flag && !(tools.drag_flag && tools.drag_kind == TOOLS_SELECT))
    frame_cells(tools.selection_x, tools.selection_y, tools.selection_x + tools.selection_w - 1,
                tools.selection_y + tools.selection_h - 1, color_map(COLOR_DASH_LIGHT), true,
                color_map(COLOR_DASH_DARK));
  if (tools.magnifier_flag)
    magnifier_draw();
}

/* ---- actions ---- */

static void tools_choose_function(action_t *action_ptr, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) == EVENT_TRIGGER_STATE_PRESSED)
    tools_kind_set(((tools_kind_action_t *)action_ptr)->kind);
}

static void tools_rectangle_function(action_t *, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) == EVENT_TRIGGER_STATE_PRESSED)
    tools_kind_set(tools.kind == TOOLS_RECTANGLE ? TOOLS_FILLED : TOOLS_RECTANGLE);
}

static void tools_draw_function(action_t *, SDL_Event *event_ptr) {
  switch (event_trigger_state(event_ptr)) {
  case EVENT_TRIGGER_STATE_PRESSED:
    tools_draw_flag_set(1);
    break;
  case EVENT_TRIGGER_STATE_RELEASED:
    tools_draw_flag_set(0);
    break;
  default:
    break;
  }
}

static void tools_modifier_function(action_t *, SDL_Event *event_ptr) {
  if (event_ptr->type != SDL_KEYDOWN && event_ptr->type != SDL_KEYUP)
    return;
  uint8_t bit = 0;
  switch (event_ptr->key.keysym.sym) {
  case KEY_LSHIFT:
    bit = TOOLS_SHIFT_LEFT;
    break;
  case KEY_RSHIFT:
    bit = TOOLS_SHIFT_RIGHT;
    break;
  case KEY_LCTRL:
    bit = TOOLS_CTRL_LEFT;
    break;
  case KEY_RCTRL:
    bit = TOOLS_CTRL_RIGHT;
    break;
  default:
    return;
  }
  if (event_ptr->type == SDL_KEYDOWN)
    tools.modifier_bits |= bit;
  else
    tools.modifier_bits &= (uint8_t)~bit;
}

static void tools_copy_plain(void) {
  tools_copy(false);
}

static void tools_cut_plain(void) {
  tools_copy(true);
}

void tools_init(void) {
  memset(&tools, 0, sizeof tools);
  tools.kind = TOOLS_PEN;
  tools.holes_flag = 1;
  for (int i = 0; i < TOOLS_KINDS; i++) {
    action_init(&tools_action_choose[i].action, tools_choose_function);
    tools_action_choose[i].kind = (tools_kind_t)i;
  }
  action_init(&tools_action_rectangle, tools_rectangle_function);
  action_plain_init(&tools_action_next, tools_kind_next, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&tools_action_copy, tools_copy_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&tools_action_cut, tools_cut_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&tools_action_paste, tools_paste_toggle, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&tools_action_holes, tools_holes_toggle, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&tools_action_magnifier, tools_magnifier_toggle, EVENT_TRIGGER_STATE_PRESSED);
  action_init(&tools_action_draw, tools_draw_function);
  action_init(&tools_action_modifier, tools_modifier_function);
}

/* ---- in a saved state ---- */

void tools_state_write(serial_writer_t *out) {
  out->u8(tools.kind);
  out->u8(tools.drag_kind);
  out->u8(tools.drag_flag);
  out->u8(tools.drag_erase_flag);
  out->u16((uint16_t)tools.drag_x);
  out->u16((uint16_t)tools.drag_y);
  out->u8(tools.modifier_bits);
  out->u8(tools.selection_flag);
  out->u16((uint16_t)tools.selection_x);
  out->u16((uint16_t)tools.selection_y);
  out->u16((uint16_t)tools.selection_w);
  out->u16((uint16_t)tools.selection_h);
  out->u16((uint16_t)tools.stamp_w);
  out->u16((uint16_t)tools.stamp_h);
  out->u8(tools.paste_flag);
  out->u8(tools.holes_flag);
  out->u8(tools.magnifier_flag);
  for (int y = 0; y < tools.stamp_h; y++)
    out->bytes(tools_stamp[y], (size_t)tools.stamp_w);
}

void tools_state_read(serial_reader_t *in, bool apply) {
  tools_state_t t = {};
  t.kind = (tools_kind_t)in->u8();
  t.drag_kind = (tools_kind_t)in->u8();
  t.drag_flag = in->flag("a tool's flag is neither on nor off");
  t.drag_erase_flag = in->flag("a tool's flag is neither on nor off");
  t.drag_x = (int16_t)in->u16();
  t.drag_y = (int16_t)in->u16();
  t.modifier_bits = in->u8();
  t.selection_flag = in->flag("a tool's flag is neither on nor off");
  t.selection_x = (int16_t)in->u16();
  t.selection_y = (int16_t)in->u16();
  t.selection_w = (int16_t)in->u16();
  t.selection_h = (int16_t)in->u16();
  t.stamp_w = (int16_t)in->u16();
  t.stamp_h = (int16_t)in->u16();
  t.paste_flag = in->flag("a tool's flag is neither on nor off");
  t.holes_flag = in->flag("a tool's flag is neither on nor off");
  t.magnifier_flag = in->flag("a tool's flag is neither on nor off");
  in->check(t.kind < TOOLS_KINDS && t.drag_kind < TOOLS_KINDS, "no such tool");
  in->check(inside(t.drag_x, t.drag_y), "a drag begins off the box");
  in->check(t.modifier_bits <=
                (TOOLS_SHIFT_LEFT | TOOLS_SHIFT_RIGHT | TOOLS_CTRL_LEFT | TOOLS_CTRL_RIGHT),
            "a tool holds no such key");
  in->check(t.selection_x >= 0 && t.selection_y >= 0 && t.selection_w >= 0 && t.selection_h >= 0 &&
                t.selection_x + t.selection_w <= SANDBOX_WIDTH &&
                t.selection_y + t.selection_h <= SANDBOX_HEIGHT &&
                (!t.selection_flag || (t.selection_w > 0 && t.selection_h > 0)),
            "the selection is off the box");
  in->check(t.stamp_w >= 0 && t.stamp_h >= 0 && t.stamp_w <= SANDBOX_WIDTH &&
                t.stamp_h <= SANDBOX_HEIGHT && (t.stamp_w == 0) == (t.stamp_h == 0) &&
                (!t.paste_flag || t.stamp_w > 0),
            "the stamp is larger than the box");
  const size_t cells = in->ok() ? (size_t)t.stamp_w * t.stamp_h : 0;
  const uint8_t *stamp = in->take(cells);
  /* the pass that applies reads what the checking pass passed */
  bool named = true;
  for (size_t i = 0; !apply && stamp && named && i < cells; i++)
    named = stamp[i] < ELEMENTS_MAX;
  in->check(named, "a cell of the stamp names no element");
  if (!apply || !in->ok())
    return;
  tools = t;
  for (int y = 0; y < t.stamp_h; y++)
    memcpy(tools_stamp[y], stamp + (size_t)y * t.stamp_w, (size_t)t.stamp_w);
}
