/*
** plain — the update pass written straight from its rules, for checking the
** game's fast one against: the bottom-up scan with one direction coin per
** row and the sector skip, the per-cell visit (reaction step, then the move
** decided on the word read first), the bit clearing through the marking
** setter and the recount of every sector. It goes only through the
** sandbox's own operations (sandbox_edges_clear, neighbourhood_transform,
** pull_get, sandbox_particle_swap, the cell accessors, sandbox_sectors_update)
** and takes no shortcut: every visited cell is looked at, nothing is derived.
**
** Invariant: from the same grid, sectors, direction tables and random
** sequence, plain_update leaves what sandbox_update leaves and draws the same
** numbers in the same order. It is slow and meant for tests only.
*/
#ifndef TUMBLEGRIT_TESTS_PLAIN_H
#define TUMBLEGRIT_TESTS_PLAIN_H

/* One step of the simulation, as sandbox_update. A cell of element 10 or
   more asserts "index < ELEMENTS_MAX". */
void plain_update(void);

#endif
