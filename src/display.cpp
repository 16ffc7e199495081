#include "display.h"

#include "sandbox.h"

SDL_Surface *screen = nullptr;
int screen_width = 0;
int screen_height = 0;

void sandbox_display_init(SDL_Surface *surface_ptr, int width, int height) {
  screen = surface_ptr;
  screen_width = width;
  screen_height = height;
}

static uint8_t *screen_pixel_address(int x, int y) {
  return (uint8_t *)screen->pixels + x * screen->format->BytesPerPixel + y * screen->pitch;
}

void screen_raw_set_pixels(uint16_t x, uint16_t y, uint32_t value) {
  *(uint32_t *)screen_pixel_address(x, y) = value;
}

void screen_pixel_set(int x, int y, uint16_t colour) {
  *(uint16_t *)screen_pixel_address(x, y) = colour;
}

void screen_rectangle_fill(int x, int y, int width, int height, uint16_t colour) {
  SDL_Rect rect = {(Sint16)x, (Sint16)y, (Uint16)width, (Uint16)height};
  SDL_FillRect(screen, &rect, colour);
}

/* Rows of `width` pixels from `line` down; with a constant width the rows
   compile to a few wide stores. */
[[gnu::always_inline]] static inline void rows_fill(uint8_t *line, int width, int height,
                                                    uint16_t colour) {
  for (int y = 0; y < height; y++, line += screen->pitch) {
    uint16_t *pixels = (uint16_t *)line;
    for (int x = 0; x < width; x++)
      pixels[x] = colour;
  }
}

/* The same fill as screen_rectangle_fill, written straight into a surface
   that needs no lock. */
static void sector_fill(const sandbox_sector_t *s, uint16_t colour) {
  if (SDL_MUSTLOCK(screen)) {
    screen_rectangle_fill(s->x, s->y, s->width, s->height, colour);
    return;
  }
  uint8_t *line = screen_pixel_address(s->x, s->y);
  if (s->width == SANDBOX_SECTOR_SIZE) /* every block of the field */
    rows_fill(line, SANDBOX_SECTOR_SIZE, s->height, colour);
  else
    rows_fill(line, s->width, s->height, colour);
}

/* Cells that match the fill are skipped: the fill already shows them. So is
   a row of unmarked nothing when nothing is what the fill shows. */
static void sector_cells_draw(const sandbox_sector_t *s, uint16_t fill) {
  const bool empty_rows_match = element_nothing_ptr->color == fill;
  for (int y = s->y; y < s->y + s->height; y++) {
    const particle_t *cells = &sandbox[sandbox_index(s->x, y)];
    if (empty_rows_match && sandbox_cells_empty(cells, s->width))
      continue;
    uint16_t *pixels = (uint16_t *)screen_pixel_address(s->x, y);
#pragma GCC unroll 4
    for (int x = 0; x < s->width; x++) {
      if (empty_rows_match && cells[x] == 0)
        continue;
      const uint16_t colour = particle_color_get(cells[x]);
      if (colour != fill)
        pixels[x] = colour;
    }
  }
}

void sandbox_display_update(void) {
  sandbox_sector_t *sectors;
  int length;
  sandbox_sectors_get(&sectors, &length);
  for (int i = 0; i < length; i++) {
    const sandbox_sector_t *s = &sectors[i];
    const uint16_t fill = s->dominant_element->color;
    sector_fill(s, fill);
    if (s->homogeneous_flag && !s->dirty_flag)
      continue;
    /* a failed lock ends this frame's drawing; the next frame starts over */
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0)
      return;
    sector_cells_draw(s, fill);
    if (SDL_MUSTLOCK(screen))
      SDL_UnlockSurface(screen);
  }
}
