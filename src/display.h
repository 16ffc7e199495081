/*
** display — draws the grid into the 16-bit video surface, sector by sector.
**
** Every sector is filled with its dominant element's colour; only sectors that
** are mixed or changed are then drawn cell by cell, writing just the pixels
** that differ from the fill. One cell is one pixel.
**
** Invariant: after sandbox_display_update the surface shows the grid as the
** sectors last summarised it; the renderer only reads the grid.
*/
#ifndef TUMBLEGRIT_DISPLAY_H
#define TUMBLEGRIT_DISPLAY_H

#include <SDL.h>
#include <cstdint>

/* The video surface; SDL owns it. */
extern SDL_Surface *screen;
extern int screen_width;
extern int screen_height;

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

#endif
