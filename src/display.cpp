#include "display.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "sandbox.h"
#include "utils.h"

display_picture_t screen = {nullptr, 0, 0, 0};
int screen_width = 0;
int screen_height = 0;
int display_scale = 1;
int display_box_x = 0;
int display_box_y = 0;
int display_panel_x = 0;
int display_panel_y = 0;
int display_panel_scale = 0;
uint8_t display_overlay_flag = 0;
unsigned int display_view_serial = 0;
display_requests_t display_requests;

/* The game's own picture. Its rows start on 4-byte boundaries, so every
   sector is drawn two pixels per store. */
alignas(uint32_t) static uint16_t own_pixels[SANDBOX_HEIGHT][SANDBOX_WIDTH];
static_assert(sizeof own_pixels[0] % sizeof(uint32_t) == 0, "rows of whole pixel pairs");

display_picture_t display_picture_own(void) {
  return {&own_pixels[0][0], (int)sizeof own_pixels[0], SANDBOX_WIDTH, SANDBOX_HEIGHT};
}

void sandbox_display_init(uint16_t *pixels, int pitch, int width, int height) {
  if (!pixels) {
    screen = display_picture_own();
  } else {
    /* every row takes 32-bit stores: the renderer and the update pass's
       sweep write two pixels at once */
    assert(((uintptr_t)pixels & 3) == 0 && (pitch & 3) == 0);
    screen = {pixels, pitch, width, height};
  }
  screen_width = width;
  screen_height = height;
  /* the update pass draws the blocks it recounts into the picture, and the
     renderer then leaves those alone */
  sandbox_picture_set(screen.pixels, screen.pitch);
}

void display_overdrawn(void) {
  memset(sandbox_sectors_drawn, 0, sizeof sandbox_sectors_drawn);
}

void display_overdrawn_area(int x, int y, int width, int height) {
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, SANDBOX_WIDTH), y1 = std::min(y + height, SANDBOX_HEIGHT);
  if (x0 >= x1 || y0 >= y1)
    return;
  /* the first and last sector rows and columns the rectangle touches */
  const int r0 = y0 / SANDBOX_SECTOR_SIZE, r1 = (y1 - 1) / SANDBOX_SECTOR_SIZE;
  const int c0 = x0 / SANDBOX_SECTOR_SIZE, c1 = (x1 - 1) / SANDBOX_SECTOR_SIZE;
  for (int r = r0; r <= r1 && r < SANDBOX_SECTORS_Y; r++)
    for (int c = c0; c <= c1 && c < SANDBOX_SECTORS_X; c++)
      sandbox_sectors_drawn[r * SANDBOX_SECTORS_X + c] = 0;
}

static uint8_t *screen_pixel_address(int x, int y) {
  return (uint8_t *)screen.pixels + x * 2 + y * screen.pitch;
}

void screen_raw_set_pixels(uint16_t x, uint16_t y, uint32_t value) {
  /* any x: the two pixels need not start a 4-byte word */
  memcpy(screen_pixel_address(x, y), &value, sizeof value);
}

void screen_pixel_set(int x, int y, uint16_t colour) {
  *(uint16_t *)screen_pixel_address(x, y) = colour;
}

void screen_rectangle_fill(int x, int y, int width, int height, uint16_t colour) {
  for (int row = y; row < y + height; row++) {
    uint16_t *pixels = (uint16_t *)screen_pixel_address(x, row);
    for (int i = 0; i < width; i++)
      pixels[i] = colour;
  }
}

/* The picture's pixels are 16-bit; two neighbours are written with one
   32-bit store. The store goes through memcpy, which may write any object's
   bytes (a uint32_t pointer into uint16_t pixels would break the aliasing
   rules), and the address is stated to be 4-byte aligned, so that compilers
   make it a single word store even where unaligned words are not allowed
   (the handheld's ARM): every sector starts at an even column of rows that
   start on 4-byte boundaries. */
[[gnu::always_inline]] static inline void pair_store(uint8_t *pixels, int k, uint32_t pair) {
  memcpy((uint8_t *)__builtin_assume_aligned(pixels, 4) + 4 * k, &pair, sizeof pair);
}
static_assert(SANDBOX_SECTOR_SIZE % 2 == 0, "sectors start at even columns and hold pairs");

/* Two pixels as one 32-bit word, the left one at the lower address. */
static inline uint32_t pixel_pair(uint32_t left, uint32_t right) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return (uint32_t)left | (uint32_t)right << 16;
#else
  return (uint32_t)left << 16 | (uint32_t)right;
#endif
}

/* `count` words of `pair` from `pixels` (4-byte aligned). */
[[gnu::always_inline]] static inline void words_fill(uint8_t *pixels, int count, uint32_t pair) {
#pragma GCC unroll 8
  for (int x = 0; x < count; x++)
    pair_store(pixels, x, pair);
}

/* The sector filled with one colour, two pixels per store. */
static void sector_fill(const sandbox_sector_t *s, uint16_t colour) {
  uint8_t *line = screen_pixel_address(s->x, s->y);
  const uint32_t pair = pixel_pair(colour, colour);
  /* in locals: the byte-wise stores could otherwise change them */
  const int pairs = s->width / 2, height = s->height, pitch = screen.pitch;
  for (int y = 0; y < height; y++, line += pitch) {
    if (pairs == SANDBOX_SECTOR_SIZE / 2) /* every block of the field: eight stores */
      words_fill(line, SANDBOX_SECTOR_SIZE / 2, pair);
    else
      words_fill(line, pairs, pair);
  }
}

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

/* `count` pixel pairs of a row from its cells; `pixels` is 4-byte aligned. */
[[gnu::always_inline]] static inline void row_pairs_draw(uint8_t *pixels, const particle_t *cells,
                                                         int count, const uint32_t *colours,
                                                         uint32_t empty) {
#pragma GCC unroll 8
  for (int k = 0; k < count; k++)
    pair_store(pixels, k, cells_pixel_pair(colours, empty, cells[2 * k], cells[2 * k + 1]));
}

/* Draws the sector's cells, every pixel, two cells per store. */
static void sector_cells_draw(const sandbox_sector_t *s) {
  /* the colours by index, widened so that a pair is built with one shift;
     read afresh for every sector, as particle_color_get would. Kept in
     locals, which the pixel stores cannot reach, so nothing is read twice. */
  uint32_t colours[ELEMENTS_MAX];
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
    colours[i] = elements[i].color;
  const uint32_t empty = pixel_pair(colours[0], colours[0]);
  const int x0 = s->x, y0 = s->y, width = s->width, height = s->height;
  const int pitch = screen.pitch;
  uint8_t *pixels = screen_pixel_address(x0, y0);
  for (int y = y0; y < y0 + height; y++, pixels += pitch) {
    const particle_t *cells = &sandbox[sandbox_index(x0, y)];
    if (width == SANDBOX_SECTOR_SIZE) /* every block of the field: eight pairs */
      row_pairs_draw(pixels, cells, SANDBOX_SECTOR_SIZE / 2, colours, empty);
    else
      row_pairs_draw(pixels, cells, width / 2, colours, empty);
  }
}

/* A uniform clean sector is filled; a mixed or dirty one is drawn cell by
   cell (every pixel is written, so no fill is needed first). */
void sandbox_display_update(void) {
  sandbox_sector_t *sectors;
  int length;
  sandbox_sectors_get(&sectors, &length);
  /* sectors the update pass drew into this very picture, not written since */
  const bool swept = sandbox_picture_pixels && sandbox_picture_pixels == screen.pixels;
  for (int i = 0; i < length; i++) {
    const sandbox_sector_t *s = &sectors[i];
    if (sandbox_sectors_drawn[i]) {
      sandbox_sectors_drawn[i] = 0;
      if (swept && !s->dirty_flag)
        continue;
    }
    if (s->homogeneous_flag && !s->dirty_flag)
      sector_fill(s, s->dominant_element->color);
    else
      sector_cells_draw(s);
  }
}

/* ---- the pen's outline ---- */

void display_outline_draw(int x, int y, int radius, uint16_t colour) {
  if (radius < 0)
    return;
  const long long r2 = (long long)radius * radius;
  /* the half-width of the disc's row dy from the centre; -1 beyond it */
  auto half = [&](int dy) {
    return dy < -radius || dy > radius ? -1 : (int)disc_half_width(r2, dy);
  };
  display_overdrawn_area(x - radius, y - radius, 2 * radius + 1, 2 * radius + 1);
  for (int dy = -radius; dy <= radius; dy++) {
    const long long row = (long long)y + dy;
    if (row < 0 || row >= SANDBOX_HEIGHT)
      continue;
    /* a cell borders on the outside at the row's ends, and where the row
       above or below is narrower */
    const int w = half(dy);
    const int inner = std::min(std::min(half(dy - 1), half(dy + 1)), w - 1);
    for (int d = inner + 1; d <= w; d++) {
      const long long left = (long long)x - d, right = (long long)x + d;
      if (left >= 0 && left < SANDBOX_WIDTH)
        screen_pixel_set((int)left, (int)row, colour);
      if (d > 0 && right >= 0 && right < SANDBOX_WIDTH)
        screen_pixel_set((int)right, (int)row, colour);
    }
  }
}

/* ---- the view ---- */

void display_view_set(int scale, int box_x, int box_y, int panel_scale, int panel_x, int panel_y) {
  display_scale = scale;
  display_box_x = box_x;
  display_box_y = box_y;
  display_panel_scale = panel_scale;
  display_panel_x = panel_x;
  display_panel_y = panel_y;
  display_view_serial++;
}

void display_view_init(uint8_t overlay) {
  display_view_set(1, 0, 0, 0, 0, 0);
  display_overlay_flag = overlay;
  display_requests = {};
}
