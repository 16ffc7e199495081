/*
** panel — paints the toolbar's model (toolbar.h): the panel of controls,
** the help over the box and the start's hint, into 16-bit pictures.
**
** Text comes from the host as masks, one a label (toolbar_label_t), each
** byte how much ink covers that pixel (0 none, 255 all), rendered once in
** the host's font by a real rasteriser (the desktop's SDL_ttf when it
** starts, the libretro core's at build time); a label is blended over what
** it is painted on, in 16 steps, so the text is smooth. Without labels the
** panel shows its swatches, bars and buttons without names.
**
** The panel beside the box is a picture of its own (panel_picture),
** painted again only when what it shows changed; with no room beside the
** box it is painted over the box's right half while the game is paused.
**
** Invariant: the masks are the host's, alive while the game runs; nothing
** here allocates, and the panel always shows the state of the frame it was
** painted in.
*/
#ifndef TUMBLEGRIT_PANEL_H
#define TUMBLEGRIT_PANEL_H

#include <cstdint>

#include "display.h"

/* A label's mask: w x h bytes, rows of w. */
struct panel_label_t {
  const uint8_t *mask;
  int w, h;
};

/* Sets label `id` (below TOOLBAR_LABELS, asserted); a null mask leaves it
   without words. */
void panel_label_set(int id, const uint8_t *mask, int w, int h);
/* Whether the host has set any label. */
bool panel_labels_set(void);
/* Label `id` as set (below TOOLBAR_LABELS, asserted); a null mask where
   none was. */
panel_label_t panel_label_get(int id);

/* Paints what shows over the box this frame into the box's picture: the
   help or the hint, and the panel where it has no room beside the box while
   the game is paused; nothing where the host draws its own
   (display_overlay_flag). Call after the box and the pen's outline are
   drawn. */
void panel_paint_over_box(void);
/* Paints the panel beside the box when what it shows changed (or the view
   did) since it was last painted; true when it was painted, and the host
   shows panel_picture() again. False with no panel beside the box. */
bool panel_update(void);
/* The panel's own picture, DISPLAY_PANEL_WIDTH x DISPLAY_PANEL_HEIGHT. */
display_picture_t panel_picture(void);
/* The panel is painted afresh at the next panel_update. */
void panel_init(void);

#endif
