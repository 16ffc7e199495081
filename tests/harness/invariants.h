/*
** The game's invariants, checked by brute force, for the unit tests, the
** fuzzer and the soak alike.
**
** Each check returns null when everything holds, or a one-line description
** of the first breach it met. The text lives in a static buffer that the
** next check overwrites. No check allocates, aborts or draws a random number,
** so they can run between frames of a game that must allocate nothing.
**
** The frame-end checks hold after sandbox_update (and so after every frame of
** main_frame): all sectors are clean then, and the per-frame bits are clear.
*/
#ifndef TUMBLEGRIT_TESTS_INVARIANTS_H
#define TUMBLEGRIT_TESTS_INVARIANTS_H

#include <cstdint>

#include "sandbox.h"

/* What a brute-force recount of one sector's block finds. */
struct invariants_recount_t {
  int counts[ELEMENTS_MAX];
  uint32_t dominant_index;  /* most cells; ties go to the higher index */
  uint8_t homogeneous_flag; /* one element fills the whole block */
  uint8_t inert_flag;       /* no element present is active or starts moves */
  uint8_t valid_flag;       /* every cell's element index is below ELEMENTS_MAX */
};

/* Recounts the block of a sector from its geometry fields; reads cells only. */
invariants_recount_t invariants_sector_recount(const sandbox_sector_t *sector_ptr);

/* The sector's summary (dominant element, homogeneous, inert) against a
   recount, whether or not the sector is dirty. */
const char *invariants_sector_summary_breach(const sandbox_sector_t *sector_ptr);

/* Every field cell: element index below 10, both per-frame bits clear.
   Every border cell: element index below 10. */
const char *invariants_field_breach(void);

/* Every sector: its fixed geometry, clean, and a summary equal to a recount.
   Without require_clean a dirty sector passes, summary unchecked, since a
   dirty summary may be stale until the next recount. */
const char *invariants_sectors_breach(bool require_clean = true);

/* sandbox_particles_count() equals the number of non-empty field cells. */
const char *invariants_count_breach(void);

/* The pen inside the field, radius 1..120, paint element from the table. */
const char *invariants_pen_breach(void);

/* Each of the four emitters: flow within 0..1, element from the table. */
const char *invariants_emitters_breach(void);

/* The reaction direction tables each hold a permutation of their offsets,
   and only the eight stick direction bits are ever held. */
const char *invariants_directions_breach(void);

/* All of the above, in this order: field, sectors, count, pen, emitters,
   directions. The count comes after the field and sector checks because the game's
   own counter would stop on a bad element index. */
const char *invariants_breach(void);

#endif
