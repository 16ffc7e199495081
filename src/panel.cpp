/*
 * Draws the toolbar's controls, help and hint in software, out of clipped rectangles and label
 * masks blended by hand. panel_paint serves two targets, split by display_panel_scale:
 * panel_update fills the panel's own pixel buffer when the scale is not 0, and
 * panel_paint_over_box draws on the screen when it is 0 and the game is paused. panel_update
 * compares a snapshot of the state with the one last painted and skips the work when they match.
 * Setting a label does not touch that snapshot, so panel_init must follow if labels change after
 * the panel was painted.
 */
#include "panel.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "emitter.h"
#include "history.h"
#include "pause.h"
#include "pen.h"
#include "sandbox.h"
#include "toolbar.h"
#include "view.h"
#include "tools.h"

// Only the pointers are kept, not the mask bytes. Static storage starts as zeros, so a label never
// set has a null mask and no width.
static panel_label_t labels[TOOLBAR_LABELS];
static bool labels_any = false;

void panel_label_set(int id, const uint8_t *mask, int w, int h) {
  assert(id >= 0 && id < TOOLBAR_LABELS);
  // A null mask forces the size to 0, because label_centre and help_paint read the width without
  // looking at the mask.
  labels[id] = {mask, mask ? w : 0, mask ? h : 0};
  // Once true this stays true, even if every label is later set back to a null mask.
  labels_any = labels_any || mask;
}

panel_label_t panel_label_get(int id) {
  assert(id >= 0 && id < TOOLBAR_LABELS);
  return labels[id];
}

bool panel_labels_set(void) {
  return labels_any;
}

/* ---- painting into a picture, clipped to it ---- */

static void fill(const display_picture_t &to, int x, int y, int w, int h, uint16_t colour) {
  // The rectangle is cut to the picture: x = -3 with w = 10 paints columns 0 to 6. One that is
  // empty or wholly outside ends with its start at or past its end, so the loops do not run.
  const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  const int x1 = x + w > to.width ? to.width : x + w, y1 = y + h > to.height ? to.height : y + h;
  for (int row = y0; row < y1; row++) {
    // The pitch counts bytes, not pixels, so the row is found through a byte pointer.
    uint16_t *pixels = (uint16_t *)((uint8_t *)to.pixels + (size_t)row * to.pitch);
    for (int col = x0; col < x1; col++)
      pixels[col] = colour;
  }
}

static void frame(const display_picture_t &to, int x, int y, int w, int h, uint16_t colour) {
  // The four one-pixel edges lie inside the w x h rectangle, so a frame covers nothing beyond a
  // fill of the same size.
  fill(to, x, y, w, 1, colour);
  fill(to, x, y + h - 1, w, 1, colour);
  fill(to, x, y, 1, h, colour);
  fill(to, x + w - 1, y, 1, h, colour);
}

/* Blits label `id` with its left edge at x, centred on the line y, in `ink`
   over ground of colour `back` (what the label covers was painted so);
   returns its width (0 without it). */
static int label_draw(const display_picture_t &to, int id, int x, int y, color_rgb_t ink,
                      color_rgb_t back) {
  const panel_label_t &label = labels[id];
  if (!label.mask)
    return 0;
  /* 16 steps from the ground to the ink */
  uint16_t ramp[16];
  // Step 0 is exactly the ground and step 15 exactly the ink; step 8 gives a = 136, a little over
  // half ink. Working the colours out first means 16 calls of color_map a label instead of one a
  // pixel.
  for (int i = 0; i < 16; i++) {
    const int a = i * 255 / 15;
    ramp[i] = color_map({(uint8_t)((back.r * (255 - a) + ink.r * a) / 255),
                         (uint8_t)((back.g * (255 - a) + ink.g * a) / 255),
                         (uint8_t)((back.b * (255 - a) + ink.b * a) / 255)});
  }
  // A label 9 high centred on y = 20 covers rows 16 to 24.
  const int top = y - label.h / 2;
  for (int row = 0; row < label.h; row++) {
    const int py = top + row;
    if (py < 0 || py >= to.height)
      continue;
    uint16_t *pixels = (uint16_t *)((uint8_t *)to.pixels + (size_t)py * to.pitch);
    const uint8_t *mask = label.mask + (size_t)row * label.w;
    for (int col = 0; col < label.w; col++) {
      const int px = x + col;
      // Coverage below 8 leaves the pixel alone. The shift turns 0..255 into a ramp index 0..15,
      // so 255 picks pure ink. The pixel underneath is never read, which is why `back` must match
      // what was painted there.
      if (mask[col] >= 8 && px >= 0 && px < to.width)
        pixels[px] = ramp[mask[col] >> 4];
    }
  }
  // The full width is returned even when part was clipped, so number_draw keeps its spacing.
  return label.w;
}

/* A label centred in a rectangle. */
static void label_centre(const display_picture_t &to, int id, int x, int y, int w, int h,
                         color_rgb_t ink, color_rgb_t back) {
  // A label wider than the rectangle gives a negative offset and spills over both sides evenly;
  // only the picture's edges clip it.
  label_draw(to, id, x + (w - labels[id].w) / 2, y + h / 2, ink, back);
}

/* Digits and points from their labels. */
static void number_draw(const display_picture_t &to, const char *text, int x, int y) {
  // The text may hold only digits and '.', since any other character would pick a label outside
  // the digits. A missing label advances by 0.
  for (; *text; text++)
    x += label_draw(to, *text == '.' ? TOOLBAR_LABEL_POINT : TOOLBAR_LABEL_DIGIT + (*text - '0'), x,
                    y, COLOR_PANEL_INK, COLOR_PANEL_BACK);
}

static void button_draw(const display_picture_t &to, const toolbar_control_t &c, int ox, int oy,
                        int label, bool on) {
  const color_rgb_t ground = on ? COLOR_PANEL_BUTTON_ON : COLOR_PANEL_BUTTON;
  // The button is inset by 2 pixels on each side, hence the 4 off its size, which keeps adjoining
  // controls apart. The label is centred in the full control, which has the same middle.
  fill(to, ox + c.x + 2, oy + c.y + 2, c.w - 4, c.h - 4, color_map(ground));
  frame(to, ox + c.x + 2, oy + c.y + 2, c.w - 4, c.h - 4, color_map(COLOR_PANEL_EDGE));
  label_centre(to, label, ox + c.x, oy + c.y, c.w, c.h, COLOR_PANEL_INK, ground);
}

/* A button with nothing to do: sunk into the ground, its label grey. */
static void button_draw_inert(const display_picture_t &to, const toolbar_control_t &c, int ox,
                              int oy, int label) {
  fill(to, ox + c.x + 2, oy + c.y + 2, c.w - 4, c.h - 4, color_map(COLOR_PANEL_DIM));
  frame(to, ox + c.x + 2, oy + c.y + 2, c.w - 4, c.h - 4, color_map(COLOR_PANEL_BUTTON));
  label_centre(to, label, ox + c.x, oy + c.y, c.w, c.h, COLOR_PANEL_INK_GREY, COLOR_PANEL_DIM);
}

/* A swatch of a colour, framed, at the start of a row's control. */
static void swatch_draw(const display_picture_t &to, int x, int y, uint16_t colour) {
  fill(to, x + 3, y + 3, TOOLBAR_SWATCH, TOOLBAR_SWATCH, colour);
  frame(to, x + 3, y + 3, TOOLBAR_SWATCH, TOOLBAR_SWATCH, color_map(COLOR_PANEL_EDGE));
}

/* The whole panel, its corner at (ox, oy) of `to`. */
static void panel_paint(const display_picture_t &to, int ox, int oy) {
  const uint16_t mark = color_map(COLOR_PANEL_MARK);
  // This must come first: it wipes the last painting and lays the ground that the labels below are
  // blended against.
  fill(to, ox, oy, DISPLAY_PANEL_WIDTH, DISPLAY_PANEL_HEIGHT, color_map(COLOR_PANEL_BACK));
  const emitter_t *selected = emitter_selected_get();
  char text[16];
  for (const toolbar_control_t &c : toolbar_controls) {
    const int x = ox + c.x, y = oy + c.y, mid = y + c.h / 2;
    switch (c.kind) {
    case TOOLBAR_ELEMENT: {
      const sandbox_element_t *e = &elements[c.arg];
      // An element's colour is already a 16-bit pixel value, so it goes in without color_map.
      swatch_draw(to, x, y, e->color);
      label_draw(to, TOOLBAR_LABEL_ELEMENT + c.arg, x + TOOLBAR_LABEL_X, mid, COLOR_PANEL_INK,
                 COLOR_PANEL_BACK);
      // The pen's element is matched by address. Two nested frames make a mark two pixels thick.
      if (pen.paint_element == e) {
        frame(to, x, y, c.w, c.h, mark);
        frame(to, x + 1, y + 1, c.w - 2, c.h - 2, mark);
      }
      break;
    }
    // The bar is 2 pixels wide at radius 0 and grows in proportion, rounded down; at
    // PEN_RADIUS_MAX it ends at x + TOOLBAR_LESS_X - 2.
    case TOOLBAR_RADIUS:
      label_draw(to, TOOLBAR_LABEL_RADIUS, x + 4, mid, COLOR_PANEL_INK, COLOR_PANEL_BACK);
      snprintf(text, sizeof text, "%d", pen.radius);
      number_draw(to, text, x + TOOLBAR_RADIUS_VALUE, mid);
      /* the pen's size as a bar too, readable without a font */
      fill(to, x + TOOLBAR_RADIUS_BAR, mid - 1,
           2 + pen.radius * (TOOLBAR_LESS_X - TOOLBAR_RADIUS_BAR - 4) / PEN_RADIUS_MAX, 3, mark);
      break;
    case TOOLBAR_RADIUS_DOWN:
    case TOOLBAR_EMITTER_LESS:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_MINUS, false);
      break;
    case TOOLBAR_RADIUS_UP:
    case TOOLBAR_EMITTER_MORE:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_PLUS, false);
      break;
    // An emitter that is off gets a dim swatch and a word in place of its number, but its flow bar
    // stays, in the edge colour, so the setting can still be seen. A flow of 0.5 fills half of
    // TOOLBAR_FLOW_BAR.
    case TOOLBAR_EMITTER: {
      const emitter_t *e = emitter_placements[c.arg].emitter_ptr;
      swatch_draw(to, x, y, e->enabled_flag ? e->element->color : color_map(COLOR_PANEL_DIM));
      label_draw(to, TOOLBAR_LABEL_EMITTER + c.arg, x + TOOLBAR_LABEL_X, mid, COLOR_PANEL_INK,
                 COLOR_PANEL_BACK);
      if (e->enabled_flag) {
        snprintf(text, sizeof text, "%.2f", (double)e->flow);
        number_draw(to, text, x + TOOLBAR_FLOW_X, mid);
      } else {
        label_draw(to, TOOLBAR_LABEL_OFF, x + TOOLBAR_FLOW_X, mid, COLOR_PANEL_INK,
                   COLOR_PANEL_BACK);
      }
      /* the flow as a bar under its value, readable without a font */
      fill(to, x + TOOLBAR_FLOW_X, y + c.h - 2, (int)(e->flow * (float)TOOLBAR_FLOW_BAR), 1,
           e->enabled_flag ? mark : color_map(COLOR_PANEL_EDGE));
      // The frame takes the panel's width, not the control's, so it reaches past this control
      // along the row.
      if (e == selected)
        frame(to, x, y, DISPLAY_PANEL_WIDTH, c.h, mark);
      break;
    }
    case TOOLBAR_PAUSE:
      // The label names what a press would do, while the lit ground shows the present state.
      button_draw(to, c, ox, oy, pause_flag ? TOOLBAR_LABEL_RESUME : TOOLBAR_LABEL_PAUSE,
                  pause_flag);
      break;
    case TOOLBAR_STEP:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_STEP, false);
      break;
    case TOOLBAR_CLEAR:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_CLEAR, false);
      break;
    case TOOLBAR_HELP:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_HELP, toolbar_help_page);
      break;
    case TOOLBAR_SAVE:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_SAVE, false);
      break;
    case TOOLBAR_OPEN:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_OPEN, false);
      break;
    case TOOLBAR_UNDO:
      // Only zero or not matters here, which is what lets panel_state reduce the counts to 0 or 1.
      if (history_undo_count() > 0)
        button_draw(to, c, ox, oy, TOOLBAR_LABEL_UNDO, false);
      else
        button_draw_inert(to, c, ox, oy, TOOLBAR_LABEL_UNDO);
      break;
    case TOOLBAR_REDO:
      if (history_redo_count() > 0)
        button_draw(to, c, ox, oy, TOOLBAR_LABEL_REDO, false);
      else
        button_draw_inert(to, c, ox, oy, TOOLBAR_LABEL_REDO);
      break;
    case TOOLBAR_TOOL:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_TOOL + c.arg, tools.kind == c.arg);
      break;
    case TOOLBAR_COPY:
    case TOOLBAR_CUT:
      /* nothing to copy without a selection */
      if (tools.selection_flag)
        button_draw(to, c, ox, oy, c.kind == TOOLBAR_COPY ? TOOLBAR_LABEL_COPY : TOOLBAR_LABEL_CUT,
                    false);
      else
        button_draw_inert(to, c, ox, oy,
                          c.kind == TOOLBAR_COPY ? TOOLBAR_LABEL_COPY : TOOLBAR_LABEL_CUT);
      break;
    case TOOLBAR_PASTE:
      // A stamp width of 0 means there is nothing to paste or save.
      if (tools.stamp_w > 0)
        button_draw(to, c, ox, oy, TOOLBAR_LABEL_PASTE, tools.paste_flag);
      else
        button_draw_inert(to, c, ox, oy, TOOLBAR_LABEL_PASTE);
      break;
    case TOOLBAR_HOLES:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_HOLES, tools.holes_flag);
      break;
    case TOOLBAR_MAGNIFIER:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_ZOOM, tools.magnifier_flag);
      break;
    case TOOLBAR_STAMP_SAVE:
      if (tools.stamp_w > 0)
        button_draw(to, c, ox, oy, TOOLBAR_LABEL_STAMP_SAVE, false);
      else
        button_draw_inert(to, c, ox, oy, TOOLBAR_LABEL_STAMP_SAVE);
      break;
    case TOOLBAR_STAMP_OPEN:
      button_draw(to, c, ox, oy, TOOLBAR_LABEL_STAMP_OPEN, false);
      break;
    // Draws nothing. There is no default either, so a kind without a case here is left out
    // silently.
    case TOOLBAR_KINDS:
      break;
    }
  }
}

/* The help over the box, on a dark ground: the title, then the table with
   its second column lined up after the widest of the first. */
static void help_paint(const display_picture_t &to) {
  constexpr int MARGIN = 4, INSET = 10, GAP = 8;
  fill(to, MARGIN, MARGIN, SANDBOX_WIDTH - 2 * MARGIN, SANDBOX_HEIGHT - 2 * MARGIN,
       color_map(COLOR_PANEL_BACK));
  frame(to, MARGIN, MARGIN, SANDBOX_WIDTH - 2 * MARGIN, SANDBOX_HEIGHT - 2 * MARGIN,
        color_map(COLOR_PANEL_EDGE));
  // Pages count from 1, so the caller must have checked that toolbar_help_page is not 0. Page p
  // holds the rows from entry p - 1 of the table up to, not including, entry p.
  const int page = toolbar_help_page > TOOLBAR_HELP_PAGES ? TOOLBAR_HELP_PAGES : toolbar_help_page;
  const int first_row = toolbar_help_page_rows[page - 1], end_row = toolbar_help_page_rows[page];
  int keys_width = 0;
  for (int row = first_row; row < end_row; row++)
    if (labels[toolbar_label_help(row, 0)].w > keys_width)
      keys_width = labels[toolbar_label_help(row, 0)].w;
  /* the pages' lines spaced alike, by the longer page */
  int lines = 0;
  // The extra 1 is the title's line: pages of 12 and 9 rows give 13 lines for both.
  for (int p = 0; p < TOOLBAR_HELP_PAGES; p++)
    lines = std::max(lines, toolbar_help_page_rows[p + 1] - toolbar_help_page_rows[p] + 1);
  // Rounded down so the lines fit: a height of 200 with 13 lines would give (200 - 16) / 13 = 14,
  // the title centred at 15 and the first row at 29.
  const int skip = (SANDBOX_HEIGHT - 4 * MARGIN) / lines;
  const int first = 2 * MARGIN + skip / 2;
  label_draw(to, TOOLBAR_LABEL_HELP_TITLE + page - 1, INSET, first, COLOR_PANEL_INK,
             COLOR_PANEL_BACK);
  for (int row = first_row; row < end_row; row++) {
    const int y = first + (row - first_row + 1) * skip;
    label_draw(to, toolbar_label_help(row, 0), INSET, y, COLOR_PANEL_INK, COLOR_PANEL_BACK);
    label_draw(to, toolbar_label_help(row, 1), INSET + keys_width + GAP, y, COLOR_PANEL_INK,
               COLOR_PANEL_BACK);
  }
}

/* The start's hint in a band at the bottom of the box. */
constexpr int HINT_BAND = 14;
static void hint_paint(const display_picture_t &to) {
  fill(to, 0, SANDBOX_HEIGHT - HINT_BAND, SANDBOX_WIDTH, HINT_BAND, color_map(COLOR_PANEL_BACK));
  label_centre(to, TOOLBAR_LABEL_HINT, 0, SANDBOX_HEIGHT - HINT_BAND, SANDBOX_WIDTH, HINT_BAND,
               COLOR_PANEL_INK, COLOR_PANEL_BACK);
}

void panel_paint_over_box(void) {
  if (!display_overlay_flag)
    return;
  // With a panel beside the box, or while the game runs, the controls are not drawn here.
  const bool over = display_panel_scale == 0 && pause_flag;
  if (!over && !toolbar_help_page && toolbar_hint_frames == 0)
    return;
  /* drawn over the picture: the renderer must draw the sectors under it
     again, also those the update pass drew into it */
  if (over) {
    display_overdrawn_area(SANDBOX_WIDTH - DISPLAY_PANEL_WIDTH, 0, DISPLAY_PANEL_WIDTH,
                           DISPLAY_PANEL_HEIGHT);
    panel_paint(screen, SANDBOX_WIDTH - DISPLAY_PANEL_WIDTH, 0);
  }
  // The help comes after the panel and so covers it where they overlap. It also takes precedence
  // over the hint.
  if (toolbar_help_page) {
    display_overdrawn();
    help_paint(screen);
  } else if (toolbar_hint_frames > 0) {
    display_overdrawn_area(0, SANDBOX_HEIGHT - HINT_BAND, SANDBOX_WIDTH, HINT_BAND);
    hint_paint(screen);
  }
}

/* ---- the panel beside the box ---- */

alignas(uint32_t) static uint16_t panel_pixels[DISPLAY_PANEL_HEIGHT][DISPLAY_PANEL_WIDTH];

// The picture points into the static buffer, so a later panel_update changes what an earlier
// caller holds. The second value is the pitch, one row in bytes.
display_picture_t panel_picture(void) {
  return {&panel_pixels[0][0], (int)sizeof panel_pixels[0], DISPLAY_PANEL_WIDTH,
          DISPLAY_PANEL_HEIGHT};
}

/* What the panel shows, to paint it only when it changes. */
/* What the panel shows: the game's view (whether there are steps to undo
   and redo, not how many) and the window's layout. */
struct panel_state_t {
  view_t view;
  unsigned int layout;
};

// Describes the pixels now in panel_pixels, and means something only while panel_shown_valid is
// true.
static panel_state_t panel_shown;
static bool panel_shown_valid = false;

static panel_state_t panel_state(void) {
  panel_state_t s;
  // panel_update compares snapshots with memcmp, which also reads padding bytes that setting the
  // members need not fill.
  memset(&s, 0, sizeof s);
  s.view = view_get();
  // Going from 3 undo steps to 4 leaves the snapshot equal and costs no repaint; going from 1 to 0
  // changes it, and the button turns grey.
  s.view.undo = s.view.undo > 0;
  s.view.redo = s.view.redo > 0;
  s.layout = display_view_serial;
  return s;
}

bool panel_update(void) {
  // Buffer and snapshot are both left alone here, so they still agree when a panel beside the box
  // returns.
  if (display_panel_scale == 0)
    return false;
  const panel_state_t now = panel_state();
  if (panel_shown_valid && memcmp(&now, &panel_shown, sizeof now) == 0)
    return false;
  // panel_paint reads the live state, not `now`, so nothing may change that state between the
  // snapshot and this call.
  panel_paint(panel_picture(), 0, 0);
  panel_shown = now;
  panel_shown_valid = true;
  return true;
}

void panel_init(void) {
  // Only the snapshot is dropped; the labels and the old pixels stay until the next painting.
  panel_shown_valid = false;
}
