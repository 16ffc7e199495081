#include "plain.h"

#include "sandbox.h"
#include "utils.h"

/* The visit of field cell (x, y), as neighbourhood_update: the reaction
   step, then the move. */
static void plain_neighbourhood_update(int x, int y) {
  const particle_t word = sandbox_particle_get(x, y);
  const sandbox_element_t *element_ptr = particle_element_get(word);
  if (element_ptr->active_flag && !particle_transformed_flag_get(word))
    neighbourhood_transform(x, y);
  /* the move is decided on the word read first, even when the reaction has
     rewritten the cell; pull_get reads the cell afresh */
  if (element_ptr->float_flag || !element_ptr->mobile_flag || particle_moved_flag_get(word))
    return;
  const vect_t target = pull_get(x, y);
  if (target.x != x || target.y != y)
    sandbox_particle_swap(target.x, target.y, x, y);
}

/* A sector is visited when it was written since its recount or may hold
   something that acts; the flags are read as the scan enters it. */
static bool plain_sector_wanted(const sandbox_sector_t *sector_ptr) {
  return sector_ptr->dirty_flag || !sector_ptr->inert_flag;
}

void plain_update(void) {
  sandbox_edges_clear();
  for (int y = SANDBOX_HEIGHT - 1; y >= 0; y--) {
    if (random_boolean()) { /* left to right */
      int x = 0;
      while (x < SANDBOX_WIDTH) {
        const sandbox_sector_t *s = sandbox_sector_containing_particle_get(x, y);
        if (plain_sector_wanted(s))
          for (int cx = s->x; cx <= s->x + s->width - 1; cx++)
            plain_neighbourhood_update(cx, y);
        x = s->x + s->width;
      }
    } else { /* right to left */
      int x = SANDBOX_WIDTH - 1;
      while (x >= 0) {
        const sandbox_sector_t *s = sandbox_sector_containing_particle_get(x, y);
        if (plain_sector_wanted(s))
          for (int cx = s->x + s->width - 1; cx >= s->x; cx--)
            plain_neighbourhood_update(cx, y);
        x = s->x - 1;
      }
    }
  }
  /* every field cell rewritten through the marking setter: all sectors
     turn dirty, and the recount leaves them all clean */
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_set(x, y, sandbox_particle_get(x, y) & PARTICLE_TYPE_MASK);
  sandbox_sectors_update();
}
