/*
** scene_box — a benchmark scene as the libretro core takes it: its box as a
** box picture, and how to start the core on it.
**
**   tumblegrit_scene_box NAME OUT.png
**
** Writes the scene's box as set up (scale 1) to OUT.png and prints
** "SEED EMITTERS FRAMES HASH": the core's seed option, its emitters option
** (on or off, as the scene leaves them), and the scene's known answer. A
** game of the core from that seed, with those emitters and the picture as
** its content, runs the scene. Exits 1 when the picture cannot be written.
*/
#include <cinttypes>
#include <cstdio>

#include "boxfile.h"
#include "emitter.h"
#include "play.h"
#include "scenes.h"

int main(int argc, char **argv) {
  const scene_t *scene = argc == 3 ? scene_find(argv[1]) : nullptr;
  if (!scene) {
    fprintf(stderr, "usage: tumblegrit_scene_box NAME OUT.png (a scene of the benchmark)\n");
    return 2;
  }
  play_start(scene->seed);
  scene->setup();
  bool pouring = false, still = false;
  for (const emitter_placement_t &p : emitter_placements)
    (p.emitter_ptr->enabled_flag ? pouring : still) = true;
  if (pouring == still) {
    fprintf(stderr, "scene_box: %s has some emitters on and some off\n", scene->name);
    return 1;
  }
  char message[BOXFILE_MESSAGE_SIZE];
  if (!boxfile_write(argv[2], 1, true, message, sizeof message)) {
    fprintf(stderr, "scene_box: %s\n", message);
    return 1;
  }
  printf("%u %s %d %016" PRIx64 "\n", scene->seed, pouring ? "on" : "off", scene->frames,
         scene->hash);
  return 0;
}
