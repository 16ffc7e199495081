#include "display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sandbox.h"
#include "utils.h"

SDL_Surface *screen = nullptr;
int screen_width = 0;
int screen_height = 0;
SDL_Surface *display_window = nullptr;
int display_scale = 1;
int display_box_x = 0;
int display_box_y = 0;
int display_panel_x = 0;
int display_panel_y = 0;
int display_panel_scale = 0;
unsigned int display_layout_serial = 0;
action_t display_action_fullscreen_toggle;

/* Whether the update pass may draw straight into the surface: 16 bits a
   pixel, no lock, rows on 4-byte boundaries, the field inside it. */
static bool surface_takes_sweep(const SDL_Surface *s) {
  return s && s->pixels && !SDL_MUSTLOCK(s) && s->format->BytesPerPixel == 2 &&
         ((uintptr_t)s->pixels & 3) == 0 && (s->pitch & 3) == 0 && s->w >= SANDBOX_WIDTH &&
         s->h >= SANDBOX_HEIGHT;
}

void sandbox_display_init(SDL_Surface *surface_ptr, int width, int height) {
  screen = surface_ptr;
  screen_width = width;
  screen_height = height;
  /* the update pass draws the blocks it recounts into a surface that takes
     it, and the renderer then leaves those alone */
  if (surface_takes_sweep(surface_ptr))
    sandbox_picture_set((uint16_t *)surface_ptr->pixels, surface_ptr->pitch);
  else
    sandbox_picture_set(nullptr, 0);
}

static uint8_t *screen_pixel_address(int x, int y) {
  return (uint8_t *)screen->pixels + x * screen->format->BytesPerPixel + y * screen->pitch;
}

void screen_raw_set_pixels(uint16_t x, uint16_t y, uint32_t value) {
  /* any x: the two pixels need not start a 4-byte word */
  memcpy(screen_pixel_address(x, y), &value, sizeof value);
}

void screen_pixel_set(int x, int y, uint16_t colour) {
  *(uint16_t *)screen_pixel_address(x, y) = colour;
}

void screen_rectangle_fill(int x, int y, int width, int height, uint16_t colour) {
  SDL_Rect rect = {(Sint16)x, (Sint16)y, (Uint16)width, (Uint16)height};
  SDL_FillRect(screen, &rect, colour);
}

/* The picture's pixels are 16-bit; two neighbours are written with one
   32-bit store. The store goes through memcpy, which may write any object's
   bytes (a uint32_t pointer into uint16_t pixels would break the aliasing
   rules), and the address is stated to be 4-byte aligned, so that compilers
   make it a single word store even where unaligned words are not allowed
   (the handheld's ARM). Callers keep that promise: see sector_pairs_fit. */
[[gnu::always_inline]] static inline void pair_store(uint8_t *pixels, int k, uint32_t pair) {
  memcpy((uint8_t *)__builtin_assume_aligned(pixels, 4) + 4 * k, &pair, sizeof pair);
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
   4-byte boundaries. Every sector of the field does, on the picture of its
   own (aligned so, below) and on a 16-bit window of SDL's. */
static bool sector_pairs_fit(const sandbox_sector_t *s) {
  return !SDL_MUSTLOCK(screen) && screen->format->BytesPerPixel == 2 &&
         ((uintptr_t)screen->pixels & 3) == 0 && (screen->pitch & 3) == 0 && (s->x & 1) == 0 &&
         (s->width & 1) == 0;
}

/* `count` words of `pair` from `pixels` (4-byte aligned). */
[[gnu::always_inline]] static inline void words_fill(uint8_t *pixels, int count, uint32_t pair) {
#pragma GCC unroll 8
  for (int x = 0; x < count; x++)
    pair_store(pixels, x, pair);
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
    /* in locals: the byte-wise stores could otherwise change them */
    const int pairs = s->width / 2, height = s->height, pitch = screen->pitch;
    for (int y = 0; y < height; y++, line += pitch) {
      if (pairs == SANDBOX_SECTOR_SIZE / 2) /* every block of the field: eight stores */
        words_fill(line, SANDBOX_SECTOR_SIZE / 2, pair);
      else
        words_fill(line, pairs, pair);
    }
    return;
  }
  for (int y = 0; y < s->height; y++, line += screen->pitch) {
    uint16_t *pixels = (uint16_t *)line;
    for (int x = 0; x < s->width; x++)
      pixels[x] = colour;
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

/* Draws the sector's cells. Over a fill (`filled`), only the cells whose
   colour differs from it are written, and a row of unmarked nothing is
   skipped when nothing is what the fill shows. Without one, every pixel is
   written, two cells per store; the sector must fit pairs. */
static void sector_cells_draw(const sandbox_sector_t *s, uint16_t fill, bool filled) {
  if (!filled) {
    /* the colours by index, widened so that a pair is built with one shift;
       read afresh for every sector, as particle_color_get would. Kept in
       locals, which the pixel stores cannot reach, so nothing is read twice. */
    uint32_t colours[ELEMENTS_MAX];
    for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
      colours[i] = elements[i].color;
    const uint32_t empty = pixel_pair(colours[0], colours[0]);
    const int x0 = s->x, y0 = s->y, width = s->width, height = s->height;
    const int pitch = screen->pitch;
    uint8_t *pixels = screen_pixel_address(x0, y0);
    for (int y = y0; y < y0 + height; y++, pixels += pitch) {
      const particle_t *cells = &sandbox[sandbox_index(x0, y)];
      if (width == SANDBOX_SECTOR_SIZE) /* every block of the field: eight pairs */
        row_pairs_draw(pixels, cells, SANDBOX_SECTOR_SIZE / 2, colours, empty);
      else
        row_pairs_draw(pixels, cells, width / 2, colours, empty);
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
  /* sectors the update pass drew into this very picture, not written since */
  const bool swept = sandbox_picture_pixels && sandbox_picture_pixels == screen->pixels;
  for (int i = 0; i < length; i++) {
    const sandbox_sector_t *s = &sectors[i];
    if (sandbox_sectors_drawn[i]) {
      sandbox_sectors_drawn[i] = 0;
      if (swept && !s->dirty_flag)
        continue;
    }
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

/* ---- the window ---- */

/* The picture when it is not the window itself, and the picture as the
   window last showed it, to find what changed. Its rows start on 4-byte
   boundaries, so every sector is drawn two pixels per store. */
alignas(uint32_t) static uint16_t picture_pixels[SANDBOX_HEIGHT][SANDBOX_WIDTH];
static_assert(sizeof picture_pixels[0] % sizeof(uint32_t) == 0, "rows of whole pixel pairs");
static uint16_t shown_pixels[SANDBOX_HEIGHT][SANDBOX_WIDTH];
static SDL_Surface *picture = nullptr;
static bool shown_current = false; /* false: show every sector next time */

int display_panel_scale_of(int scale) {
  return scale < 2 ? 0 : (scale + 1) / 2;
}

int display_group_width(int scale) {
  return SANDBOX_WIDTH * scale + DISPLAY_PANEL_WIDTH * display_panel_scale_of(scale);
}

int display_group_height(int scale) {
  return std::max(SANDBOX_HEIGHT * scale, DISPLAY_PANEL_HEIGHT * display_panel_scale_of(scale));
}

int display_scale_fit(int width, int height) {
  int scale = DISPLAY_SCALE_MAX;
  while (scale > 1 && (display_group_width(scale) > width || display_group_height(scale) > height))
    scale--;
  return scale;
}

int display_scale_default(int desktop_width, int desktop_height) {
  int scale = DISPLAY_SCALE_MAX;
  while (scale > 1 && (display_group_width(scale) * 100 > desktop_width * 85 ||
                       display_group_height(scale) * 100 > desktop_height * 85))
    scale--;
  return scale;
}

/* The screen's size before the first mode was set (0 when SDL does not
   say), and the window's size and scale to go back to from full screen. */
static int desktop_width = 0, desktop_height = 0;
static int window_width = 0, window_height = 0, window_scale = 1;
static bool display_fullscreen = false;

/* Places the box and the panel centred in the window at `scale` and hands
   the renderer its picture. Null when the picture cannot be made. */
static SDL_Surface *display_layout(SDL_Surface *window, int scale) {
  display_window = window;
  display_scale = scale;
  display_panel_scale = display_panel_scale_of(scale);
  display_box_x = std::max(0, (window->w - display_group_width(scale)) / 2);
  display_box_y = std::max(0, (window->h - display_group_height(scale)) / 2);
  display_panel_x = display_box_x + SANDBOX_WIDTH * scale;
  display_panel_y = display_box_y;
  display_layout_serial++;
  shown_current = false;
  if (scale == 1 && window->w == SANDBOX_WIDTH && window->h == SANDBOX_HEIGHT &&
      window->format->BytesPerPixel == 2) {
    sandbox_display_init(window, SANDBOX_WIDTH, SANDBOX_HEIGHT);
    return window;
  }
  if (!picture) {
    /* the window's own 16-bit layout, so colours mapped for it fit */
    const SDL_PixelFormat *f = window->format;
    const bool same = f->BytesPerPixel == 2;
    picture = SDL_CreateRGBSurfaceFrom(picture_pixels, SANDBOX_WIDTH, SANDBOX_HEIGHT, 16,
                                       SANDBOX_WIDTH * 2, same ? f->Rmask : 0xf800,
                                       same ? f->Gmask : 0x07e0, same ? f->Bmask : 0x001f, 0);
    if (!picture)
      return nullptr;
  }
  sandbox_display_init(picture, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  /* the margins are black; the box and the panel are shown afresh */
  SDL_FillRect(window, nullptr, 0);
  SDL_UpdateRect(window, 0, 0, 0, 0);
  return window;
}

/* A window of width x height (never smaller than the box), resizable, or
   the full screen; the box at `scale`. */
static SDL_Surface *display_mode_set(int width, int height, bool fullscreen, int scale) {
  width = std::max(width, SANDBOX_WIDTH);
  height = std::max(height, SANDBOX_HEIGHT);
  SDL_Surface *window =
      SDL_SetVideoMode(width, height, 16, fullscreen ? SDL_FULLSCREEN : SDL_RESIZABLE);
  if (!window)
    return nullptr;
  display_fullscreen = fullscreen;
  if (!fullscreen) {
    window_width = width;
    window_height = height;
    window_scale = scale;
  }
  return display_layout(window, scale);
}

SDL_Surface *display_window_open(int scale, uint8_t fullscreen_flag) {
  static bool desktop_asked = false;
  if (!desktop_asked) {
    /* before any mode, SDL reports the desktop's */
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    if (info && info->current_w > 0 && info->current_h > 0) {
      desktop_width = info->current_w;
      desktop_height = info->current_h;
    }
    desktop_asked = true;
  }
  if (desktop_width > 0 && (display_group_width(scale) > desktop_width ||
                            display_group_height(scale) > desktop_height)) {
    const int fit = display_scale_fit(desktop_width, desktop_height);
    fprintf(stderr, "tumblegrit: scale %d does not fit the %dx%d screen; using scale %d\n", scale,
            desktop_width, desktop_height, fit);
    scale = fit;
  }
  if (fullscreen_flag && desktop_width > 0) {
    /* keep the window's own scale to go back to */
    window_width = display_group_width(scale);
    window_height = display_group_height(scale);
    window_scale = scale;
    return display_mode_set(desktop_width, desktop_height, true,
                            display_scale_fit(desktop_width, desktop_height));
  }
  return display_mode_set(display_group_width(scale), display_group_height(scale),
                          fullscreen_flag != 0, scale);
}

void display_window_resize(int width, int height) {
  if (!display_window || display_fullscreen)
    return;
  width = std::max(width, SANDBOX_WIDTH);
  height = std::max(height, SANDBOX_HEIGHT);
  if (display_window->w == width && display_window->h == height)
    return;
  display_mode_set(width, height, false, display_scale_fit(width, height));
}

SDL_Surface *display_picture_plain(void) {
  /* the scaled window's picture memory: a platform uses one or the other */
  static SDL_PixelFormat format;
  static SDL_Surface plain;
  format.BitsPerPixel = 16;
  format.BytesPerPixel = 2;
  format.Rmask = 0xf800;
  format.Gmask = 0x07e0;
  format.Bmask = 0x001f;
  format.Rloss = 3;
  format.Gloss = 2;
  format.Bloss = 3;
  format.Aloss = 8;
  format.Rshift = 11;
  format.Gshift = 5;
  format.Bshift = 0;
  plain.flags = 0;
  plain.format = &format;
  plain.w = SANDBOX_WIDTH;
  plain.h = SANDBOX_HEIGHT;
  plain.pitch = SANDBOX_WIDTH * 2;
  plain.pixels = picture_pixels;
  plain.clip_rect = {0, 0, SANDBOX_WIDTH, SANDBOX_HEIGHT};
  plain.refcount = 1;
  return &plain;
}

uint16_t display_color(uint8_t r, uint8_t g, uint8_t b) {
  /* SDL 1.2's SDL_MapRGB for a picture without a palette, packed here since
     the browser's SDL answers in its own 32-bit layout whatever the format */
  const SDL_PixelFormat *f = screen->format;
  return (uint16_t)((uint32_t)(r >> f->Rloss) << f->Rshift |
                    (uint32_t)(g >> f->Gloss) << f->Gshift |
                    (uint32_t)(b >> f->Bloss) << f->Bshift | f->Amask);
}

/* One 16-bit pixel of the picture in the window's own pixel format, for a
   window of another layout than the picture's. */
static uint32_t window_pixel(uint16_t colour) {
  Uint8 r, g, b;
  SDL_GetRGB(colour, screen->format, &r, &g, &b);
  return SDL_MapRGB(display_window->format, r, g, b);
}

/* Widens a row of picture pixels to k window pixels each; with k known at
   compile time the inner loop is a few straight stores. */
template <typename pixel_t, bool same_layout, int fixed_k>
static void row_widen(pixel_t *to, const uint16_t *from, int width, int k) {
  if (fixed_k)
    k = fixed_k;
  for (int x = 0; x < width; x++) {
    const pixel_t pixel = same_layout ? (pixel_t)from[x] : (pixel_t)window_pixel(from[x]);
    for (int i = 0; i < k; i++)
      *to++ = pixel;
  }
}

/* The widening of the window's layout and scale. */
static void row_widen_any(uint8_t *line, const uint16_t *from, int width, int k, int bytes,
                          bool same_layout) {
  uint16_t *to16 = (uint16_t *)line;
  if (same_layout && k == 2)
    row_widen<uint16_t, true, 2>(to16, from, width, k);
  else if (same_layout && k == 3)
    row_widen<uint16_t, true, 3>(to16, from, width, k);
  else if (same_layout && k == 4)
    row_widen<uint16_t, true, 4>(to16, from, width, k);
  else if (same_layout)
    row_widen<uint16_t, true, 0>(to16, from, width, k);
  else if (bytes == 2)
    row_widen<uint16_t, false, 0>(to16, from, width, k);
  else
    row_widen<uint32_t, false, 0>((uint32_t *)line, from, width, k);
}

/* Copies one sector of the picture into the window, each pixel a block of
   scale x scale: a row is widened once and then copied to its other lines. */
static void sector_show(const sandbox_sector_t *s, bool same_layout) {
  const int k = display_scale;
  const int bytes = display_window->format->BytesPerPixel;
  for (int y = s->y; y < s->y + s->height; y++) {
    uint8_t *line = (uint8_t *)display_window->pixels +
                    (size_t)(display_box_y + y * k) * display_window->pitch +
                    (size_t)(display_box_x + s->x * k) * bytes;
    const uint16_t *from = &shown_pixels[y][s->x];
    row_widen_any(line, from, s->width, k, bytes, same_layout);
    for (int i = 1; i < k; i++)
      memcpy(line + (size_t)i * display_window->pitch, line, (size_t)s->width * k * bytes);
  }
}

/* Whether a sector of the picture differs from what the window shows, and
   if so the picture's rows taken as what it shows now. */
static bool sector_take_if_changed(const sandbox_sector_t *s) {
  bool changed = !shown_current;
  for (int y = s->y; y < s->y + s->height && !changed; y++)
    changed =
        memcmp(&shown_pixels[y][s->x], (uint8_t *)screen->pixels + y * screen->pitch + s->x * 2,
               (size_t)s->width * 2) != 0;
  if (!changed)
    return false;
  for (int y = s->y; y < s->y + s->height; y++)
    memcpy(&shown_pixels[y][s->x], (uint8_t *)screen->pixels + y * screen->pitch + s->x * 2,
           (size_t)s->width * 2);
  return true;
}

void display_present(void) {
  if (screen == display_window) {
    SDL_Flip(display_window);
    return;
  }
  sandbox_sector_t *sectors;
  int length;
  sandbox_sectors_get(&sectors, &length);
  /* changed sectors side by side in a row go to the screen as one piece */
  static SDL_Rect parts[SANDBOX_SECTORS_COUNT];
  int count = 0;
  if (SDL_MUSTLOCK(display_window) && SDL_LockSurface(display_window) < 0)
    return;
  const SDL_PixelFormat *from = screen->format, *to = display_window->format;
  const bool same_layout = to->BytesPerPixel == 2 && to->Rmask == from->Rmask &&
                           to->Gmask == from->Gmask && to->Bmask == from->Bmask;
  for (int i = 0; i < length; i++) {
    const sandbox_sector_t *s = &sectors[i];
    if (!sector_take_if_changed(s))
      continue;
    sector_show(s, same_layout);
    const SDL_Rect part = {(Sint16)(display_box_x + s->x * display_scale),
                           (Sint16)(display_box_y + s->y * display_scale),
                           (Uint16)(s->width * display_scale), (Uint16)(s->height * display_scale)};
    SDL_Rect *last = count ? &parts[count - 1] : nullptr;
    if (last && last->y == part.y && last->x + last->w == part.x && last->h == part.h)
      last->w = (Uint16)(last->w + part.w);
    else
      parts[count++] = part;
  }
  if (SDL_MUSTLOCK(display_window))
    SDL_UnlockSurface(display_window);
  shown_current = true;
  if (count)
    SDL_UpdateRects(display_window, count, parts);
}

void display_panel_show(SDL_Surface *panel_ptr) {
  if (!display_window || !display_panel_scale || screen == display_window)
    return;
  const int k = display_panel_scale;
  const int bytes = display_window->format->BytesPerPixel;
  const SDL_PixelFormat *from = panel_ptr->format, *to = display_window->format;
  const bool same_layout = to->BytesPerPixel == 2 && to->Rmask == from->Rmask &&
                           to->Gmask == from->Gmask && to->Bmask == from->Bmask;
  if (SDL_MUSTLOCK(display_window) && SDL_LockSurface(display_window) < 0)
    return;
  for (int y = 0; y < DISPLAY_PANEL_HEIGHT; y++) {
    uint8_t *line = (uint8_t *)display_window->pixels +
                    (size_t)(display_panel_y + y * k) * display_window->pitch +
                    (size_t)display_panel_x * bytes;
    const uint16_t *row =
        (const uint16_t *)((const uint8_t *)panel_ptr->pixels + y * panel_ptr->pitch);
    row_widen_any(line, row, DISPLAY_PANEL_WIDTH, k, bytes, same_layout);
    for (int i = 1; i < k; i++)
      memcpy(line + (size_t)i * display_window->pitch, line,
             (size_t)DISPLAY_PANEL_WIDTH * k * bytes);
  }
  if (SDL_MUSTLOCK(display_window))
    SDL_UnlockSurface(display_window);
  SDL_UpdateRect(display_window, display_panel_x, display_panel_y, DISPLAY_PANEL_WIDTH * k,
                 DISPLAY_PANEL_HEIGHT * k);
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
  if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0)
    return;
  /* drawn over: the renderer must draw every sector again */
  memset(sandbox_sectors_drawn, 0, sizeof sandbox_sectors_drawn);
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
  if (SDL_MUSTLOCK(screen))
    SDL_UnlockSurface(screen);
}

/* ---- full screen ---- */

void display_action_fullscreen_toggle_function(action_t *, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) != EVENT_TRIGGER_STATE_PRESSED)
    return;
  if (!display_window)
    return;
  /* full screen at the screen's size and the largest scale; back to the
     window as it was (resized or not). Where a mode cannot be set, the one
     before is set again. */
  const bool was_fullscreen = display_fullscreen;
  const int w = window_width, h = window_height, scale = window_scale;
  SDL_Surface *done = nullptr;
  if (was_fullscreen)
    done = display_mode_set(w, h, false, display_scale_fit(w, h));
  else if (desktop_width > 0)
    done = display_mode_set(desktop_width, desktop_height, true,
                            display_scale_fit(desktop_width, desktop_height));
  else
    done = display_window_open(scale, 1);
  if (!done && was_fullscreen)
    display_mode_set(desktop_width, desktop_height, true,
                     display_scale_fit(desktop_width, desktop_height));
  else if (!done)
    display_mode_set(w, h, false, scale);
}

void display_actions_init(void) {
  action_init(&display_action_fullscreen_toggle, display_action_fullscreen_toggle_function);
}
