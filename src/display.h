/*
** display — draws the grid into the box's 16-bit picture, sector by sector,
** and shows that picture in the window.
**
** A sector that is uniform and unchanged is filled with its dominant
** element's colour. A mixed or changed one is drawn cell by cell, every pixel
** written straight, two per 32-bit store, with no fill before. Only on a
** surface where rows cannot be written so (one that needs a lock, or whose
** rows do not start on 4-byte boundaries; the box's own picture always
** does) is it filled first and then just the pixels that differ from the
** fill written. A picture that takes 32-bit stores without a lock is
** registered with the sandbox (sandbox_picture_set), whose update pass then
** draws the blocks it recounts as it reads them; the renderer leaves those
** sectors while nothing has written them or drawn over them since. One cell
** is one pixel of the picture. The window
** shows each cell as a block of display_scale x display_scale pixels: at
** scale 1 in a 16-bit window the picture is the window itself (the handheld's
** case); otherwise display_present copies the sectors that changed into the
** window, scaled.
**
** Invariant: after sandbox_display_update the picture shows the grid as the
** sectors last summarised it; the renderer only reads the grid. Whatever is
** drawn over the picture afterwards (the pen's outline) is gone again after
** the next sandbox_display_update.
*/
#ifndef TUMBLEGRIT_DISPLAY_H
#define TUMBLEGRIT_DISPLAY_H

#include <SDL.h>
#include <cstdint>

#include "action.h"

constexpr int DISPLAY_SCALE_MAX = 8;

/* The box's picture, 16 bits a pixel, that the renderer draws into. */
extern SDL_Surface *screen;
extern int screen_width;
extern int screen_height;

/* The window SDL shows (owned by SDL), and the pixels a cell takes along
   each side in it. */
extern SDL_Surface *display_window;
extern int display_scale;

/* The toolbar's panel, in its own pixels: beside the box at scale 2 or
   more, each of its pixels a block of display_panel_scale; at scale 1 it
   has no room of its own (the toolbar then draws over the box). */
constexpr int DISPLAY_PANEL_WIDTH = 160;
constexpr int DISPLAY_PANEL_HEIGHT = 240;

/* Where the box and the panel sit in the window: the two side by side,
   centred. display_panel_scale is 0 when the panel is not beside the box.
   display_layout_serial changes whenever these change, and the window has
   then been cleared: whatever was shown must be shown again. */
extern int display_box_x;
extern int display_box_y;
extern int display_panel_x;
extern int display_panel_y;
extern int display_panel_scale;
extern unsigned int display_layout_serial;

/* Remembers the surface to draw into and its size; nothing is checked. */
void sandbox_display_init(SDL_Surface *surface_ptr, int width, int height);
/* Draws every sector into `screen` (a 16-bit surface of at least 320x240,
   trusted). A failed surface lock ends the frame's drawing at that sector;
   the next call starts over. */
void sandbox_display_update(void);

/* Straight writes into the surface, without locking or bounds checks. */
void screen_raw_set_pixels(uint16_t x, uint16_t y, uint32_t value); /* two pixels */
void screen_pixel_set(int x, int y, uint16_t colour);
void screen_rectangle_fill(int x, int y, int width, int height, uint16_t colour);

/* The largest scale whose window fits in 85 % of a desktop of this size
   (room for panels and a title bar), at least 1 and at most
   DISPLAY_SCALE_MAX. */
int display_scale_default(int desktop_width, int desktop_height);

/* The panel's scale beside a box at `scale`: 0 at scale 1 (no room), else
   half the box's, rounded up. */
int display_panel_scale_of(int scale);
/* The size of the box and the panel beside it at `scale`. */
int display_group_width(int scale);
int display_group_height(int scale);
/* The largest scale whose box and panel fit in width x height, at least 1
   and at most DISPLAY_SCALE_MAX. */
int display_scale_fit(int width, int height);

/* Opens the window for the box at `scale` (1..DISPLAY_SCALE_MAX, trusted),
   with the toolbar's panel beside it, and hands the renderer its picture:
   the window itself at scale 1 when it is exactly the box and 16-bit, else
   a picture of its own. A window can be resized; when the box and panel at
   `scale` would not fit the screen, the largest scale that does is taken,
   with a note on standard error. Full screen takes the whole screen and
   the largest scale that fits it, centred. Returns the window, or null when
   SDL cannot set the mode (SDL_GetError says why). */
SDL_Surface *display_window_open(int scale, uint8_t fullscreen_flag);

/* The window was resized to width x height: the largest scale that fits,
   centred. A mode SDL cannot set leaves the old window as it was. */
void display_window_resize(int width, int height);

/* Copies the panel's picture (DISPLAY_PANEL_WIDTH x DISPLAY_PANEL_HEIGHT,
   the picture's pixel format) into its place beside the box, scaled, and
   shows it; nothing when the panel has no place. */
void display_panel_show(SDL_Surface *panel_ptr);

/* A 320x240 picture in plain memory, 16 bits a pixel in the 5-6-5 layout,
   that needs no lock and has no SDL surface behind it: for a platform whose
   SDL makes no 16-bit surface (the browser's), and for drawing with no video
   at all. The same picture every call; its pixels are rows of 320. */
SDL_Surface *display_picture_plain(void);

/* Shows the picture in the window: the sectors whose pixels changed since
   the last call are copied in at the scale, and SDL shows those parts; when
   the picture is the window, the whole window is flipped. */
void display_present(void);

/* The outline of the disc a paint at (x, y) with `radius` would cover (its
   cells that border on cells outside it), drawn into the picture in
   `colour`, clipped to the box. The grid is not touched. */
void display_outline_draw(int x, int y, int radius, uint16_t colour);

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

/* A colour in the picture's 16-bit pixel format. */
uint16_t display_color(uint8_t r, uint8_t g, uint8_t b);

/* Switches the window between full screen (the largest scale that fits
   the screen) and a window at the scale it had, on a press. */
extern action_t display_action_fullscreen_toggle;
constexpr action_t *display_action_fullscreen_toggle_ptr = &display_action_fullscreen_toggle;
void display_action_fullscreen_toggle_function(action_t *action_ptr, SDL_Event *event_ptr);
void display_actions_init(void);

#endif
