/*
 * Measures the grid, sectors, pen, emitters and direction tables from their raw data and describes
 * the first disagreement with what the game has stored. invariants_breach chains the checks in a
 * fixed order, where a null result passes control on to the next. The field scan goes first and
 * hands over its cell count, so comparing it with the game's own counter needs no second scan. All
 * messages share one buffer, so copy a message before running another check if it has to be kept.
 */
#include "invariants.h"

#include <cstdarg>
#include <cstdio>

#include "emitter.h"
#include "gp2xstick.h"
#include "particle-counter.h"
#include "pen.h"

// vsnprintf cuts a longer message at 255 characters and still terminates it.
static char breach_text[256];

// The result is never null, so a check can return it directly and have it count as a failure.
static const char *breach(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(breach_text, sizeof breach_text, format, args);
  va_end(args);
  return breach_text;
}

/* The table index of an element record, or -1 for a pointer that is not
   exactly one of the ten records. */
static int element_table_index(const sandbox_element_t *element_ptr) {
  // Compares addresses one by one rather than subtracting pointers: subtraction is only defined
  // inside the array and could give a plausible index for a pointer into the middle of a record.
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
    if (element_ptr == &elements[i])
      return (int)i;
  return -1;
}

/* Read straight from the array so that no check goes through the game's own
   accessors, whose assertion would stop the program instead of reporting. */
static particle_t cell(int x, int y) {
  // The grid has a border one cell wide, hence the +1 on both axes: (-1, -1) is word 0 and (0, 0)
  // is word SANDBOX_PITCH + 1. There is no range check here, so callers keep x within
  // -1..SANDBOX_WIDTH and y within -1..SANDBOX_HEIGHT.
  return sandbox[(y + 1) * SANDBOX_PITCH + (x + 1)];
}

invariants_recount_t invariants_sector_recount(const sandbox_sector_t *sector_ptr) {
  invariants_recount_t r = {};
  r.valid_flag = 1;
  r.inert_flag = 1;
  for (int y = sector_ptr->y; y < sector_ptr->y + sector_ptr->height; y++) {
    const particle_t *row = &sandbox[(y + 1) * SANDBOX_PITCH + 1];
    for (int x = sector_ptr->x; x < sector_ptr->x + sector_ptr->width; x++) {
      const uint32_t index = row[x] & PARTICLE_TYPE_MASK;
      // The index is about to address counts and elements, so a bad one has to be skipped first.
      // The scan goes on, but the counts then add up to less than the block's area.
      if (index >= ELEMENTS_MAX) {
        r.valid_flag = 0;
        continue;
      }
      r.counts[index]++;
      // One cell of an active or non-floating element settles it for the whole block. The update
      // pass skips a clean inert sector, so a flag wrongly left at 1 would freeze such a cell.
      if (elements[index].active_flag || !elements[index].float_flag)
        r.inert_flag = 0;
    }
  }
  // Starts from index 0, and >= lets a later equal count win: with 128 cells each of elements 0
  // and 3, the result is 3.
  for (uint32_t i = 1; i < ELEMENTS_MAX; i++)
    if (r.counts[i] >= r.counts[r.dominant_index])
      r.dominant_index = i;
  r.homogeneous_flag =
      r.valid_flag && r.counts[r.dominant_index] == sector_ptr->width * sector_ptr->height;
  return r;
}

const char *invariants_sector_summary_breach(const sandbox_sector_t *sector_ptr) {
  const invariants_recount_t r = invariants_sector_recount(sector_ptr);
  const int sx = sector_ptr->x, sy = sector_ptr->y;
  // Must come first: the other figures leave out bad cells, so comparing them would report a side
  // effect instead of the cause.
  if (!r.valid_flag)
    return breach("sector at (%d, %d) holds an element index of 10 or more", sx, sy);
  // A pointer outside the table gives -1, which no recounted index equals, so it is reported as a
  // wrong dominant element.
  const int dominant = element_table_index(sector_ptr->dominant_element);
  if (dominant != (int)r.dominant_index)
    return breach("sector at (%d, %d): dominant element %d, recount finds %u", sx, sy, dominant,
                  r.dominant_index);
  if (sector_ptr->homogeneous_flag != r.homogeneous_flag)
    return breach("sector at (%d, %d): homogeneous flag %d, recount finds %d", sx, sy,
                  sector_ptr->homogeneous_flag, r.homogeneous_flag);
  if (sector_ptr->inert_flag != r.inert_flag)
    return breach("sector at (%d, %d): inert flag %d, recount finds %d", sx, sy,
                  sector_ptr->inert_flag, r.inert_flag);
  return nullptr;
}

/* The field check, which also counts the non-empty field cells for the
   count check, so that one scan serves both. */
static const char *field_breach_counting(int *count_dst) {
  // Kept local and handed over only once both scans have passed; on a breach *count_dst stays
  // unwritten.
  int count = 0;
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    const particle_t *row = &sandbox[(y + 1) * SANDBOX_PITCH + 1];
    for (int x = 0; x < SANDBOX_WIDTH; x++) {
      const particle_t p = row[x];
      if ((p & PARTICLE_TYPE_MASK) >= ELEMENTS_MAX)
        return breach("cell (%d, %d) holds 0x%08x: element index of 10 or more", x, y, (unsigned)p);
      if (p & (PARTICLE_MOVED_BIT | PARTICLE_TRANSFORMED_BIT))
        return breach("cell (%d, %d) holds 0x%08x: a per-frame bit outlived the pass", x, y,
                      (unsigned)p);
      // Both per-frame bits are known to be clear by now, so the bare word can be tested.
      // invariants_count_breach has no such check and masks them off first.
      count += p != 0;
    }
  }
  /* the border may hold particles that left the field, but only real ones */
  for (int y = -1; y <= SANDBOX_HEIGHT; y++) {
    // The top and bottom rows are walked cell by cell. Every other row visits just its two ends:
    // with a width of 320, x goes from -1 to 320 and then leaves the loop.
    const int step = (y == -1 || y == SANDBOX_HEIGHT) ? 1 : SANDBOX_WIDTH + 1;
    for (int x = -1; x <= SANDBOX_WIDTH; x += step) {
      const particle_t p = cell(x, y);
      // Per-frame bits are not checked here, since the clearing at the end of a pass covers field
      // cells only.
      if ((p & PARTICLE_TYPE_MASK) >= ELEMENTS_MAX)
        return breach("border cell (%d, %d) holds 0x%08x: element index of 10 or more", x, y,
                      (unsigned)p);
    }
  }
  *count_dst = count;
  return nullptr;
}

const char *invariants_field_breach(void) {
  int count;
  return field_breach_counting(&count);
}

static const char *count_breach(int count) {
  const int reported = sandbox_particles_count();
  if (reported != count)
    return breach("particle count %d, but %d field cells are not empty", reported, count);
  return nullptr;
}

const char *invariants_sectors_breach(bool require_clean) {
  for (int i = 0; i < SANDBOX_SECTORS_COUNT; i++) {
    const sandbox_sector_t *s = &sandbox_sectors[i];
    // Sectors are stored row by row: with 20 to a row, sector 21 belongs at (16, 16).
    const int x = SANDBOX_SECTOR_SIZE * (i % SANDBOX_SECTORS_X);
    const int y = SANDBOX_SECTOR_SIZE * (i / SANDBOX_SECTORS_X);
    // Geometry is checked before the summary because the recount takes its loop bounds from these
    // fields; wrong ones could lead it outside the grid.
    if (s->x != x || s->y != y || s->width != SANDBOX_SECTOR_SIZE ||
        s->height != SANDBOX_SECTOR_SIZE)
      return breach("sector %d is %dx%d at (%d, %d), not 16x16 at (%d, %d)", i, s->width, s->height,
                    s->x, s->y, x, y);
    if (s->dirty_flag) {
      if (require_clean)
        return breach("sector at (%d, %d) is still dirty", x, y);
      continue;
    }
    if (const char *text = invariants_sector_summary_breach(s))
      return text;
  }
  return nullptr;
}

// Makes its own scan so that it can be called alone.
const char *invariants_count_breach(void) {
  int count = 0;
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    for (int x = 0; x < SANDBOX_WIDTH; x++) {
      const uint32_t index = cell(x, y) & PARTICLE_TYPE_MASK;
      if (index >= ELEMENTS_MAX)
        return breach("cell (%d, %d) cannot be counted: element index %u", x, y, index);
      count += index != 0;
    }
  }
  return count_breach(count);
}

const char *invariants_pen_breach(void) {
  if (pen.x < 0 || pen.x >= SANDBOX_WIDTH || pen.y < 0 || pen.y >= SANDBOX_HEIGHT)
    return breach("pen at (%d, %d) is outside the field", pen.x, pen.y);
  if (pen.radius < 1 || pen.radius > PEN_RADIUS_MAX)
    return breach("pen radius %d is outside 1..%d", pen.radius, PEN_RADIUS_MAX);
  // A null pointer fails here too, as it equals no record's address.
  if (element_table_index(pen.paint_element) < 0)
    return breach("pen paint element %p is not in the table", (const void *)pen.paint_element);
  if (pen.draw_flag > 1)
    return breach("pen draw flag is %d", pen.draw_flag);
  return nullptr;
}

const char *invariants_emitters_breach(void) {
  // Both arrays follow the same order and the loop bound is their length, so a new emitter needs
  // an entry in each and a higher bound.
  const emitter_t *emitters[] = {&emitter_sand, &emitter_water, &emitter_oil, &emitter_salt};
  const char *names[] = {"sand", "water", "oil", "salt"};
  for (int i = 0; i < 4; i++) {
    const emitter_t *e = emitters[i];
    /* written so that a NaN flow fails too */
    if (!(e->flow >= 0.0f && e->flow <= 1.0f))
      return breach("%s emitter flow %g is outside 0..1", names[i], (double)e->flow);
    if (element_table_index(e->element) < 0)
      return breach("%s emitter element %p is not in the table", names[i],
                    (const void *)e->element);
    if (e->enabled_flag > 1)
      return breach("%s emitter enabled flag is %d", names[i], e->enabled_flag);
  }
  return nullptr;
}

/* Whether table holds exactly the four offsets of initial, in any order. */
static bool is_permutation(const vect_t *table, const vect_t *initial) {
  for (int i = 0; i < 4; i++) {
    // Four distinct offsets each found exactly once use up all four slots, so no reverse check is
    // needed. If {0, 1} appears twice, found is 2 and the table fails. The offsets in initial must
    // be distinct for this to work.
    int found = 0;
    for (int j = 0; j < 4; j++)
      if (table[j].x == initial[i].x && table[j].y == initial[i].y)
        found++;
    if (found != 1)
      return false;
  }
  return true;
}

const char *invariants_directions_breach(void) {
  static const vect_t normal[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  static const vect_t diagonal[4] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  if (!is_permutation(normal_directions, normal))
    return breach("the side direction table is no longer a permutation of its offsets");
  if (!is_permutation(diagonal_directions, diagonal))
    return breach("the corner direction table is no longer a permutation of its offsets");
  // One bit per direction in the low byte, so 0x100 is the smallest value that fails.
  if (stick_direction & ~0xffu)
    return breach("stick direction set 0x%x holds bits beyond the eight directions",
                  (unsigned)stick_direction);
  return nullptr;
}

// Meant for the end of a frame: it insists on clean sectors, so a cell painted since the last
// recount is enough to make it fail.
const char *invariants_breach(void) {
  int count;
  // count is set only when this returns null, which is the only way to reach count_breach below.
  if (const char *text = field_breach_counting(&count))
    return text;
  if (const char *text = invariants_sectors_breach(true))
    return text;
  if (const char *text = count_breach(count))
    return text;
  if (const char *text = invariants_pen_breach())
    return text;
  if (const char *text = invariants_emitters_breach())
    return text;
  return invariants_directions_breach();
}
