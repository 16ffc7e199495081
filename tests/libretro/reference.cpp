/*
** reference — what the libretro core's frames must show, for the tests that
** run it in RetroArch: the game's own frames, played by the headless host
** with the core's words, compared cell by cell with the frontend's
** screenshots (read with libpng), and what a screenshot shows of a stroke.
**
**   tumblegrit_retro_reference compare SEED EMITTERS FRAMES SHOT.png [BOX.png]
**       the game started as the core starts it (SEED, EMITTERS on or off, a
**       box picture as content) after FRAMES frames without input, against
**       the screenshot: every pixel the same 5-6-5 colour
**   tumblegrit_retro_reference find SEED EMITTERS FROM TO SHOT.png [BOX.png]
**       prints the first of the game's frames FROM to TO that the screenshot
**       shows, every pixel
**   tumblegrit_retro_reference state-frame SEED EMITTERS STATE [BOX.png]
**       prints the frame of the game whose box a state the core saved holds
**   tumblegrit_retro_reference same SHOT.png SHOT.png
**       two screenshots, pixel for pixel
**   tumblegrit_retro_reference stroke SHOT.png
**       prints "row Y x A..B": the longest run of wall-coloured pixels on a
**       row, where a stroke of the default paint went
**
** Exits 0 when the pictures agree (stroke: when there is a run at all), 1
** with what differs on standard error, 2 on a wrong command line.
*/
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boxfile.h"
#include "color.h"
#include "display.h"
#include "emitter.h"
#include "headless.h"
#include "keep.h"
#include "libretro_words.h"
#include "replay.h"
#include "sandbox.h"
#include "state_grid.h"

/* A screenshot as 8-bit RGB; false with the reason on standard error. */
static bool shot_read(const char *path, png_image *image, png_bytep *pixels) {
  memset(image, 0, sizeof *image);
  image->version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(image, path)) {
    fprintf(stderr, "reference: %s: %s\n", path, image->message);
    return false;
  }
  image->format = PNG_FORMAT_RGB;
  *pixels = (png_bytep)malloc(PNG_IMAGE_SIZE(*image));
  if (!*pixels || !png_image_finish_read(image, nullptr, *pixels, 0, nullptr)) {
    fprintf(stderr, "reference: %s: %s\n", path, image->message);
    return false;
  }
  return true;
}

/* A screenshot's pixel as 5-6-5: the top bits of each channel, whatever
   the frontend filled the low ones with. */
static uint16_t shot_565(const png_image &image, png_const_bytep pixels, int x, int y) {
  const png_const_bytep p = pixels + 3 * ((size_t)y * image.width + x);
  return color_565({p[0], p[1], p[2]});
}

/* A game started as the core starts it: the core's words, SEED, the
   emitters on or off, the box as content; false with the reason. */
static bool start_as_core(unsigned seed, bool emitters, const char *box) {
  libretro_labels_set();
  headless_start(seed);
  if (!emitters)
    for (const emitter_placement_t &p : emitter_placements)
      p.emitter_ptr->enabled_flag = 0;
  if (box) {
    char message[BOXFILE_MESSAGE_SIZE];
    if (!keep_start_read(box, message, sizeof message)) {
      fprintf(stderr, "reference: %s\n", message);
      return false;
    }
    keep_start_apply();
  }
  return true;
}

/* Whether the picture now is the screenshot's, every pixel (the
   differences on standard error when `tell`). */
static bool picture_is(const png_image &image, png_const_bytep pixels, int frame, bool tell) {
  int differing = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    const uint16_t *row = (const uint16_t *)((const uint8_t *)screen.pixels + y * screen.pitch);
    for (int x = 0; x < SANDBOX_WIDTH; x++) {
      const uint16_t got = shot_565(image, pixels, x, y);
      if (got == row[x])
        continue;
      if (!tell)
        return false;
      if (differing++ == 0) {
        first_x = x;
        first_y = y;
      }
      if (differing <= 16) /* where, for whoever looks into it */
        fprintf(stderr, "  (%d, %d): %04x, not %04x\n", x, y, got, row[x]);
    }
  }
  if (differing)
    fprintf(stderr,
            "reference: the screenshot differs from the game's frame %d in %d pixels, "
            "the first at (%d, %d)\n",
            frame, differing, first_x, first_y);
  return differing == 0;
}

/* A screenshot of the core's 320x240 picture; false with the reason. */
static bool core_shot_read(const char *path, png_image *image, png_bytep *pixels) {
  if (!shot_read(path, image, pixels))
    return false;
  if (image->width != SANDBOX_WIDTH || image->height != SANDBOX_HEIGHT) {
    fprintf(stderr, "reference: %s is %ux%u, not the core's 320x240\n", path, image->width,
            image->height);
    return false;
  }
  return true;
}

static int compare(unsigned seed, bool emitters, int frames, const char *shot, const char *box) {
  png_image image;
  png_bytep pixels = nullptr;
  if (!core_shot_read(shot, &image, &pixels) || !start_as_core(seed, emitters, box))
    return 1;
  for (int f = 1; f <= frames; f++)
    headless_frame(f);
  if (!picture_is(image, pixels, frames, true))
    return 1;
  printf("%s is the game's frame %d, every pixel\n", shot, frames);
  return 0;
}

/* The first frame from `from` to `to` that the screenshot shows. */
static int find(unsigned seed, bool emitters, int from, int to, const char *shot, const char *box) {
  png_image image;
  png_bytep pixels = nullptr;
  if (!core_shot_read(shot, &image, &pixels) || !start_as_core(seed, emitters, box))
    return 1;
  for (int f = 1; f <= to; f++) {
    headless_frame(f);
    if (f >= from && picture_is(image, pixels, f, false)) {
      printf("%d\n", f);
      return 0;
    }
  }
  fprintf(stderr, "reference: %s is none of the game's frames %d to %d\n", shot, from, to);
  return 1;
}

/* The frame whose box a state saved by the core holds. */
static int state_frame(unsigned seed, bool emitters, const char *path, const char *box) {
  static uint8_t bytes[8 << 20];
  FILE *file = fopen(path, "rb");
  const size_t size = file ? fread(bytes, 1, sizeof bytes, file) : 0;
  if (file)
    fclose(file);
  size_t state_size = 0;
  const uint8_t *state = state_find(bytes, size, &state_size);
  const uint8_t *cells = state ? state_grid_cells(state, state_size) : nullptr;
  if (!cells) {
    fprintf(stderr, "reference: %s holds no box of the game\n", path);
    return 1;
  }
  const uint64_t want = state_grid_hash(cells);
  if (!start_as_core(seed, emitters, box))
    return 1;
  for (int f = 0; f <= 20000; f++) {
    if (f > 0)
      headless_frame(f);
    if (replay_grid_hash() == want) {
      printf("%d\n", f);
      return 0;
    }
  }
  fprintf(stderr, "reference: the box of %s is none of the game's first 20000 frames\n", path);
  return 1;
}

static int same(const char *a_path, const char *b_path) {
  png_image a, b;
  png_bytep a_pixels = nullptr, b_pixels = nullptr;
  if (!shot_read(a_path, &a, &a_pixels) || !shot_read(b_path, &b, &b_pixels))
    return 1;
  if (a.width != b.width || a.height != b.height ||
      memcmp(a_pixels, b_pixels, PNG_IMAGE_SIZE(a)) != 0) {
    fprintf(stderr, "reference: %s and %s differ\n", a_path, b_path);
    return 1;
  }
  printf("%s and %s are the same picture\n", a_path, b_path);
  return 0;
}

static int stroke(const char *shot) {
  png_image image;
  png_bytep pixels = nullptr;
  if (!shot_read(shot, &image, &pixels))
    return 1;
  uint8_t wall[3];
  boxfile_element_rgb(ELEMENT_WALL, wall);
  const uint16_t want = color_565({wall[0], wall[1], wall[2]});
  int best = 0, best_y = -1, best_x = -1;
  for (int y = 0; y < (int)image.height; y++)
    for (int x = 0, run = 0; x < (int)image.width; x++) {
      run = shot_565(image, pixels, x, y) == want ? run + 1 : 0;
      if (run > best) {
        best = run;
        best_y = y;
        best_x = x;
      }
    }
  if (!best) {
    fprintf(stderr, "reference: no wall in %s\n", shot);
    return 1;
  }
  printf("row %d x %d..%d\n", best_y, best_x - best + 1, best_x);
  return 0;
}

int main(int argc, char **argv) {
  const char *command = argc > 1 ? argv[1] : "";
  if (!strcmp(command, "compare") && (argc == 6 || argc == 7))
    return compare((unsigned)strtoul(argv[2], nullptr, 10), strcmp(argv[3], "off") != 0,
                   atoi(argv[4]), argv[5], argc == 7 ? argv[6] : nullptr);
  if (!strcmp(command, "find") && (argc == 7 || argc == 8))
    return find((unsigned)strtoul(argv[2], nullptr, 10), strcmp(argv[3], "off") != 0, atoi(argv[4]),
                atoi(argv[5]), argv[6], argc == 8 ? argv[7] : nullptr);
  if (!strcmp(command, "state-frame") && (argc == 5 || argc == 6))
    return state_frame((unsigned)strtoul(argv[2], nullptr, 10), strcmp(argv[3], "off") != 0,
                       argv[4], argc == 6 ? argv[5] : nullptr);
  if (!strcmp(command, "same") && argc == 4)
    return same(argv[2], argv[3]);
  if (!strcmp(command, "stroke") && argc == 3)
    return stroke(argv[2]);
  fprintf(stderr, "usage: tumblegrit_retro_reference compare SEED EMITTERS FRAMES SHOT [BOX]\n"
                  "       tumblegrit_retro_reference find SEED EMITTERS FROM TO SHOT [BOX]\n"
                  "       tumblegrit_retro_reference state-frame SEED EMITTERS STATE [BOX]\n"
                  "       tumblegrit_retro_reference same SHOT SHOT\n"
                  "       tumblegrit_retro_reference stroke SHOT\n");
  return 2;
}
