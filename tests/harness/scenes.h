/*
** scenes — the benchmark's worlds: each one seeds the shared generator, sets
** up the grid and the emitters, and names how many frames it runs. A frame is
** the game's own per-frame work without input: the four emitters, the update
** pass and the renderer. The benchmark runs them, and the tests replay them
** for their known answers. The picture is the headless host's (play.h).
*/
#ifndef TUMBLEGRIT_BENCH_SCENES_H
#define TUMBLEGRIT_BENCH_SCENES_H

#include <cstdint>

/* A known answer: the grid and its particle count after so many frames. */
struct scene_answer_t {
  int frame;     /* frames run since the setup; 0 is the setup itself */
  uint64_t hash; /* scene_grid_hash() */
  int particles; /* sandbox_particles_count() */
};

/* The known answers of the whole system: every test, the benchmark and the
   browser check read them from here, so a deliberate change of behaviour is
   recorded in this one table. */
struct scene_t {
  const char *name;
  const char *description;
  int frames;                        /* frames a run takes unless told otherwise */
  void (*setup)(void);               /* seeds, initialises the grid and the emitters */
  unsigned seed;                     /* what setup seeds the shared generator with */
  uint64_t hash;                     /* the grid after `frames` frames (scene_grid_hash) */
  int particles;                     /* sandbox_particles_count() after `frames` frames */
  const scene_answer_t *checkpoints; /* answers on the way there, in frame order */
  int checkpoints_count;
};

extern const scene_t scenes[];
extern const int scenes_count;

/* The scene of that name, or null. */
const scene_t *scene_find(const char *name);

/* The scene's answers in frame order, i from 0 to checkpoints_count: the
   checkpoints, then the answer after `frames` frames. */
inline scene_answer_t scene_answer(const scene_t *scene_ptr, int i) {
  if (i < scene_ptr->checkpoints_count)
    return scene_ptr->checkpoints[i];
  return scene_answer_t{scene_ptr->frames, scene_ptr->hash, scene_ptr->particles};
}

/* One frame of the game without input. */
void scene_frame(void);

/* 64-bit FNV-1a over every word of the bordered grid, in array order, each
   word as 4 little-endian bytes. */
uint64_t scene_grid_hash(void);

#endif
