#include "window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sandbox.h"

SDL_Surface *window_surface = nullptr;
unsigned int window_layout_serial = 0;

/* The game's picture as an SDL surface in the window's 16-bit layout, for
   converting its pixels where the window has another; and the picture as
   the window last showed it, to find what changed. */
static SDL_Surface *picture = nullptr;
static uint16_t shown_pixels[SANDBOX_HEIGHT][SANDBOX_WIDTH];
static bool shown_current = false; /* false: show every sector next time */

int window_panel_scale_of(int scale) {
  return scale < 2 ? 0 : (scale + 1) / 2;
}

int window_group_width(int scale) {
  return SANDBOX_WIDTH * scale + DISPLAY_PANEL_WIDTH * window_panel_scale_of(scale);
}

int window_group_height(int scale) {
  return std::max(SANDBOX_HEIGHT * scale, DISPLAY_PANEL_HEIGHT * window_panel_scale_of(scale));
}

int window_scale_fit(int width, int height) {
  int scale = DISPLAY_SCALE_MAX;
  while (scale > 1 && (window_group_width(scale) > width || window_group_height(scale) > height))
    scale--;
  return scale;
}

int window_scale_default(int desktop_width, int desktop_height) {
  int scale = DISPLAY_SCALE_MAX;
  while (scale > 1 && (window_group_width(scale) * 100 > desktop_width * 85 ||
                       window_group_height(scale) * 100 > desktop_height * 85))
    scale--;
  return scale;
}

/* The screen's size before the first mode was set (0 when SDL does not
   say), and the window's size and scale to go back to from full screen. */
static int desktop_width = 0, desktop_height = 0;
static int window_width = 0, window_height = 0, window_scale = 1;
static bool window_fullscreen = false;

uint16_t window_color(color_rgb_t c) {
  /* the picture's own surface where it is not the window: the same 16-bit
     layout, or 5-6-5 beside a window of another depth */
  const SDL_PixelFormat *f = picture ? picture->format : window_surface->format;
  return (uint16_t)SDL_MapRGB(const_cast<SDL_PixelFormat *>(f), c.r, c.g, c.b);
}

/* Whether the game may draw into the window itself: the box at scale 1 fills
   a 16-bit window that needs no lock and takes 32-bit stores. */
static bool window_is_picture(const SDL_Surface *window, int scale) {
  return scale == 1 && window->w == SANDBOX_WIDTH && window->h == SANDBOX_HEIGHT &&
         window->format->BytesPerPixel == 2 && !SDL_MUSTLOCK(window) &&
         ((uintptr_t)window->pixels & 3) == 0 && (window->pitch & 3) == 0;
}

/* Places the box and the panel centred in the window at `scale` and hands
   the game its picture and view. Null when the picture cannot be made. */
static SDL_Surface *window_layout(SDL_Surface *window, int scale) {
  window_surface = window;
  const int panel_scale = window_panel_scale_of(scale);
  const int box_x = std::max(0, (window->w - window_group_width(scale)) / 2);
  const int box_y = std::max(0, (window->h - window_group_height(scale)) / 2);
  display_view_set(scale, box_x, box_y, panel_scale, box_x + SANDBOX_WIDTH * scale, box_y);
  display_overlay_flag = 1;
  window_layout_serial++;
  shown_current = false;
  if (window_is_picture(window, scale)) {
    sandbox_display_init((uint16_t *)window->pixels, window->pitch, SANDBOX_WIDTH, SANDBOX_HEIGHT);
    return window;
  }
  const display_picture_t own = display_picture_own();
  if (!picture) {
    /* the window's own 16-bit layout, so colours mapped for it fit */
    const SDL_PixelFormat *f = window->format;
    const bool same = f->BytesPerPixel == 2;
    picture = SDL_CreateRGBSurfaceFrom(own.pixels, own.width, own.height, 16, own.pitch,
                                       same ? f->Rmask : 0xf800, same ? f->Gmask : 0x07e0,
                                       same ? f->Bmask : 0x001f, 0);
    if (!picture)
      return nullptr;
  }
  sandbox_display_init(nullptr, 0, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  /* the margins are black; the box and the panel are shown afresh */
  SDL_FillRect(window, nullptr, 0);
  SDL_UpdateRect(window, 0, 0, 0, 0);
  return window;
}

/* A window of width x height (never smaller than the box), resizable, or
   the full screen; the box at `scale`. */
static SDL_Surface *window_mode_set(int width, int height, bool fullscreen, int scale) {
  width = std::max(width, SANDBOX_WIDTH);
  height = std::max(height, SANDBOX_HEIGHT);
  SDL_Surface *window =
      SDL_SetVideoMode(width, height, 16, fullscreen ? SDL_FULLSCREEN : SDL_RESIZABLE);
  if (!window)
    return nullptr;
  window_fullscreen = fullscreen;
  if (!fullscreen) {
    window_width = width;
    window_height = height;
    window_scale = scale;
  }
  return window_layout(window, scale);
}

SDL_Surface *window_open(int scale, uint8_t fullscreen_flag) {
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
  if (desktop_width > 0 &&
      (window_group_width(scale) > desktop_width || window_group_height(scale) > desktop_height)) {
    const int fit = window_scale_fit(desktop_width, desktop_height);
    fprintf(stderr, "tumblegrit: scale %d does not fit the %dx%d screen; using scale %d\n", scale,
            desktop_width, desktop_height, fit);
    scale = fit;
  }
  if (fullscreen_flag && desktop_width > 0) {
    /* keep the window's own scale to go back to */
    window_width = window_group_width(scale);
    window_height = window_group_height(scale);
    window_scale = scale;
    return window_mode_set(desktop_width, desktop_height, true,
                           window_scale_fit(desktop_width, desktop_height));
  }
  return window_mode_set(window_group_width(scale), window_group_height(scale),
                         fullscreen_flag != 0, scale);
}

void window_resize(int width, int height) {
  if (!window_surface || window_fullscreen)
    return;
  width = std::max(width, SANDBOX_WIDTH);
  height = std::max(height, SANDBOX_HEIGHT);
  if (window_surface->w == width && window_surface->h == height)
    return;
  window_mode_set(width, height, false, window_scale_fit(width, height));
}

void window_fullscreen_toggle(void) {
  if (!window_surface)
    return;
  const bool was_fullscreen = window_fullscreen;
  const int w = window_width, h = window_height, scale = window_scale;
  SDL_Surface *done = nullptr;
  if (was_fullscreen)
    done = window_mode_set(w, h, false, window_scale_fit(w, h));
  else if (desktop_width > 0)
    done = window_mode_set(desktop_width, desktop_height, true,
                           window_scale_fit(desktop_width, desktop_height));
  else
    done = window_open(scale, 1);
  if (!done && was_fullscreen)
    window_mode_set(desktop_width, desktop_height, true,
                    window_scale_fit(desktop_width, desktop_height));
  else if (!done)
    window_mode_set(w, h, false, scale);
}

/* One 16-bit pixel of the picture in the window's own pixel format, for a
   window of another layout than the picture's. */
static uint32_t window_pixel(uint16_t colour) {
  Uint8 r, g, b;
  SDL_GetRGB(colour, picture->format, &r, &g, &b);
  return SDL_MapRGB(window_surface->format, r, g, b);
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

/* Whether the window's pixels have the picture's layout. */
static bool window_same_layout(void) {
  const SDL_PixelFormat *from = picture->format, *to = window_surface->format;
  return to->BytesPerPixel == 2 && to->Rmask == from->Rmask && to->Gmask == from->Gmask &&
         to->Bmask == from->Bmask;
}

/* Copies one sector of the picture into the window, each pixel a block of
   scale x scale: a row is widened once and then copied to its other lines. */
static void sector_show(const sandbox_sector_t *s, bool same_layout) {
  const int k = display_scale;
  const int bytes = window_surface->format->BytesPerPixel;
  for (int y = s->y; y < s->y + s->height; y++) {
    uint8_t *line = (uint8_t *)window_surface->pixels +
                    (size_t)(display_box_y + y * k) * window_surface->pitch +
                    (size_t)(display_box_x + s->x * k) * bytes;
    const uint16_t *from = &shown_pixels[y][s->x];
    row_widen_any(line, from, s->width, k, bytes, same_layout);
    for (int i = 1; i < k; i++)
      memcpy(line + (size_t)i * window_surface->pitch, line, (size_t)s->width * k * bytes);
  }
}

/* Whether a sector of the picture differs from what the window shows, and
   if so the picture's rows taken as what it shows now. */
static bool sector_take_if_changed(const sandbox_sector_t *s) {
  const uint8_t *pixels = (const uint8_t *)screen.pixels;
  bool changed = !shown_current;
  for (int y = s->y; y < s->y + s->height && !changed; y++)
    changed = memcmp(&shown_pixels[y][s->x], pixels + y * screen.pitch + s->x * 2,
                     (size_t)s->width * 2) != 0;
  if (!changed)
    return false;
  for (int y = s->y; y < s->y + s->height; y++)
    memcpy(&shown_pixels[y][s->x], pixels + y * screen.pitch + s->x * 2, (size_t)s->width * 2);
  return true;
}

void window_present(void) {
  if (!window_surface)
    return;
  if (screen.pixels == window_surface->pixels) {
    SDL_Flip(window_surface);
    return;
  }
  sandbox_sector_t *sectors;
  int length;
  sandbox_sectors_get(&sectors, &length);
  /* changed sectors side by side in a row go to the screen as one piece */
  static SDL_Rect parts[SANDBOX_SECTORS_COUNT];
  int count = 0;
  if (SDL_MUSTLOCK(window_surface) && SDL_LockSurface(window_surface) < 0)
    return;
  const bool same_layout = window_same_layout();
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
  if (SDL_MUSTLOCK(window_surface))
    SDL_UnlockSurface(window_surface);
  shown_current = true;
  if (count)
    SDL_UpdateRects(window_surface, count, parts);
}

void window_panel_show(const display_picture_t *panel) {
  if (!window_surface || !display_panel_scale || screen.pixels == window_surface->pixels)
    return;
  const int k = display_panel_scale;
  const int bytes = window_surface->format->BytesPerPixel;
  const bool same_layout = window_same_layout();
  if (SDL_MUSTLOCK(window_surface) && SDL_LockSurface(window_surface) < 0)
    return;
  for (int y = 0; y < DISPLAY_PANEL_HEIGHT; y++) {
    uint8_t *line = (uint8_t *)window_surface->pixels +
                    (size_t)(display_panel_y + y * k) * window_surface->pitch +
                    (size_t)display_panel_x * bytes;
    const uint16_t *row = (const uint16_t *)((const uint8_t *)panel->pixels + y * panel->pitch);
    row_widen_any(line, row, DISPLAY_PANEL_WIDTH, k, bytes, same_layout);
    for (int i = 1; i < k; i++)
      memcpy(line + (size_t)i * window_surface->pitch, line,
             (size_t)DISPLAY_PANEL_WIDTH * k * bytes);
  }
  if (SDL_MUSTLOCK(window_surface))
    SDL_UnlockSurface(window_surface);
  SDL_UpdateRect(window_surface, display_panel_x, display_panel_y, DISPLAY_PANEL_WIDTH * k,
                 DISPLAY_PANEL_HEIGHT * k);
}
