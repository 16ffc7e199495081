/*
 * Counts the sandbox's cells that hold anything but element_nothing_ptr, taking uniform sectors
 * whole.
 */
#include "particle-counter.h"

#include "sandbox.h"

int sandbox_particles_count(void) {
  sandbox_sector_t *sectors;
  int length;
  int count = 0;
  sandbox_sectors_get(&sectors, &length);
  for (int i = 0; i < length; i++) {
    const sandbox_sector_t *s = &sectors[i];
    // A dirty sector is counted cell by cell even if marked homogeneous; otherwise its dominant
    // element answers for its whole area.
    if (s->homogeneous_flag && !s->dirty_flag) {
      if (s->dominant_element != element_nothing_ptr)
        count += s->width * s->height;
      continue;
    }
    for (int y = s->y; y < s->y + s->height; y++)
      for (int x = s->x; x < s->x + s->width; x++)
        if (particle_element_get(sandbox_particle_get(x, y)) != element_nothing_ptr)
          count++;
  }
  return count;
}
