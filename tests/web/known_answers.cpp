/*
** known_answers — the benchmark scenes, and pen strokes at many slopes and
** radii, each ending on its grid hash and particle count. scripts/web --check
** builds it with the browser build's compiler and runs it under node, so the
** page plays the game the desktop plays; the desktop build runs the same file
** as a test, which is where the strokes' answer comes from.
**
** With --boxes it prints each scene's box instead, as set up and after its
** frames: "NAME FRAME CELLS", one digit a cell (its element), rows of 320
** from the top. The browser test shares these boxes as links.
**
** The renderer draws every frame into a 16-bit picture in plain memory, as
** it does in the page; no video is needed.
*/
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "boxfile.h"
#include "display.h"
#include "emitter.h"
#include "game.h"
#include "particle-counter.h"
#include "pen.h"
#include "probability.h"
#include "sandbox.h"
#include "scenes.h"

/* Lines through the pen's single-precision walk in every octant, long and
   short, radii 1 to 8, six elements, over the start scene's pouring
   emitters; then the box runs on. */
static const int STROKES_FRAMES = 300;
static const uint64_t STROKES_HASH = 0xa0d9bdc655c2f055ull;
static const int STROKES_PARTICLES = 14246;

static void strokes_run(void) {
  prob_seed(21);
  sandbox_init();
  emitters_place();
  pen_init_default();
  sandbox_element_t *const paints[6] = {element_wall_ptr,  element_sand_ptr,
                                        element_water_ptr, element_oil_ptr,
                                        element_salt_ptr,  &elements[ELEMENT_PLANT]};
  for (int i = 0; i < 48; i++) {
    pen.radius = 1 + i % 8;
    pen.paint_element = paints[i % 6];
    const int x0 = 20 + (i * 37) % 280, y0 = 30 + (i * 53) % 190;
    const int dx = (i * 29) % 151 - 75, dy = (i * 43) % 121 - 60;
    draw_line(x0, y0, x0 + dx, y0 + dy);
    if (i % 4 == 3)
      for (int f = 0; f < 5; f++)
        game_frame_simulate();
  }
  for (int f = 0; f < STROKES_FRAMES; f++)
    game_frame_simulate();
}

static bool report(const char *name, int frames, uint64_t want_hash, int want_particles) {
  const uint64_t hash = scene_grid_hash();
  const int particles = sandbox_particles_count();
  const bool ok = hash == want_hash && particles == want_particles;
  printf("%-8s %5d frames  %016" PRIx64 " %6d  %s", name, frames, hash, particles,
         ok ? "ok" : "WRONG");
  if (!ok)
    printf(": want %016" PRIx64 " %d", want_hash, want_particles);
  printf("\n");
  return ok;
}

static void box_print(const char *name, int frame) {
  static uint8_t cells[BOXFILE_CELLS];
  static char digits[BOXFILE_CELLS + 1];
  boxfile_cells_get(cells);
  for (int i = 0; i < BOXFILE_CELLS; i++)
    digits[i] = (char)('0' + cells[i]);
  printf("%s %d %s\n", name, frame, digits);
}

int main(int argc, char **argv) {
  sandbox_display_init(nullptr, 0, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  if (argc > 1 && strcmp(argv[1], "--boxes") == 0) {
    for (int i = 0; i < scenes_count; i++) {
      scenes[i].setup();
      box_print(scenes[i].name, 0);
      for (int f = 0; f < scenes[i].frames; f++)
        scene_frame();
      box_print(scenes[i].name, scenes[i].frames);
    }
    return 0;
  }
  int passed = 0, failed = 0;
  for (int i = 0; i < scenes_count; i++) {
    const scene_t *s = &scenes[i];
    s->setup();
    for (int f = 0; f < s->frames; f++)
      scene_frame();
    (report(s->name, s->frames, s->hash, s->particles) ? passed : failed)++;
  }
  strokes_run();
  (report("strokes", STROKES_FRAMES, STROKES_HASH, STROKES_PARTICLES) ? passed : failed)++;
  printf("%d passed, %d failed\n", passed, failed);
  return failed ? 1 : 0;
}
