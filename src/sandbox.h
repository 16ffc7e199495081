/*
** sandbox — particles, the element table, the grid and its sectors, and the
** rules that advance the box by one step.
**
** A cell holds a particle word: the element index in the low 30 bits and two
** per-frame marks (moved, transformed) on top. The field of 320x240 cells sits
** inside a border ring one cell wide, so every field cell has all eight
** neighbours in the array and the per-cell code needs no bounds test; whatever
** enters the border is erased at the start of the next pass.
**
** Invariants: every write of a field cell marks its 16x16 sector dirty before
** the word is stored, and only the sector recount clears the mark, so a clean
** sector's summary (dominant element, homogeneous, inert) describes its cells.
** After sandbox_update every sector is clean and every field cell has both
** per-frame bits clear. The element table is written once, by sandbox_init.
*/
#ifndef TUMBLEGRIT_SANDBOX_H
#define TUMBLEGRIT_SANDBOX_H

#include <cassert>
#include <cstdint>
#include <cstring>

#include "probability.h"
#include "serial.h"
#include "vmath.h"

/* ---- particle word and element table ---- */

typedef uint32_t particle_t;

constexpr particle_t PARTICLE_TYPE_MASK = 0x3fffffffu;
constexpr particle_t PARTICLE_TRANSFORMED_BIT = 0x40000000u;
constexpr particle_t PARTICLE_MOVED_BIT = 0x80000000u;

/* The elements, in the order of the table `elements`: a cell's word holds
   this index, the pen cycles through them in this order and the sector
   recount breaks ties towards the higher one. */
enum element_index_t : uint32_t {
  ELEMENT_NOTHING,
  ELEMENT_WALL,
  ELEMENT_SAND,
  ELEMENT_WATER,
  ELEMENT_OIL,
  ELEMENT_SALT,
  ELEMENT_SALT_WATER,
  ELEMENT_STEAM,
  ELEMENT_PLANT,
  ELEMENT_FIRE,
};

/* The last element's index plus one: an element added at the end of the
   list takes fire's place here, and sandbox.cpp's checks ask for its row. */
constexpr uint32_t ELEMENTS_MAX = ELEMENT_FIRE + 1;

struct sandbox_element_t;

/* One reaction: what the acting cell and its neighbour become. */
struct element_transform_t {
  prob_t probability;
  sandbox_element_t *self_result;
  sandbox_element_t *neighbour_result;
  uint8_t random_order_flag;
};

struct sandbox_element_t {
  uint16_t color;
  int32_t weight;
  prob_t resistance;   /* chance to refuse being pushed aside */
  uint8_t active_flag; /* reacts with its neighbours: has a reaction entry */
  uint8_t mobile_flag; /* can change places at all */
  uint8_t fall_flag;   /* 1 falls, 0 rises */
  uint8_t float_flag;  /* never starts a move of its own */
  element_transform_t transforms[ELEMENTS_MAX];
};

/* The table, indexed by element_index_t; written once by sandbox_init. */
extern sandbox_element_t elements[ELEMENTS_MAX];

constexpr sandbox_element_t *element_nothing_ptr = &elements[ELEMENT_NOTHING];
constexpr sandbox_element_t *element_wall_ptr = &elements[ELEMENT_WALL];
constexpr sandbox_element_t *element_sand_ptr = &elements[ELEMENT_SAND];
constexpr sandbox_element_t *element_water_ptr = &elements[ELEMENT_WATER];
constexpr sandbox_element_t *element_oil_ptr = &elements[ELEMENT_OIL];
constexpr sandbox_element_t *element_salt_ptr = &elements[ELEMENT_SALT];

/* The fresh word (both marks clear) for a record of `elements`; any other
   pointer gives a meaningless word. */
inline particle_t particle_cons(const sandbox_element_t *element_ptr) {
  return (particle_t)(element_ptr - elements);
}

/* The element index of any word, unchecked. */
inline uint32_t particle_element_index(particle_t particle) {
  return particle & PARTICLE_TYPE_MASK;
}

/* The word's record; asserts "index < ELEMENTS_MAX". Every property below
   looks the record up this way and fails the same way. */
inline sandbox_element_t *particle_element_get(particle_t particle) {
  uint32_t index = particle & PARTICLE_TYPE_MASK;
  assert(index < ELEMENTS_MAX);
  return &elements[index];
}

/* 1 when the word carries the moved mark; any word. */
inline uint8_t particle_moved_flag_get(particle_t particle) {
  return (particle & PARTICLE_MOVED_BIT) != 0;
}

/* 1 when the word carries the transformed mark; any word. */
inline uint8_t particle_transformed_flag_get(particle_t particle) {
  return (particle & PARTICLE_TRANSFORMED_BIT) != 0;
}

/* Sets or clears the moved mark in place; asserts "particle_ptr". */
inline void particle_moved_flag_set(particle_t *particle_ptr, uint8_t flag) {
  assert(particle_ptr);
  if (flag)
    *particle_ptr |= PARTICLE_MOVED_BIT;
  else
    *particle_ptr &= ~PARTICLE_MOVED_BIT;
}

/* Sets or clears the transformed mark in place; asserts "particle_ptr". */
inline void particle_transformed_flag_set(particle_t *particle_ptr, uint8_t flag) {
  assert(particle_ptr);
  if (flag)
    *particle_ptr |= PARTICLE_TRANSFORMED_BIT;
  else
    *particle_ptr &= ~PARTICLE_TRANSFORMED_BIT;
}

inline uint16_t particle_color_get(particle_t particle) {
  return particle_element_get(particle)->color;
}

inline int32_t particle_weight_get(particle_t particle) {
  return particle_element_get(particle)->weight;
}

inline prob_t particle_resistance_get(particle_t particle) {
  return particle_element_get(particle)->resistance;
}

/* May still react this frame: an active element not yet transformed. */
inline uint8_t particle_active_flag_get(particle_t particle) {
  return particle_element_get(particle)->active_flag && !(particle & PARTICLE_TRANSFORMED_BIT);
}

/* May still move this frame: a mobile element not yet moved. */
inline uint8_t particle_mobile_flag_get(particle_t particle) {
  return particle_element_get(particle)->mobile_flag && !(particle & PARTICLE_MOVED_BIT);
}

/* The element's own flag; the word's marks play no part. */
inline uint8_t particle_fall_flag_get(particle_t particle) {
  return particle_element_get(particle)->fall_flag;
}

/* The element's own flag; the word's marks play no part. */
inline uint8_t particle_float_flag_get(particle_t particle) {
  return particle_element_get(particle)->float_flag;
}

/* The walk over the table, which does not wrap around: first is nothing,
   last is fire; next and prev give null past either end and for any pointer
   that is not a record of the table. */
sandbox_element_t *sandbox_element_first(void);
sandbox_element_t *sandbox_element_last(void);
sandbox_element_t *sandbox_element_next(const sandbox_element_t *element_ptr);
sandbox_element_t *sandbox_element_prev(const sandbox_element_t *element_ptr);

/* The element's name in lower case ("salt water"); null for a pointer that
   is not a record of the table. */
const char *sandbox_element_name(const sandbox_element_t *element_ptr);

/* The element's table colour in the 5-6-5 layout (red in the top five bits),
   whatever the screen's format; asserts "index < ELEMENTS_MAX". */
uint16_t sandbox_element_rgb565(uint32_t index);

/* ---- grid ---- */

constexpr int SANDBOX_WIDTH = 320;
constexpr int SANDBOX_HEIGHT = 240;
constexpr int SANDBOX_PITCH = SANDBOX_WIDTH + 2;
constexpr int SANDBOX_CELLS = (SANDBOX_HEIGHT + 2) * SANDBOX_PITCH;

constexpr int SANDBOX_SECTOR_SIZE = 16;
constexpr int SANDBOX_SECTORS_X = SANDBOX_WIDTH / SANDBOX_SECTOR_SIZE;
constexpr int SANDBOX_SECTORS_Y = SANDBOX_HEIGHT / SANDBOX_SECTOR_SIZE;
constexpr int SANDBOX_SECTORS_COUNT = SANDBOX_SECTORS_X * SANDBOX_SECTORS_Y;

static_assert(SANDBOX_WIDTH % SANDBOX_SECTOR_SIZE == 0 && SANDBOX_HEIGHT % SANDBOX_SECTOR_SIZE == 0,
              "sectors tile the field exactly");
static_assert(SANDBOX_CELLS == 77924, "bordered grid size");

/* A 16x16 block of the field and the summary of its last recount. */
struct sandbox_sector_t {
  int32_t x; /* first column and row of the block; fixed after sandbox_init */
  int32_t y;
  int32_t width;
  int32_t height;
  sandbox_element_t *dominant_element; /* most cells; ties to the higher index */
  uint8_t homogeneous_flag;            /* every cell holds the top-left cell's element */
  uint8_t inert_flag;                  /* no cell can react or start a move on its own */
  uint8_t dirty_flag; /* written since the last recount: the summary may be stale */
};

/* The bordered grid, row after row from the top, and the sectors, rows of
   20 from the top. Write field cells only through the marking setters. */
extern particle_t sandbox[SANDBOX_CELLS];
extern sandbox_sector_t sandbox_sectors[SANDBOX_SECTORS_COUNT];

/* Cell (x, y) for -1 <= x <= 320, -1 <= y <= 240; coordinates are not checked. */
inline int sandbox_index(int x, int y) {
  return x + SANDBOX_PITCH * y + SANDBOX_PITCH + 1;
}

/* 0 <= v.x < bounds.x and 0 <= v.y < bounds.y. */
inline bool vect_within_bounds(vect_t v, vect_t bounds) {
  return 0 <= v.x && v.x < bounds.x && 0 <= v.y && v.y < bounds.y;
}

/* The sector whose block holds (x, y); null outside the field. */
inline sandbox_sector_t *sandbox_sector_containing_particle_get(int x, int y) {
  if (x < 0 || x >= SANDBOX_WIDTH || y < 0 || y >= SANDBOX_HEIGHT)
    return nullptr;
  return &sandbox_sectors[(y / SANDBOX_SECTOR_SIZE) * SANDBOX_SECTORS_X + x / SANDBOX_SECTOR_SIZE];
}

/* The word of cell (x, y); coordinates are not checked. */
inline particle_t sandbox_particle_get(int x, int y) {
  return sandbox[sandbox_index(x, y)];
}

/* True when all `count` words hold unmarked nothing: such cells neither act,
   move nor show anything but nothing's colour. */
inline bool sandbox_cells_empty(const particle_t *cells, int count) {
  uint64_t any = 0;
  if (count == SANDBOX_SECTOR_SIZE) { /* the usual block row: eight wide loads */
#pragma GCC unroll 8
    for (int i = 0; i < SANDBOX_SECTOR_SIZE; i += 2) {
      uint64_t pair;
      memcpy(&pair, &cells[i], sizeof pair);
      any |= pair;
    }
    return any == 0;
  }
  for (int i = 0; i < count; i++)
    any |= cells[i];
  return any == 0;
}

/* The marking write: a field cell's sector turns dirty before the store; a
   border cell marks nothing. Coordinates are not checked. */
inline void sandbox_particle_set(int x, int y, particle_t particle) {
  sandbox_sector_t *sector_ptr = sandbox_sector_containing_particle_get(x, y);
  if (sector_ptr)
    sector_ptr->dirty_flag = 1;
  sandbox[sandbox_index(x, y)] = particle;
}

/* Writes a fresh particle of the element, marking as sandbox_particle_set. */
inline void sandbox_particle_init(int16_t x, int16_t y, const sandbox_element_t *element_ptr) {
  sandbox_particle_set(x, y, particle_cons(element_ptr));
}

/* Fresh particles of the element in cells x0..x1 of field row y, every
   sector of the span marked dirty before the words are stored: the same as
   sandbox_particle_init cell by cell. Needs 0 <= x0 <= x1 < 320 and
   0 <= y < 240; not checked. */
inline void sandbox_row_init(int y, int x0, int x1, const sandbox_element_t *element_ptr) {
  sandbox_sector_t *sectors = &sandbox_sectors[(y / SANDBOX_SECTOR_SIZE) * SANDBOX_SECTORS_X];
  for (int c = x0 / SANDBOX_SECTOR_SIZE; c <= x1 / SANDBOX_SECTOR_SIZE; c++)
    sectors[c].dirty_flag = 1;
  const particle_t word = particle_cons(element_ptr);
  particle_t *row = &sandbox[sandbox_index(0, y)];
  for (int x = x0; x <= x1; x++)
    row[x] = word;
}

/* The sector table and its length (300); asserts "sectors_ptr_dst", then
   "length_dst". */
void sandbox_sectors_get(sandbox_sector_t **sectors_ptr_dst, int *length_dst);
/* Sets the block's geometry and recounts it. */
void sandbox_sector_init(sandbox_sector_t *sector_ptr, int x, int y, int width, int height);
/* Lays the 300 sectors over the field, rows from the top, and recounts each. */
void sandbox_sectors_init(void);
/* Recounts a dirty sector and clears its mark; a clean one is left alone.
   A cell whose element index is ELEMENTS_MAX or more asserts "index < ELEMENTS_MAX". */
void sandbox_sector_update(sandbox_sector_t *sector_ptr);
/* sandbox_sector_update on every sector, in table order. */
void sandbox_sectors_update(void);

/* Empties every field cell through the marking setter, so every sector turns
   dirty; the border is left as it is. */
void sandbox_clear(void);
/* Empties the border ring; marks no sector. */
void sandbox_edges_clear(void);

/* The box for a saved state: every cell of the bordered grid a byte (its
   element index, the transformed mark in bit 6, the moved mark in bit 7),
   the reaction direction tables' order, and a bit a sector, set where the
   sector waits for the next pass (written since the last). Read back, a
   byte naming no element, or an order that is not one of the tables' own,
   is a fault (in->fault); with `apply`, and nothing wrong, the grid is the
   state's, every sector is recounted from it, and those that waited wait
   again. */
constexpr int SANDBOX_DIRECTIONS = 4;             /* steps in a reaction direction table */
constexpr int SANDBOX_STATE_DIRECTION_TABLES = 2; /* the sides', then the corners' */
using sandbox_state_step_t = serial_fields_t<int8_t, int8_t>; /* a step's x and y */
constexpr size_t SANDBOX_STATE_DIRTY_BYTES = (SANDBOX_SECTORS_COUNT + 7) / 8;
constexpr size_t SANDBOX_STATE_BYTES =
    SANDBOX_CELLS +
    SANDBOX_STATE_DIRECTION_TABLES * SANDBOX_DIRECTIONS * sandbox_state_step_t::bytes +
    SANDBOX_STATE_DIRTY_BYTES;
void sandbox_state_write(serial_writer_t *out);
void sandbox_state_read(serial_reader_t *in, bool apply);

/* The module's start state: the element table filled (colours packed by
   color_map, so in the host's picture layout once the host has handed its
   mapping in), an empty field and border, every sector clean and the
   reaction direction tables in their first order. Needs no video. */
void sandbox_init(void);

/* ---- the picture the update pass draws into ---- */

/*
** The renderer's 16-bit picture of the field (one pixel a cell, rows `pitch`
** bytes apart, 4-byte aligned, writable without a lock), when the renderer
** has registered one. The recount at the end of sandbox_update, which reads
** every cell of a block it recounts anyway, then draws that block into it
** in the same sweep, each pixel its cell's colour, and marks the sector in
** sandbox_sectors_drawn; the renderer takes those marks and draws only the
** other sectors. The picture must outlive its registration.
*/
extern uint16_t *sandbox_picture_pixels; /* null: none registered */
extern int sandbox_picture_pitch;
extern uint8_t sandbox_sectors_drawn[SANDBOX_SECTORS_COUNT];

/* Registers the picture (null: none) and clears every drawn mark. */
void sandbox_picture_set(uint16_t *pixels, int pitch);

/* ---- movement ---- */

constexpr prob_t SANDBOX_PROB_REST = 165191049;      /* 1/13: stay put this frame */
constexpr prob_t SANDBOX_PROB_STRAIGHT = 1879048191; /* 7/8: take the straight move */
constexpr prob_t SANDBOX_PROB_STAY = 1932735282;     /* 9/10: skip the sideways moves */

/* Whether `particle`, travelling in `direction` (+1 down, -1 up), may trade
   places with `target`; draws once, and only when the target's resistance
   is the last thing left to decide. A bad index asserts. */
bool particle_swap_test(particle_t particle, particle_t target, int direction);
/* The cell the particle in field cell (x, y) moves to this frame, or (x, y)
   itself; draws numbers, writes nothing. */
vect_t pull_get(int x, int y);
/* Exchanges two cells, marks both words moved and both sectors dirty. */
void sandbox_particle_swap(int x1, int y1, int x2, int y2);

/* ---- reactions ---- */

/* The four side and the four corner offsets, permuted in place by every
   reaction visit and kept from one visit to the next. */
extern vect_t normal_directions[SANDBOX_DIRECTIONS];
extern vect_t diagonal_directions[SANDBOX_DIRECTIONS];

/* Puts both tables back in their initial order; sandbox_init does this. */
void neighbourhood_directions_init(void);
/* The reaction visit of field cell (x, y): four neighbours, sides or
   corners, in a freshly exchanged order. A bad index asserts. */
void neighbourhood_transform(int x, int y);
/* One reaction of cell (x, y) against its neighbour (nx, ny), which may lie
   in the border; rewrites both cells when it happens. */
void particles_transform(int x, int y, int nx, int ny);

/* ---- update pass ---- */

/* One step of the simulation: clears the border, scans the rows from the
   bottom up, then leaves every sector clean and every mark cleared. */
void sandbox_update(void);
/* The visit of field cell (x, y): its reaction step, then its move. */
void neighbourhood_update(int x, int y);

#endif
