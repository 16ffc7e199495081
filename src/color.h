/*
** color — the game's colours: 8-bit red, green and blue packed into the
** 16-bit pixels the box is drawn in, and a 5-6-5 pixel widened back.
**
** The picture's pixels take the layout the host hands in (color_map_set):
** on the desktop SDL's own mapping for its window's 16-bit layout; where a
** host hands in none, 5-6-5 with red in the top five bits. Widening repeats
** each channel's top bits into its low bits (r8 = r5 << 3 | r5 >> 2,
** g8 = g6 << 2 | g6 >> 4), so white stays 255 and a saved picture, the
** page's canvas and its swatches show exactly what the window shows.
**
** Invariant: the packing and the widening are written here and nowhere
** else; color_map gives every colour of the running game in one layout.
*/
#ifndef TUMBLEGRIT_COLOR_H
#define TUMBLEGRIT_COLOR_H

#include <cstdint>

struct color_rgb_t {
  uint8_t r, g, b;
};

/* The 5-6-5 pixel of a colour: the top five, six and five bits. */
constexpr uint16_t color_565(color_rgb_t c) {
  return (uint16_t)((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3);
}

/* A 5-6-5 pixel widened to 8 bits a channel by bit replication. */
constexpr color_rgb_t color_565_widen(uint16_t pixel) {
  const unsigned r5 = pixel >> 11, g6 = (pixel >> 5) & 0x3f, b5 = pixel & 0x1f;
  return {(uint8_t)(r5 << 3 | r5 >> 2), (uint8_t)(g6 << 2 | g6 >> 4), (uint8_t)(b5 << 3 | b5 >> 2)};
}
static_assert(color_565_widen(0xffff).r == 255 && color_565_widen(0xffff).g == 255 &&
                  color_565_widen(0xffff).b == 255,
              "white stays white");

/* ---- the game's own colours (the elements' are in their table) ---- */

/* The toolbar's: its ground, a button, a button that is on, edges, the mark
   of what is chosen, what is off; the words and greyed words. */
constexpr color_rgb_t COLOR_PANEL_BACK = {32, 32, 36}, COLOR_PANEL_BUTTON = {64, 64, 72},
                      COLOR_PANEL_BUTTON_ON = {150, 110, 30}, COLOR_PANEL_EDGE = {110, 110, 120},
                      COLOR_PANEL_MARK = {255, 255, 255}, COLOR_PANEL_DIM = {16, 16, 16},
                      COLOR_PANEL_INK = {235, 235, 235}, COLOR_PANEL_INK_GREY = {110, 110, 120};

/* The tools' previews over the box: what a pen or a drag of nothing shows;
   a dashed frame's light and dark dashes (the selection, the select tool's
   drag, the magnifier's pen cell) and the select tool's cross; a pasted
   stamp's frame and the grain of its nothing; the magnifier's frame and
   what it shows off the box. */
constexpr color_rgb_t COLOR_PREVIEW_NOTHING = {192, 192, 192}, COLOR_DASH_LIGHT = {255, 255, 255},
                      COLOR_DASH_DARK = {0, 0, 0}, COLOR_CROSS = {255, 255, 255},
                      COLOR_STAMP_FRAME = {192, 192, 192}, COLOR_STAMP_GRAIN = {72, 72, 72},
                      COLOR_MAGNIFIER_FRAME = {235, 235, 235},
                      COLOR_MAGNIFIER_OUTSIDE = {40, 24, 24};

/* A host's packing of a colour into its picture's 16-bit layout. */
typedef uint16_t (*color_map_t)(color_rgb_t colour);

/* From now on colours are packed by `map` (null: 5-6-5). Colours already
   packed (the element table, filled by sandbox_init) keep their values. */
void color_map_set(color_map_t map);
/* A colour in the picture's layout. */
uint16_t color_map(color_rgb_t colour);

#endif
