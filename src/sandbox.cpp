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

sandbox_element_t *sandbox_element_first(void) { return &elements[0]; }

sandbox_element_t *sandbox_element_last(void) { return &elements[ELEMENTS_MAX - 1]; }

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

/* The recount: only the element index of each cell counts, never its marks. */
void sandbox_sector_update(sandbox_sector_t *sector_ptr) {
  if (!sector_ptr->dirty_flag)
    return;
  const sandbox_element_t *reference = particle_element_get(sandbox_particle_get(sector_ptr->x, sector_ptr->y));
  int counts[ELEMENTS_MAX] = {0};
  sector_ptr->homogeneous_flag = 1;
  sector_ptr->inert_flag = 1;
  for (int y = sector_ptr->y; y < sector_ptr->y + sector_ptr->height; y++) {
    for (int x = sector_ptr->x; x < sector_ptr->x + sector_ptr->width; x++) {
      const sandbox_element_t *e = particle_element_get(sandbox_particle_get(x, y));
      if (e != reference)
        sector_ptr->homogeneous_flag = 0;
      counts[e - elements]++;
      if (e->active_flag || !e->float_flag)
        sector_ptr->inert_flag = 0;
    }
  }
  uint32_t dominant = 0; /* ties go to the higher index */
  for (uint32_t i = 1; i < ELEMENTS_MAX; i++)
    if (counts[i] >= counts[dominant])
      dominant = i;
  sector_ptr->dominant_element = &elements[dominant];
  sector_ptr->dirty_flag = 0;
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

void sandbox_edges_clear(void) {
  for (int x = -1; x <= SANDBOX_WIDTH; x++)
    sandbox_particle_set(x, -1, 0);
  for (int x = -1; x <= SANDBOX_WIDTH; x++)
    sandbox_particle_set(x, SANDBOX_HEIGHT, 0);
  for (int y = -1; y <= SANDBOX_HEIGHT; y++)
    sandbox_particle_set(-1, y, 0);
  for (int y = -1; y <= SANDBOX_HEIGHT; y++)
    sandbox_particle_set(SANDBOX_WIDTH, y, 0);
}

void sandbox_action_clear_function(action_t *, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) == EVENT_TRIGGER_STATE_PRESSED)
    sandbox_clear();
}

void sandbox_actions_init(void) { sandbox_action_clear.function = sandbox_action_clear_function; }

void sandbox_init(void) {
  elements_init();
  neighbourhood_directions_init();
  sandbox_clear();
  sandbox_sectors_init();
  sandbox_actions_init();
}

/* ---- movement ---- */

bool particle_swap_test(particle_t particle, particle_t target, int direction) {
  const sandbox_element_t *p = particle_element_get(particle);
  const sandbox_element_t *t = particle_element_get(target);
  if (!p->mobile_flag || (particle & PARTICLE_MOVED_BIT))
    return false;
  if (!t->mobile_flag || (target & PARTICLE_MOVED_BIT))
    return false;
  /* falling needs a strictly heavier mover, rising a strictly lighter one */
  if (!(direction * p->weight > direction * t->weight))
    return false;
  if (t->resistance == PROB_CERTAIN)
    return false;
  /* the target gives way when its resistance draw fails */
  return (uint32_t)prob_rand() >= t->resistance;
}

vect_t pull_get(int x, int y) {
  const vect_t stay = {x, y};
  if (prob_boolean(SANDBOX_PROB_REST))
    return stay;
  const particle_t p = sandbox_particle_get(x, y);
  const int direction = particle_element_get(p)->fall_flag ? 1 : -1;
  const int ty = y + direction;
  if (particle_swap_test(p, sandbox_particle_get(x, ty), direction) &&
      prob_boolean(SANDBOX_PROB_STRAIGHT))
    return vect_t{x, ty};
  const int s = random_boolean() == 0 ? 1 : -1;
  if (particle_swap_test(p, sandbox_particle_get(x + s, ty), direction))
    return vect_t{x + s, ty};
  if (particle_swap_test(p, sandbox_particle_get(x - s, ty), direction))
    return vect_t{x - s, ty};
  if (prob_boolean(SANDBOX_PROB_STAY))
    return stay;
  if (particle_swap_test(p, sandbox_particle_get(x + s, y), direction))
    return vect_t{x + s, y};
  if (particle_swap_test(p, sandbox_particle_get(x - s, y), direction))
    return vect_t{x - s, y};
  return stay;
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

void neighbourhood_transform(int x, int y) {
  vect_t *table = random_boolean() ? normal_directions : diagonal_directions;
  directions_exchange(table);
  directions_exchange(table);
  for (int k = 0; k < 4; k++)
    particles_transform(x, y, x + table[k].x, y + table[k].y);
}

void particles_transform(int x, int y, int nx, int ny) {
  const particle_t a = sandbox_particle_get(x, y);
  const particle_t n = sandbox_particle_get(nx, ny);
  const sandbox_element_t *acting = particle_element_get(a);
  const sandbox_element_t *neighbour = particle_element_get(n);
  const element_transform_t *t = &acting->transforms[neighbour - elements];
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
  sandbox_particle_set(x, y,
                       particle_cons(self_result) | PARTICLE_TRANSFORMED_BIT |
                           (a & PARTICLE_MOVED_BIT));
  sandbox_particle_set(nx, ny,
                       particle_cons(neighbour_result) | PARTICLE_TRANSFORMED_BIT |
                           (n & PARTICLE_MOVED_BIT));
}

/* ---- update pass ---- */

/* A clean inert sector holds only nothing and walls, so no cell of it can act. */
static bool sector_wants_visit(const sandbox_sector_t *sector_ptr) {
  return sector_ptr->dirty_flag || !sector_ptr->inert_flag;
}

void neighbourhood_update(int x, int y) {
  const particle_t w = sandbox_particle_get(x, y);
  const sandbox_element_t *e = particle_element_get(w);
  if (e->active_flag && !(w & PARTICLE_TRANSFORMED_BIT))
    neighbourhood_transform(x, y);
  /* the move is decided on the word read before the reaction */
  if (e->float_flag || !e->mobile_flag || (w & PARTICLE_MOVED_BIT))
    return;
  const vect_t target = pull_get(x, y);
  if (target.x == x && target.y == y)
    return;
  sandbox_particle_swap(target.x, target.y, x, y);
}

void sandbox_update(void) {
  sandbox_edges_clear();
  for (int y = SANDBOX_HEIGHT - 1; y >= 0; y--) {
    if (random_boolean()) {
      for (int x = 0; x < SANDBOX_WIDTH;) {
        const sandbox_sector_t *s = sandbox_sector_containing_particle_get(x, y);
        if (sector_wants_visit(s))
          for (int i = s->x; i < s->x + s->width; i++)
            neighbourhood_update(i, y);
        x = s->x + s->width;
      }
    } else {
      for (int x = SANDBOX_WIDTH - 1; x >= 0;) {
        const sandbox_sector_t *s = sandbox_sector_containing_particle_get(x, y);
        if (sector_wants_visit(s))
          for (int i = s->x + s->width - 1; i >= s->x; i--)
            neighbourhood_update(i, y);
        x = s->x - 1;
      }
    }
  }
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_set(x, y, sandbox_particle_get(x, y) & PARTICLE_TYPE_MASK);
  sandbox_sectors_update();
}
