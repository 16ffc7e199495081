/*
** window — the desktop's window (SDL 1.2): its size and scale, full screen,
** and the box's picture and the toolbar's panel shown in it.
**
** The window shows each cell as a block of window_scale x window_scale
** pixels, the panel beside the box from scale 2 on (each of its pixels a
** block of half the box's scale, rounded up), the two centred in the window
** with black around them. At scale 1 in a 16-bit window that needs no lock,
** the window is the game's picture itself and is drawn into directly (the
** handheld's case); otherwise the game draws into its own picture and
** window_present copies the sectors that changed into the window, scaled.
** Every layout is handed to the game's view (display_view_set).
**
** Invariant: window_surface is the window SDL shows, or null before the
** first mode; window_layout_serial changes whenever the layout does, and
** the window has then been cleared: whatever was shown must be shown again.
*/
#ifndef TUMBLEGRIT_WINDOW_H
#define TUMBLEGRIT_WINDOW_H

#include <SDL.h>
#include <cstdint>

#include "display.h"

extern SDL_Surface *window_surface;
extern unsigned int window_layout_serial;

/* The panel's scale beside a box at `scale`: 0 at scale 1 (no room), else
   half the box's, rounded up. */
int window_panel_scale_of(int scale);
/* The size of the box and the panel beside it at `scale`. */
int window_group_width(int scale);
int window_group_height(int scale);
/* The largest scale whose box and panel fit in width x height, at least 1
   and at most DISPLAY_SCALE_MAX. */
int window_scale_fit(int width, int height);
/* The largest scale whose window fits in 85 % of a desktop of this size
   (room for panels and a title bar), at least 1 and at most
   DISPLAY_SCALE_MAX. */
int window_scale_default(int desktop_width, int desktop_height);

/* Opens the window for the box at `scale` (1..DISPLAY_SCALE_MAX, trusted),
   with the panel beside it, and hands the game its picture and view. A
   window can be resized; when the box and panel at `scale` would not fit
   the screen, the largest scale that does is taken, with a note on
   standard error. Full screen takes the whole screen and the largest scale
   that fits it, centred. Returns the window, or null when SDL cannot set
   the mode (SDL_GetError says why). */
SDL_Surface *window_open(int scale, uint8_t fullscreen_flag);
/* The window was resized to width x height: the largest scale that fits,
   centred. A mode SDL cannot set leaves the old window as it was. */
void window_resize(int width, int height);
/* Full screen at the screen's size and the largest scale, or back to the
   window as it was; where a mode cannot be set, the one before is set
   again. */
void window_fullscreen_toggle(void);

/* A colour in the window picture's layout, through SDL_MapRGB: the colour
   mapping the desktop hands the game (color_map_set). */
uint16_t window_color(color_rgb_t colour);

/* Shows the game's picture: the sectors whose pixels changed since the
   last call are copied in at the scale, and SDL shows those parts; when the
   picture is the window, the whole window is flipped. */
void window_present(void);
/* Copies the panel's picture (DISPLAY_PANEL_WIDTH x DISPLAY_PANEL_HEIGHT,
   the picture's layout) into its place beside the box, scaled, and shows
   it; nothing when the panel has no place. */
void window_panel_show(const display_picture_t *panel);

#endif
