/*
 * Turns each toolbar label's words into a mask of one byte a pixel and hands it to the panel.
 * labels_render opens a font and renders the labels one at a time; label_mask copies each
 * surface's alpha into a shared pool, packed end to end, and the panel gets a pointer into it.
 */
#include "labels.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdio>
#include <cstdlib>

#include "panel.h"
#include "toolbar.h"

/* Room for every label's mask: each a line of at most the box's width. */
constexpr size_t LABELS_POOL = 256 * 1024;
static uint8_t labels_pool[LABELS_POOL];

/* The mask of one rendered label (32-bit, its alpha the ink's cover) into
   the pool at *used; null when it does not fit. */
static const uint8_t *label_mask(SDL_Surface *rendered, size_t *used) {
  const size_t size = (size_t)rendered->w * rendered->h;
  // *used never passes LABELS_POOL, so the subtraction cannot wrap. A refused label takes no room,
  // and a smaller one after it may still fit.
  if (size > LABELS_POOL - *used || SDL_LockSurface(rendered) < 0)
    return nullptr;
  uint8_t *mask = labels_pool + *used;
  const SDL_PixelFormat *f = rendered->format;
  for (int y = 0; y < rendered->h; y++) {
    // The pitch is in bytes and may include padding, which the mask leaves out.
    const Uint32 *row = (const Uint32 *)((const uint8_t *)rendered->pixels + y * rendered->pitch);
    for (int x = 0; x < rendered->w; x++)
      mask[y * rendered->w + x] = (uint8_t)(((row[x] & f->Amask) >> f->Ashift) << f->Aloss);
  }
  SDL_UnlockSurface(rendered);
  *used += size;
  return mask;
}

bool labels_render(labels_text_t text) {
  // -1 is not tried yet, 0 failed, 1 done; a failure is remembered too, so later calls neither
  // search nor print again.
  static int rendered_already = -1;
  if (rendered_already >= 0)
    return rendered_already;
  rendered_already = 0;
  if (!TTF_WasInit() && TTF_Init() < 0)
    return false;
  TTF_Font *font = nullptr;
  // A named font that fails to open does not fall back to the list.
  if (const char *asked = getenv("TUMBLEGRIT_FONT"); asked && *asked) {
    font = TTF_OpenFont(asked, LABELS_FONT_SIZE);
  } else {
    for (const char *path : labels_fonts)
      if ((font = TTF_OpenFont(path, LABELS_FONT_SIZE)))
        break;
  }
  if (!font) {
    fprintf(stderr, "tumblegrit: no font found (install fonts-dejavu-core); the toolbar shows "
                    "no names\n");
    return false;
  }
  const SDL_Color ink = {255, 255, 255, 0};
  char buffer[64];
  size_t used = 0;
  for (int id = 0; id < TOOLBAR_LABELS; id++) {
    const char *words = (text ? text : toolbar_label_text)(id, buffer, sizeof buffer);
    if (!words || !*words)
      continue;
    SDL_Surface *rendered = TTF_RenderUTF8_Blended(font, words, ink);
    if (!rendered)
      continue;
    if (const uint8_t *mask = label_mask(rendered, &used))
      panel_label_set(id, mask, rendered->w, rendered->h);
    // The mask is a copy, so the surface can go.
    SDL_FreeSurface(rendered);
  }
  TTF_CloseFont(font);
  rendered_already = 1;
  return true;
}
