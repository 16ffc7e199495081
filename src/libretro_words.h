/*
** libretro_words — the libretro core's words for the panel: the game's own
** (toolbar_label_text) but where those name keys the core has not: the
** start's hint, and the help's title and table, which name the RetroPad's
** buttons, the mouse and the touch screen instead.
**
** The core has no font at run time (a handheld may have none): every label
** is rendered when the core is built, by tumblegrit_libretro_bake through
** the desktop's SDL_ttf and font, into a source file whose
** libretro_labels_set hands the masks to the panel.
**
** Invariant: each page of the help has no more rows than the game's page,
** so every row has a label of its own.
*/
#ifndef TUMBLEGRIT_LIBRETRO_WORDS_H
#define TUMBLEGRIT_LIBRETRO_WORDS_H

#include <cstddef>

#include "toolbar.h"

inline constexpr const char *LIBRETRO_HINT = "Start pauses, and the toolbar shows over the box.";
/* The help's title on each page. */
inline constexpr const char *libretro_help_titles[] = {
    "Help 1/2  (R3: the drawing tools; a click or a touch closes)",
    "Help 2/2: the drawing tools  (R3, a click or a touch closes)",
};

// clang-format off
/* The help's first page: playing. */
inline constexpr toolbar_help_row_t libretro_help_playing[] = {
  {"Mouse, touch",   "left paints, right erases, middle picks"},
  {"",               "the element under it, the wheel sizes the pen"},
  {"Toolbar",        "shows while paused: an element, - + radius,"},
  {"",               "an emitter on/off and its flow, step, clear,"},
  {"",               "help, undo, redo, save, open; the tools"},
  {"D-pad, stick",   "move the pen"},
  {"B",              "paints"},
  {"X  A",           "next / previous element"},
  {"L  R",           "bigger / smaller pen"},
  {"Y",              "the element's emitter on/off"},
  {"R2  L2",         "its flow up / down"},
  {"Select",         "clears the box (undo takes it back)"},
  {"Start, L3",      "pause, and the toolbar over the box"},
  {"R3",             "this help, its next page"},
  {"A and X held",   "L undo, R redo, Y save, B open"},
  {"Boxes",          "saved as pictures in the save folder"},
};
/* The second page: the drawing tools and stamps. */
inline constexpr toolbar_help_row_t libretro_help_drawing[] = {
  {"Tools",          "the toolbar's rows while paused: pen, line,"},
  {"",               "rectangle, filled, fill, select; copy, cut,"},
  {"",               "paste, holes, zoom, save and open a stamp"},
  {"Drag",           "B or a finger: press, move, release;"},
  {"",               "drawn at the release; a rectangle past"},
  {"",               "the box's edge has no wall there"},
  {"A and X held",   "R2 the next tool, L2 the magnifier,"},
  {"",               "Start copies the selection, Select pastes"},
  {"Paste",          "the stamp follows the pen: B or a click"},
  {"",               "lays it down, Select again cancels"},
  {"Holes",          "a stamp's nothing leaves the box as it is"},
  {"",               "or overwrites it (the toolbar's holes)"},
  {"Stamps",         "saved as pictures in the save folder"},
};
// clang-format on
constexpr int LIBRETRO_HELP_PLAYING =
    (int)(sizeof libretro_help_playing / sizeof libretro_help_playing[0]);
constexpr int LIBRETRO_HELP_DRAWING =
    (int)(sizeof libretro_help_drawing / sizeof libretro_help_drawing[0]);
static_assert(TOOLBAR_HELP_PAGES == 2 &&
                  sizeof libretro_help_titles / sizeof libretro_help_titles[0] == 2 &&
                  LIBRETRO_HELP_PLAYING <= toolbar_help_page_rows[1] - toolbar_help_page_rows[0] &&
                  LIBRETRO_HELP_DRAWING <= toolbar_help_page_rows[2] - toolbar_help_page_rows[1],
              "a label for every row of the help, on its page");

/* The words of label `id` as the core shows them: the core's own for the
   hint and the help (its rows on the game's pages, the rest empty), the
   game's for the rest; null or "" for none. */
inline const char *libretro_label_text(int id, char *buffer, size_t size) {
  if (id == TOOLBAR_LABEL_HINT)
    return LIBRETRO_HINT;
  if (id >= TOOLBAR_LABEL_HELP_TITLE && id < TOOLBAR_LABEL_HELP_TITLE + TOOLBAR_HELP_PAGES)
    return libretro_help_titles[id - TOOLBAR_LABEL_HELP_TITLE];
  if (id >= TOOLBAR_LABEL_HELP_ROW) {
    const int cell = id - TOOLBAR_LABEL_HELP_ROW, row = cell / 2;
    const toolbar_help_row_t *line = nullptr;
    if (row < toolbar_help_page_rows[1])
      line = row < LIBRETRO_HELP_PLAYING ? &libretro_help_playing[row] : nullptr;
    else if (row - toolbar_help_page_rows[1] < LIBRETRO_HELP_DRAWING)
      line = &libretro_help_drawing[row - toolbar_help_page_rows[1]];
    return !line ? nullptr : cell % 2 ? line->what : line->keys;
  }
  return toolbar_label_text(id, buffer, size);
}

/* Hands every label, rendered when the core was built, to the panel
   (panel_label_set). Defined in the file tumblegrit_libretro_bake writes. */
void libretro_labels_set(void);

#endif
