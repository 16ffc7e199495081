/*
** display — draws the grid into the box's 16-bit picture, sector by sector,
** and knows where the host shows that picture, so that a position in the
** host's window can be read as a cell.
**
** The picture is plain memory that needs no lock: 320x240 pixels of 16 bits
** in the layout of color_map, rows `pitch` bytes apart, each row starting on
** a 4-byte boundary. A host hands in its own (the desktop's 16-bit window at
** scale 1, drawn into directly, as on the handheld) or the game's
** (display_picture_own), which it then shows its own way. A sector that is
** uniform and unchanged is filled with its dominant element's colour; a
** mixed or changed one is drawn cell by cell, two pixels per 32-bit store.
** The picture is registered with the sandbox (sandbox_picture_set), whose
** update pass draws the blocks it recounts as it reads them; the renderer
** leaves those sectors while nothing has written them or drawn over them.
**
** The view: the host shows each cell as a block of display_scale pixels a
** side from (display_box_x, display_box_y) of its window, and the toolbar's
** panel beside it when display_panel_scale is not 0. A host without a
** window leaves the view at scale 1 from (0, 0), with no panel.
**
** Invariant: after sandbox_display_update the picture shows the grid as the
** sectors last summarised it; the renderer only reads the grid. Whatever is
** drawn over the picture afterwards (the pen's outline, the help) is gone
** again after the next sandbox_display_update once display_overdrawn says
** so. Nothing here calls the host.
*/
#ifndef TUMBLEGRIT_DISPLAY_H
#define TUMBLEGRIT_DISPLAY_H

#include <cstdint>

#include "color.h"

constexpr int DISPLAY_SCALE_MAX = 8;

/* A 16-bit picture in plain memory. */
struct display_picture_t {
  uint16_t *pixels;
  int pitch; /* bytes from one row to the next, a multiple of 4 */
  int width;
  int height;
};

/* The box's picture, which the renderer draws into, and its size as handed
   in (drawing goes by the sectors, not by these). */
extern display_picture_t screen;
extern int screen_width;
extern int screen_height;

/* The picture to draw into from now on: `pixels` with rows `pitch` bytes
   apart (4-byte aligned, asserted, at least 320x240, trusted), or with null
   pixels the game's own picture. */
void sandbox_display_init(uint16_t *pixels, int pitch, int width, int height);
/* The game's own 320x240 picture, rows of 320 pixels, 4-byte aligned. */
display_picture_t display_picture_own(void);
/* Draws every sector into the picture. */
void sandbox_display_update(void);
/* Something was drawn over the picture: every sector is drawn again next
   time, also those the update pass drew. */
void display_overdrawn(void);
/* The same for the sectors under a rectangle of the picture (clipped to
   the box): what the pen's outline and the hint cover, so that a frame
   draws again only what they hid. */
void display_overdrawn_area(int x, int y, int width, int height);

/* Straight writes into the picture, without bounds checks. */
void screen_raw_set_pixels(uint16_t x, uint16_t y, uint32_t value); /* two pixels */
void screen_pixel_set(int x, int y, uint16_t colour);
void screen_rectangle_fill(int x, int y, int width, int height, uint16_t colour);

/* The outline of the disc a paint at (x, y) with `radius` would cover (its
   cells that border on cells outside it), drawn into the picture in
   `colour`, clipped to the box. The grid is not touched. */
void display_outline_draw(int x, int y, int radius, uint16_t colour);

/* A colour in the picture's layout (color_map). */
inline uint16_t display_color(uint8_t r, uint8_t g, uint8_t b) {
  return color_map({r, g, b});
}

/* ---- the view ---- */

/* The toolbar's panel, in its own pixels: beside the box when the host has
   room, each of its pixels a block of display_panel_scale; otherwise over
   the box's right half while the game is paused (display_overlay_flag). */
constexpr int DISPLAY_PANEL_WIDTH = 160;
constexpr int DISPLAY_PANEL_HEIGHT = 240;

extern int display_scale;
extern int display_box_x;
extern int display_box_y;
extern int display_panel_x;
extern int display_panel_y;
extern int display_panel_scale;
/* Whether the help, the start's hint and (with no panel beside the box)
   the panel are drawn over the box: not where the host shows its own (the
   page's HTML). */
extern uint8_t display_overlay_flag;
/* Changes whenever the view does: what was shown must be shown again. */
extern unsigned int display_view_serial;

/* Where the host shows the box and the panel now (scale 1..DISPLAY_SCALE_MAX trusted;
   panel_scale 0: no panel beside the box). */
void display_view_set(int scale, int box_x, int box_y, int panel_scale, int panel_x, int panel_y);
/* No window: scale 1 from (0, 0), no panel, overlays as `overlay`. */
void display_view_init(uint8_t overlay);

/* The window coordinate of a cell's middle. */
inline int display_window_coordinate(int cell) {
  return cell * display_scale + display_scale / 2;
}

/* A window position as the cell under it, counted from the box's corner;
   left of or above the box gives negative cells. */
inline int display_cell_x(int window_x) {
  const int d = window_x - display_box_x;
  return d >= 0 ? d / display_scale : -((-d + display_scale - 1) / display_scale);
}
inline int display_cell_y(int window_y) {
  const int d = window_y - display_box_y;
  return d >= 0 ? d / display_scale : -((-d + display_scale - 1) / display_scale);
}

/* The window position of a cell's middle. */
inline int display_window_x(int cell) {
  return display_box_x + display_window_coordinate(cell);
}
inline int display_window_y(int cell) {
  return display_box_y + display_window_coordinate(cell);
}

/* ---- what a frame asks of the host ---- */

/* Set during a frame; the host acts on it after the frame and clears it:
   the stick moved the pen, and the pointer goes to the middle of its cell
   (pointer_x, pointer_y), so that the mouse carries on from there. */
struct display_requests_t {
  uint8_t pointer_warp;
  int pointer_x, pointer_y;
};
extern display_requests_t display_requests;

#endif
