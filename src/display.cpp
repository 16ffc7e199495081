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

/* Two pixels as one 32-bit word, the left one at the lower address. */
static inline uint32_t pixel_pair(uint32_t left, uint32_t right) {
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  return (uint32_t)left | (uint32_t)right << 16;
#else
  return (uint32_t)left << 16 | (uint32_t)right;
#endif
}

/* Whether the sector's rows can be written two pixels per 32-bit store: an
   even start and width on a surface that needs no lock, whose rows start on
   4-byte boundaries. Every sector of the field on the game's surface does. */
static bool sector_pairs_fit(const sandbox_sector_t *s) {
  return !SDL_MUSTLOCK(screen) && screen->format->BytesPerPixel == 2 &&
         ((uintptr_t)screen->pixels & 3) == 0 && (screen->pitch & 3) == 0 && (s->x & 1) == 0 &&
         (s->width & 1) == 0;
}

/* The same fill as screen_rectangle_fill: straight into a surface that needs
   no lock, two pixels per store where the sector allows it. */
static void sector_fill(const sandbox_sector_t *s, uint16_t colour) {
  if (SDL_MUSTLOCK(screen)) {
    screen_rectangle_fill(s->x, s->y, s->width, s->height, colour);
    return;
  }
  uint8_t *line = screen_pixel_address(s->x, s->y);
  if (sector_pairs_fit(s)) {
    const uint32_t pair = pixel_pair(colour, colour);
    const int pairs = s->width / 2;
    for (int y = 0; y < s->height; y++, line += screen->pitch) {
      uint32_t *pixels = (uint32_t *)line;
      if (pairs == SANDBOX_SECTOR_SIZE / 2) { /* every block of the field: eight stores */
#pragma GCC unroll 8
        for (int x = 0; x < SANDBOX_SECTOR_SIZE / 2; x++)
          pixels[x] = pair;
      } else {
        for (int x = 0; x < pairs; x++)
          pixels[x] = pair;
      }
    }
    return;
  }
  for (int y = 0; y < s->height; y++, line += screen->pitch) {
    uint16_t *pixels = (uint16_t *)line;
    for (int x = 0; x < s->width; x++)
      pixels[x] = colour;
  }
}

/* Draws the sector's cells. Over a fill (`filled`), only the cells whose
   colour differs from it are written, and a row of unmarked nothing is
   skipped when nothing is what the fill shows. Without one, every pixel is
   written, two cells per store; the sector must fit pairs. */
/* The two pixels of two cells, from the colours by index; two unmarked
   nothings, the commonest pair, need no lookup. The words are checked as
   particle_color_get checks them. */
[[gnu::always_inline]] static inline uint32_t
cells_pixel_pair(const uint32_t *colours, uint32_t empty, particle_t left, particle_t right) {
  if ((left | right) == 0)
    return empty;
  (void)particle_element_get(left);
  (void)particle_element_get(right);
  return pixel_pair(colours[left & PARTICLE_TYPE_MASK], colours[right & PARTICLE_TYPE_MASK]);
}

static void sector_cells_draw(const sandbox_sector_t *s, uint16_t fill, bool filled) {
  if (!filled) {
    /* the colours by index, widened so that a pair is built with one shift;
       read afresh for every sector, as particle_color_get would */
    static uint32_t colours[ELEMENTS_MAX];
    for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
      colours[i] = elements[i].color;
    const uint32_t empty = pixel_pair(colours[0], colours[0]);
    const int x0 = s->x, y0 = s->y, width = s->width, height = s->height;
    for (int y = y0; y < y0 + height; y++) {
      const particle_t *cells = &sandbox[sandbox_index(x0, y)];
      uint32_t *pixels = (uint32_t *)screen_pixel_address(x0, y);
      if (width == SANDBOX_SECTOR_SIZE) { /* every block of the field: eight pairs */
#pragma GCC unroll 8
        for (int k = 0; k < SANDBOX_SECTOR_SIZE / 2; k++)
          pixels[k] = cells_pixel_pair(colours, empty, cells[2 * k], cells[2 * k + 1]);
      } else {
        for (int k = 0; k < width / 2; k++)
          pixels[k] = cells_pixel_pair(colours, empty, cells[2 * k], cells[2 * k + 1]);
      }
    }
    return;
  }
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

/* A uniform clean sector is filled. A mixed or dirty one is drawn cell by
   cell: straight, two pixels per store, where it fits pairs (every pixel is
   written, so no fill is needed first); otherwise over a fill, under the
   surface's lock when SDL asks for one. */
void sandbox_display_update(void) {
  sandbox_sector_t *sectors;
  int length;
  sandbox_sectors_get(&sectors, &length);
  for (int i = 0; i < length; i++) {
    const sandbox_sector_t *s = &sectors[i];
    const uint16_t fill = s->dominant_element->color;
    if (s->homogeneous_flag && !s->dirty_flag) {
      sector_fill(s, fill);
      continue;
    }
    if (sector_pairs_fit(s)) {
      sector_cells_draw(s, fill, false);
      continue;
    }
    sector_fill(s, fill);
    /* a failed lock ends this frame's drawing; the next frame starts over */
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0)
      return;
    sector_cells_draw(s, fill, true);
    if (SDL_MUSTLOCK(screen))
      SDL_UnlockSurface(screen);
  }
}
