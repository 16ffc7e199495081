#include "scenes.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "display.h"
#include "emitter.h"
#include "game.h"
#include "play.h"
#include "probability.h"
#include "replay.h"
#include "sandbox.h"

static sandbox_element_t *const salt_water = &elements[ELEMENT_SALT_WATER];
static sandbox_element_t *const steam = &elements[ELEMENT_STEAM];
static sandbox_element_t *const plant = &elements[ELEMENT_PLANT];
static sandbox_element_t *const fire = &elements[ELEMENT_FIRE];

/* ---- painting helpers (clipped to the field) ---- */

static void fill_rect(int x0, int y0, int x1, int y1, const sandbox_element_t *element_ptr) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++)
      if (x >= 0 && x < SANDBOX_WIDTH && y >= 0 && y < SANDBOX_HEIGHT)
        sandbox_particle_init((int16_t)x, (int16_t)y, element_ptr);
}

static void fill_disc(int cx, int cy, int r, const sandbox_element_t *element_ptr) {
  for (int y = cy - r; y <= cy + r; y++)
    for (int x = cx - r; x <= cx + r; x++)
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= 0 && x < SANDBOX_WIDTH &&
          y >= 0 && y < SANDBOX_HEIGHT)
        sandbox_particle_init((int16_t)x, (int16_t)y, element_ptr);
}

/* Fills only the cells that still hold nothing. */
static void fill_rect_empty(int x0, int y0, int x1, int y1, const sandbox_element_t *element_ptr) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++)
      if (sandbox_particle_get(x, y) == 0)
        sandbox_particle_init((int16_t)x, (int16_t)y, element_ptr);
}

static void emitters_off(void) {
  for (const emitter_placement_t &p : emitter_placements)
    emitter_init_default(p.emitter_ptr);
}

/* ---- the scenes ---- */

/* The game as it starts: an empty box and the four emitters pouring. */
static void setup_start(void) {
  prob_seed(scene_find("start")->seed);
  sandbox_init();
  emitters_place();
}

/* A box full to the brim, four bands of 60 rows each, no emitters. */
static void setup_full(void) {
  prob_seed(scene_find("full")->seed);
  sandbox_init();
  const sandbox_element_t *bands[4] = {element_sand_ptr, element_water_ptr, element_oil_ptr,
                                       salt_water};
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_set(x, y, particle_cons(bands[y / 60]));
  emitters_off();
}

/* A burning forest: a wood of plant on sandy ground with pools of oil
   between the trunks, beside a lake under a film of oil, all in a walled
   basin, set alight at its right edge so the fire front crosses the wood
   towards the lake. No emitters. */
static void setup_forest(void) {
  prob_seed(scene_find("forest")->seed);
  sandbox_init();
  fill_rect(0, 239, 319, 239, element_wall_ptr); /* basin floor and sides */
  fill_rect(0, 100, 0, 238, element_wall_ptr);
  fill_rect(319, 100, 319, 238, element_wall_ptr);
  fill_rect(1, 226, 318, 238, element_sand_ptr);
  for (int i = 0; i < 20; i++) {
    const int x = 112 + 10 * i;
    const int top = 110 + (i * 37) % 30; /* trees of different heights */
    fill_rect(x, top, x + 1, 225, plant);
    fill_disc(x, top, 6 + i % 3, plant);
  }
  fill_rect(1, 190, 100, 225, element_water_ptr);
  fill_rect(1, 180, 100, 189, element_oil_ptr);
  fill_rect_empty(101, 214, 318, 225, element_oil_ptr);
  fill_disc(312, 218, 3, fire);
  emitters_off();
}

/* A box of walls with shelves, every element painted in, and the four
   emitters pouring onto its lid. */
static void setup_walls(void) {
  prob_seed(scene_find("walls")->seed);
  sandbox_init();
  fill_rect(40, 40, 279, 41, element_wall_ptr); /* lid, floor and sides */
  fill_rect(40, 228, 279, 229, element_wall_ptr);
  fill_rect(40, 40, 41, 229, element_wall_ptr);
  fill_rect(278, 40, 279, 229, element_wall_ptr);
  for (int i = 0; i < 4; i++) { /* staggered shelves with gaps between them */
    const int y = 80 + 36 * i;
    const int x0 = (i % 2) ? 42 : 100;
    fill_rect(x0, y, x0 + 135, y + 1, element_wall_ptr);
  }
  /* one strip per element, from sand to fire, in the upper part of the box */
  const sandbox_element_t *strips[8] = {element_sand_ptr,
                                        element_water_ptr,
                                        element_oil_ptr,
                                        element_salt_ptr,
                                        salt_water,
                                        steam,
                                        plant,
                                        fire};
  for (int i = 0; i < 8; i++) {
    const int x0 = 42 + 29 * i;
    fill_rect(x0, 42, x0 + 28, 78, strips[i]);
  }
  /* and a pool of each liquid on the floor, with a plant clump and salt */
  fill_rect(42, 200, 120, 227, element_water_ptr);
  fill_rect(121, 200, 200, 227, salt_water);
  fill_rect(201, 200, 277, 227, element_oil_ptr);
  fill_disc(160, 190, 6, plant);
  fill_disc(80, 150, 5, element_salt_ptr);
  fill_disc(240, 150, 5, fire);
  emitters_place();
}

static const scene_answer_t start_checkpoints[] = {
    {1, 0x3c060591ee19fe43ull, 4},
    {10, 0x91fc7cc67d28eac5ull, 52},
    {100, 0x876227fa97188ae3ull, 434},
};

static const scene_answer_t full_checkpoints[] = {
    {0, 0x9ae4fa9bb695fa65ull, 76800},
    {1, 0xd61a8475aff4b6c5ull, 76066},
    {10, 0x71977d119da97f06ull, 74070},
};

const scene_t scenes[] = {
    {"start", "empty box, the four default emitters pouring", 2000, setup_start, 11,
     0x8886f809d027ba84ull, 1218, start_checkpoints, (int)std::size(start_checkpoints)},
    {"full", "box full of sand, water, oil and salt water bands, no emitters", 100, setup_full, 12,
     0x6c4208b4413b4911ull, 60645, full_checkpoints, (int)std::size(full_checkpoints)},
    {"forest", "burning forest: plants, oil, water and fire in a walled basin", 500, setup_forest,
     13, 0xb522f531888b3181ull, 7898, nullptr, 0},
    {"walls", "walled box with shelves, every element painted in, emitters on", 500, setup_walls,
     14, 0x6a98f1757efa52d8ull, 18337, nullptr, 0},
};
const int scenes_count = (int)(sizeof scenes / sizeof scenes[0]);

const scene_t *scene_find(const char *name) {
  for (int i = 0; i < scenes_count; i++)
    if (strcmp(scenes[i].name, name) == 0)
      return &scenes[i];
  return nullptr;
}

void scene_frame(void) {
  game_frame_simulate();
}

uint64_t scene_grid_hash(void) {
  return replay_grid_hash(); /* the hash a replay ends on is the known answers' */
}
