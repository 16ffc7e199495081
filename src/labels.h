/*
** labels — the toolbar's words in the desktop's font: every label of the
** toolbar (toolbar_label_text) rendered once with SDL_ttf, smooth, and
** handed to the panel as a mask of how much ink covers each pixel.
**
** The font: DejaVu Sans (Debian's fonts-dejavu-core), looked for in the
** usual font folders; TUMBLEGRIT_FONT names another file. Without a font the
** game plays as well, says "no font found" on standard error, and the panel
** shows its swatches, bars and buttons without names.
**
** Invariant: the masks live in static storage for the whole run; they are
** rendered once a process, before the first frame, and never again.
*/
#ifndef TUMBLEGRIT_LABELS_H
#define TUMBLEGRIT_LABELS_H

#include <cstddef>

constexpr int LABELS_FONT_SIZE = 9;

/* The font files looked for, first found first: Debian's fonts-dejavu-core,
   then where other systems keep the same font. */
inline constexpr const char *labels_fonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

/* The words of label `id`, as toolbar_label_text gives them. */
typedef const char *(*labels_text_t)(int id, char *buffer, size_t size);

/* Renders every label and hands it to the panel, the first time; false,
   with the line on standard error, when no font could be opened. The words
   are `text`'s (null: the toolbar's own, toolbar_label_text). */
bool labels_render(labels_text_t text = nullptr);

#endif
