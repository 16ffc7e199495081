#include "sandbox.h"

#include <cstdint>
#include <cstring>

#include "display.h"
#include "utils.h"

sandbox_element_t elements[ELEMENTS_MAX];
particle_t sandbox[SANDBOX_CELLS];
sandbox_sector_t sandbox_sectors[SANDBOX_SECTORS_COUNT];
action_t sandbox_action_clear;

vect_t normal_directions[4];
vect_t diagonal_directions[4];

/* Derived from `elements` by sandbox_init so the per-cell code decides a swap
   with one lookup: swap_table[d][p][t] is the resistance that a target of
   element t offers a mover of element p travelling down (d = 1) or up (d = 0),
   or SWAP_NEVER when the move is refused without a draw (an immobile element
   on either side, the wrong weight order, or a certain resistance). */
constexpr prob_t SWAP_NEVER = 0xffffffffu;
static prob_t swap_table[2][ELEMENTS_MAX][ELEMENTS_MAX];
static const prob_t swap_never_row[ELEMENTS_MAX] = {SWAP_NEVER, SWAP_NEVER, SWAP_NEVER, SWAP_NEVER,
                                                    SWAP_NEVER, SWAP_NEVER, SWAP_NEVER, SWAP_NEVER,
                                                    SWAP_NEVER, SWAP_NEVER};

/* ---- element table ---- */

enum : uint32_t { NOTHING, WALL, SAND, WATER, OIL, SALT, SALT_WATER, STEAM, PLANT, FIRE };

static void element_set(uint32_t index, Uint8 r, Uint8 g, Uint8 b, int32_t weight,
                        prob_t resistance, uint8_t active, uint8_t mobile, uint8_t fall,
                        uint8_t floating) {
  sandbox_element_t *e = &elements[index];
  e->color = (uint16_t)SDL_MapRGB(screen->format, r, g, b);
  e->weight = weight;
  e->resistance = resistance;
  e->active_flag = active;
  e->mobile_flag = mobile;
  e->fall_flag = fall;
  e->float_flag = floating;
}

static void transform_set(uint32_t acting, uint32_t neighbour, prob_t probability,
                          uint32_t self_result, uint32_t neighbour_result, uint8_t random_order) {
  element_transform_t *t = &elements[acting].transforms[neighbour];
  t->probability = probability;
  t->self_result = &elements[self_result];
  t->neighbour_result = &elements[neighbour_result];
  t->random_order_flag = random_order;
}

static void elements_init(void) {
  memset(elements, 0, sizeof elements);
  /*          index       colour         weight resistance       act mob fall float */
  element_set(NOTHING, 0, 0, 0, 50, 0, 0, 1, 0, 1);
  element_set(WALL, 100, 100, 100, 255, PROB_CERTAIN, 0, 0, 0, 1);
  element_set(SAND, 255, 230, 127, 80, PROB_CERTAIN, 0, 1, 1, 0);
  element_set(WATER, 0, 50, 255, 70, prob_cons(3, 4), 0, 1, 1, 0);
  element_set(OIL, 130, 70, 0, 60, prob_cons(7, 8), 0, 1, 1, 0);
  element_set(SALT, 255, 255, 255, 80, PROB_CERTAIN, 1, 1, 1, 0);
  /* salt water moves exactly like water */
  element_set(SALT_WATER, 0, 25, 160, elements[WATER].weight, elements[WATER].resistance, 1, 1, 1,
              0);
  element_set(STEAM, 85, 85, 255, 40, 0, 1, 1, 0, 0);
  element_set(PLANT, 32, 204, 32, 255, PROB_CERTAIN, 1, 0, 0, 1);
  element_set(FIRE, 247, 63, 63, 30, 0, 1, 1, 0, 0);

  transform_set(SALT, WATER, prob_cons(1, 250), SALT_WATER, SALT_WATER, 0);
  transform_set(SALT_WATER, WATER, prob_cons(1, 25), WATER, SALT_WATER, 0);
  transform_set(SALT_WATER, SALT_WATER, prob_cons(1, 100000), SALT, WATER, 1);
  /* steam condenses on any contact; the neighbour keeps its element */
  for (uint32_t e = 0; e < ELEMENTS_MAX; e++)
    transform_set(STEAM, e, prob_cons(1, 4000), WATER, e, 0);
  transform_set(PLANT, WATER, prob_cons(1, 5), PLANT, PLANT, 0);
  transform_set(FIRE, NOTHING, prob_cons(1, 100), NOTHING, NOTHING, 0);
  transform_set(FIRE, WALL, prob_cons(1, 100), NOTHING, WALL, 0);
  transform_set(FIRE, SAND, prob_cons(1, 100), NOTHING, SAND, 0);
  transform_set(FIRE, WATER, prob_cons(9, 10), NOTHING, STEAM, 0);
  transform_set(FIRE, OIL, prob_cons(3, 4), FIRE, FIRE, 0);
  transform_set(FIRE, SALT, prob_cons(1, 100), NOTHING, SALT, 0);
  transform_set(FIRE, SALT_WATER, prob_cons(9, 10), SALT, STEAM, 1);
  transform_set(FIRE, STEAM, prob_cons(1, 100), NOTHING, STEAM, 0);
  transform_set(FIRE, PLANT, PROB_CERTAIN, FIRE, FIRE, 0);
  transform_set(FIRE, FIRE, prob_cons(1, 100), NOTHING, FIRE, 0);
}

/* What a cell of each element does in the pass, one byte per element. */
enum : uint8_t { BEHAVIOUR_ACTS = 1, BEHAVIOUR_MOVES = 2, BEHAVIOUR_FALLS = 4 };
static uint8_t element_behaviour[ELEMENTS_MAX];

static void element_tables_init(void) {
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    const sandbox_element_t *e = &elements[i];
    element_behaviour[i] = (e->active_flag ? BEHAVIOUR_ACTS : 0) |
                           (e->mobile_flag && !e->float_flag ? BEHAVIOUR_MOVES : 0) |
                           (e->fall_flag ? BEHAVIOUR_FALLS : 0);
  }
  for (int d = 0; d < 2; d++) {
    const int direction = d ? 1 : -1;
    for (uint32_t p = 0; p < ELEMENTS_MAX; p++) {
      for (uint32_t t = 0; t < ELEMENTS_MAX; t++) {
        const sandbox_element_t *pe = &elements[p], *te = &elements[t];
        const bool refused = !pe->mobile_flag || !te->mobile_flag ||
                             !(direction * pe->weight > direction * te->weight) ||
                             te->resistance == PROB_CERTAIN;
        swap_table[d][p][t] = refused ? SWAP_NEVER : te->resistance;
      }
    }
  }
}

/* The element index of a word, with the table check every lookup makes. */
static inline uint32_t element_index_checked(particle_t particle) {
  return (uint32_t)(particle_element_get(particle) - elements);
}

sandbox_element_t *sandbox_element_first(void) {
  return &elements[0];
}

sandbox_element_t *sandbox_element_last(void) {
  return &elements[ELEMENTS_MAX - 1];
}

/* Compared as addresses so that a pointer from outside the table is simply refused. */
static bool element_in_range(const sandbox_element_t *element_ptr, const sandbox_element_t *from,
                             const sandbox_element_t *to) {
  uintptr_t p = (uintptr_t)element_ptr;
  return p >= (uintptr_t)from && p <= (uintptr_t)to;
}

sandbox_element_t *sandbox_element_next(const sandbox_element_t *element_ptr) {
  if (!element_in_range(element_ptr, &elements[0], &elements[ELEMENTS_MAX - 2]))
    return nullptr;
  return &elements[element_ptr - elements + 1];
}

sandbox_element_t *sandbox_element_prev(const sandbox_element_t *element_ptr) {
  if (!element_in_range(element_ptr, &elements[1], &elements[ELEMENTS_MAX - 1]))
    return nullptr;
  return &elements[element_ptr - elements - 1];
}

/* ---- sectors ---- */

void sandbox_sectors_get(sandbox_sector_t **sectors_ptr_dst, int *length_dst) {
  assert(sectors_ptr_dst);
  assert(length_dst);
  *sectors_ptr_dst = sandbox_sectors;
  *length_dst = SANDBOX_SECTORS_COUNT;
}

void sandbox_sector_init(sandbox_sector_t *sector_ptr, int x, int y, int width, int height) {
  sector_ptr->x = x;
  sector_ptr->y = y;
  sector_ptr->width = width;
  sector_ptr->height = height;
  sector_ptr->dirty_flag = 1;
  sandbox_sector_update(sector_ptr);
}

void sandbox_sectors_init(void) {
  for (int r = 0; r < SANDBOX_SECTORS_Y; r++)
    for (int c = 0; c < SANDBOX_SECTORS_X; c++)
      sandbox_sector_init(&sandbox_sectors[r * SANDBOX_SECTORS_X + c], c * SANDBOX_SECTOR_SIZE,
                          r * SANDBOX_SECTOR_SIZE, SANDBOX_SECTOR_SIZE, SANDBOX_SECTOR_SIZE);
}

/* The recount. Only the element index of each cell counts, never its marks;
   with clear_marks the pass's bit clearing is done in the same sweep. The
   homogeneous and inert flags follow from the counts: homogeneous when the
   top-left cell's element holds every cell, inert when every element present
   neither reacts nor starts a move. */
static inline void sector_recount(sandbox_sector_t *sector_ptr, bool clear_marks) {
  const uint32_t reference =
      element_index_checked(sandbox_particle_get(sector_ptr->x, sector_ptr->y));
  int counts[ELEMENTS_MAX] = {0};
  for (int y = sector_ptr->y; y < sector_ptr->y + sector_ptr->height; y++) {
    particle_t *row = &sandbox[sandbox_index(sector_ptr->x, y)];
    if (sandbox_cells_empty(row, sector_ptr->width)) {
      counts[0] += sector_ptr->width;
      continue;
    }
#pragma GCC unroll 4
    for (int x = 0; x < sector_ptr->width; x++) {
      if (row[x] == 0) { /* the commonest word: unmarked nothing */
        counts[0]++;
        continue;
      }
      const uint32_t index = element_index_checked(row[x]);
      if (clear_marks)
        row[x] = index;
      counts[index]++;
    }
  }
  uint8_t inert = 1;
  uint32_t dominant = 0; /* ties go to the higher index */
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    if (counts[i] > 0 && (elements[i].active_flag || !elements[i].float_flag))
      inert = 0;
    if (counts[i] >= counts[dominant])
      dominant = i;
  }
  sector_ptr->homogeneous_flag = counts[reference] == sector_ptr->width * sector_ptr->height;
  sector_ptr->inert_flag = inert;
  sector_ptr->dominant_element = &elements[dominant];
  sector_ptr->dirty_flag = 0;
}

void sandbox_sector_update(sandbox_sector_t *sector_ptr) {
  if (sector_ptr->dirty_flag)
    sector_recount(sector_ptr, false);
}

void sandbox_sectors_update(void) {
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++)
    sandbox_sector_update(&sandbox_sectors[i]);
}

/* ---- whole grid ---- */

void sandbox_clear(void) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_set(x, y, 0);
}

/* Border cells belong to no sector, so the stores mark nothing. */
void sandbox_edges_clear(void) {
  for (int x = -1; x <= SANDBOX_WIDTH; x++) {
    sandbox[sandbox_index(x, -1)] = 0;
    sandbox[sandbox_index(x, SANDBOX_HEIGHT)] = 0;
  }
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    sandbox[sandbox_index(-1, y)] = 0;
    sandbox[sandbox_index(SANDBOX_WIDTH, y)] = 0;
  }
}

void sandbox_action_clear_function(action_t *, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) == EVENT_TRIGGER_STATE_PRESSED)
    sandbox_clear();
}

void sandbox_actions_init(void) {
  sandbox_action_clear.function = sandbox_action_clear_function;
}

void sandbox_init(void) {
  elements_init();
  element_tables_init();
  neighbourhood_directions_init();
  sandbox_clear();
  sandbox_sectors_init();
  sandbox_actions_init();
}

/* ---- movement ---- */

/* The swap test with the mover's row of swap_table already chosen; only the
   last step, a resistance that is neither 0-never nor certain, draws. */
static inline bool swap_row_test(const prob_t *row, particle_t target) {
  const uint32_t t = element_index_checked(target);
  if (target & PARTICLE_MOVED_BIT)
    return false;
  const prob_t resistance = row[t];
  /* the target gives way when its resistance draw fails */
  return resistance != SWAP_NEVER && (uint32_t)prob_rand() >= resistance;
}

/* The mover's row: a particle that has moved already is refused everywhere. */
static inline const prob_t *swap_row_get(particle_t particle, uint32_t p, int direction) {
  if (particle & PARTICLE_MOVED_BIT)
    return swap_never_row;
  return swap_table[direction > 0][p];
}

bool particle_swap_test(particle_t particle, particle_t target, int direction) {
  const uint32_t p = element_index_checked(particle);
  return swap_row_test(swap_row_get(particle, p, direction), target);
}

/* The move of the particle in `cell` as an offset to the cell it trades
   places with; (0, 0) when it stays. */
[[gnu::always_inline]] static inline vect_t pull_offset(const particle_t *cell) {
  const vect_t stay = {0, 0};
  if (prob_boolean(SANDBOX_PROB_REST))
    return stay;
  const particle_t particle = *cell;
  const uint32_t p = element_index_checked(particle);
  const int direction = element_behaviour[p] & BEHAVIOUR_FALLS ? 1 : -1;
  const prob_t *row = swap_row_get(particle, p, direction);
  const particle_t *ahead = cell + direction * SANDBOX_PITCH;
  if (swap_row_test(row, ahead[0]) && prob_boolean(SANDBOX_PROB_STRAIGHT))
    return vect_t{0, direction};
  const int s = random_boolean() == 0 ? 1 : -1;
  if (swap_row_test(row, ahead[s]))
    return vect_t{s, direction};
  if (swap_row_test(row, ahead[-s]))
    return vect_t{-s, direction};
  if (prob_boolean(SANDBOX_PROB_STAY))
    return stay;
  if (swap_row_test(row, cell[s]))
    return vect_t{s, 0};
  if (swap_row_test(row, cell[-s]))
    return vect_t{-s, 0};
  return stay;
}

vect_t pull_get(int x, int y) {
  const vect_t offset = pull_offset(&sandbox[sandbox_index(x, y)]);
  return vect_t{x + offset.x, y + offset.y};
}

void sandbox_particle_swap(int x1, int y1, int x2, int y2) {
  const particle_t a = sandbox_particle_get(x1, y1);
  const particle_t b = sandbox_particle_get(x2, y2);
  sandbox_particle_set(x1, y1, b | PARTICLE_MOVED_BIT);
  sandbox_particle_set(x2, y2, a | PARTICLE_MOVED_BIT);
}

/* ---- reactions ---- */

void neighbourhood_directions_init(void) {
  static const vect_t normal[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  static const vect_t diagonal[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  memcpy(normal_directions, normal, sizeof normal);
  memcpy(diagonal_directions, diagonal, sizeof diagonal);
}

static void directions_exchange(vect_t *table) {
  const int i = prob_rand() & 3;
  const int j = prob_rand() & 3;
  const vect_t t = table[i];
  table[i] = table[j];
  table[j] = t;
}

/* One reaction attempt of the acting cell against the neighbour at offset
   (dx, dy); the cells are reached by pointer, coordinates only matter for
   the marking writes of a reaction that happens. */
static inline void transform_pair(int x, int y, const particle_t *cell, int dx, int dy) {
  const particle_t a = cell[0];
  const particle_t n = cell[dx + dy * SANDBOX_PITCH];
  const sandbox_element_t *acting = particle_element_get(a);
  const uint32_t neighbour = element_index_checked(n);
  const element_transform_t *t = &acting->transforms[neighbour];
  if (!prob_boolean(t->probability))
    return;
  if (!t->self_result || !t->neighbour_result)
    return;
  const sandbox_element_t *self_result = t->self_result;
  const sandbox_element_t *neighbour_result = t->neighbour_result;
  if (t->random_order_flag && random_boolean()) {
    self_result = t->neighbour_result;
    neighbour_result = t->self_result;
  }
  sandbox_particle_set(
      x, y, particle_cons(self_result) | PARTICLE_TRANSFORMED_BIT | (a & PARTICLE_MOVED_BIT));
  sandbox_particle_set(x + dx, y + dy,
                       particle_cons(neighbour_result) | PARTICLE_TRANSFORMED_BIT |
                           (n & PARTICLE_MOVED_BIT));
}

static inline void transform_visit(int x, int y, const particle_t *cell) {
  vect_t *table = random_boolean() ? normal_directions : diagonal_directions;
  directions_exchange(table);
  directions_exchange(table);
  for (int k = 0; k < 4; k++)
    transform_pair(x, y, cell, table[k].x, table[k].y);
}

void neighbourhood_transform(int x, int y) {
  transform_visit(x, y, &sandbox[sandbox_index(x, y)]);
}

void particles_transform(int x, int y, int nx, int ny) {
  transform_pair(x, y, &sandbox[sandbox_index(x, y)], nx - x, ny - y);
}

/* ---- update pass ---- */

/* The sector of a field cell, for callers that know (x, y) lies in the field. */
static inline sandbox_sector_t *sector_at(int x, int y) {
  return &sandbox_sectors[(unsigned)y / SANDBOX_SECTOR_SIZE * SANDBOX_SECTORS_X +
                          (unsigned)x / SANDBOX_SECTOR_SIZE];
}

/* A clean inert sector holds only nothing and walls, so no cell of it can
   act; nor can a row of the block that holds only unmarked nothing. */
static inline bool sector_wants_visit(const sandbox_sector_t *sector_ptr) {
  return sector_ptr->dirty_flag || !sector_ptr->inert_flag;
}

[[gnu::always_inline]] static inline void cell_update(int x, int y, particle_t *cell) {
  const particle_t w = *cell;
  const uint8_t behaviour = element_behaviour[element_index_checked(w)];
  if ((behaviour & BEHAVIOUR_ACTS) && !(w & PARTICLE_TRANSFORMED_BIT))
    transform_visit(x, y, cell);
  /* the move is decided on the word read before the reaction */
  if (!(behaviour & BEHAVIOUR_MOVES) || (w & PARTICLE_MOVED_BIT))
    return;
  const vect_t offset = pull_offset(cell);
  if (offset.x == 0 && offset.y == 0)
    return;
  sandbox_particle_swap(x + offset.x, y + offset.y, x, y);
}

void neighbourhood_update(int x, int y) {
  cell_update(x, y, &sandbox[sandbox_index(x, y)]);
}

/* The scan's visit: an unmarked nothing, the commonest word, neither reacts
   nor moves, so it is passed over without looking up its element. */
[[gnu::always_inline]] static inline void cell_visit(int x, int y, particle_t *row) {
  if (row[x] != 0)
    cell_update(x, y, &row[x]);
}

void sandbox_update(void) {
  sandbox_edges_clear();
  for (int y = SANDBOX_HEIGHT - 1; y >= 0; y--) {
    particle_t *row = &sandbox[sandbox_index(0, y)];
    if (random_boolean()) {
      for (int x = 0; x < SANDBOX_WIDTH;) {
        const sandbox_sector_t *s = sector_at(x, y);
        if (sector_wants_visit(s) && !sandbox_cells_empty(row + s->x, s->width))
#pragma GCC unroll 4
          for (int i = s->x; i < s->x + s->width; i++)
            cell_visit(i, y, row);
        x = s->x + s->width;
      }
    } else {
      for (int x = SANDBOX_WIDTH - 1; x >= 0;) {
        const sandbox_sector_t *s = sector_at(x, y);
        if (sector_wants_visit(s) && !sandbox_cells_empty(row + s->x, s->width))
#pragma GCC unroll 4
          for (int i = s->x + s->width - 1; i >= s->x; i--)
            cell_visit(i, y, row);
        x = s->x - 1;
      }
    }
  }
  /* Clearing the marks rewrites every cell and so would dirty every sector;
     but marks are only ever set by writes, which dirty their sector, and a
     sector nobody wrote recounts to the summary it already has. So only the
     dirty sectors are swept, clearing marks and recounting at once. */
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++)
    if (sandbox_sectors[i].dirty_flag)
      sector_recount(&sandbox_sectors[i], true);
}
