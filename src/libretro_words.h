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
** Invariant: the help's table has no more rows than the game's, so every
** row has a label of its own.
*/
#ifndef TUMBLEGRIT_LIBRETRO_WORDS_H
#define TUMBLEGRIT_LIBRETRO_WORDS_H

#include <cstddef>

#include "toolbar.h"

inline constexpr const char *LIBRETRO_HINT = "Start pauses, and the toolbar shows over the box.";
inline constexpr const char *LIBRETRO_HELP_TITLE = "Help  (a click or a touch closes it)";

// clang-format off
inline constexpr toolbar_help_row_t libretro_help_rows[] = {
  {"Mouse, touch",   "left paints, right erases, middle picks"},
  {"",               "the element under it, the wheel sizes the pen"},
  {"Toolbar",        "shows while paused: an element, - + radius,"},
  {"",               "an emitter on/off and its flow, step, clear,"},
  {"",               "help, undo, redo, save, open (the newest)"},
  {"D-pad, stick",   "move the pen"},
  {"B",              "paints"},
  {"X  A",           "next / previous element"},
  {"L  R",           "bigger / smaller pen"},
  {"Y",              "the element's emitter on/off"},
  {"R2  L2",         "its flow up / down"},
  {"Select",         "clears the box (undo takes it back)"},
  {"Start, L3",      "pause, and the toolbar over the box"},
  {"A and X held",   "L undo, R redo, Y save, B open"},
  {"Boxes",          "saved as pictures in the save folder"},
};
// clang-format on
constexpr int LIBRETRO_HELP_ROWS = (int)(sizeof libretro_help_rows / sizeof libretro_help_rows[0]);
static_assert(LIBRETRO_HELP_ROWS <= TOOLBAR_HELP_ROWS, "a label for every row of the help");

/* The words of label `id` as the core shows them: the core's own for the
   hint and the help, the game's for the rest; null or "" for none. */
inline const char *libretro_label_text(int id, char *buffer, size_t size) {
  if (id == TOOLBAR_LABEL_HINT)
    return LIBRETRO_HINT;
  if (id == TOOLBAR_LABEL_HELP_TITLE)
    return LIBRETRO_HELP_TITLE;
  if (id >= TOOLBAR_LABEL_HELP_ROW) {
    const int cell = id - TOOLBAR_LABEL_HELP_ROW;
    if (cell / 2 >= LIBRETRO_HELP_ROWS)
      return nullptr;
    const toolbar_help_row_t &row = libretro_help_rows[cell / 2];
    return cell % 2 ? row.what : row.keys;
  }
  return toolbar_label_text(id, buffer, size);
}

/* Hands every label, rendered when the core was built, to the panel
   (panel_label_set). Defined in the file tumblegrit_libretro_bake writes. */
void libretro_labels_set(void);

#endif
