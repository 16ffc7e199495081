/*
** libretro_bake — renders the libretro core's words (libretro_words.h) when
** the core is built, with the desktop's labels module (SDL_ttf, DejaVu
** Sans), and writes them as a C++ source file of masks the core compiles in:
**
**   tumblegrit_libretro_bake OUTPUT.cpp
**
** Exits 1, writing nothing, when no font can be opened or the file cannot
** be written: a core without words is not built.
*/
#include <cstdio>

#include "labels.h"
#include "libretro_words.h"
#include "panel.h"
#include "toolbar.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: tumblegrit_libretro_bake OUTPUT.cpp\n");
    return 2;
  }
  if (!labels_render(libretro_label_text))
    return 1;
  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.new", argv[1]);
  FILE *out = fopen(temporary, "w");
  if (!out) {
    perror(temporary);
    return 1;
  }
  fprintf(out,
          "// The libretro core's words as the panel shows them, each label's mask of\n"
          "// ink cover as SDL_ttf rendered it in DejaVu Sans at %d points.\n"
          "// Written by tumblegrit_libretro_bake from libretro_words.h: not to be edited.\n"
          "#include <cstdint>\n\n#include \"libretro_words.h\"\n#include \"panel.h\"\n\n"
          "static const uint8_t libretro_masks[] = {\n",
          LABELS_FONT_SIZE);
  size_t at = 0;
  for (int id = 0; id < TOOLBAR_LABELS; id++) {
    const panel_label_t label = panel_label_get(id);
    for (int i = 0; label.mask && i < label.w * label.h; i++, at++)
      fprintf(out, "%s%u,", at % 24 ? "" : (at ? "\n  " : "  "), label.mask[i]);
  }
  fprintf(out, "\n};\n\nstatic const struct {\n  int16_t id, w, h;\n  uint32_t at;\n} "
               "libretro_mask_rows[] = {\n");
  at = 0;
  for (int id = 0; id < TOOLBAR_LABELS; id++) {
    const panel_label_t label = panel_label_get(id);
    if (!label.mask)
      continue;
    fprintf(out, "  {%d, %d, %d, %zu},\n", id, label.w, label.h, at);
    at += (size_t)label.w * label.h;
  }
  fprintf(out, "};\n\nvoid libretro_labels_set(void) {\n"
               "  for (const auto &row : libretro_mask_rows)\n"
               "    panel_label_set(row.id, libretro_masks + row.at, row.w, row.h);\n}\n");
  if (fclose(out) != 0 || rename(temporary, argv[1]) != 0) {
    perror(argv[1]);
    remove(temporary);
    return 1;
  }
  return 0;
}
