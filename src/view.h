/*
** view — the game's state as it is shown: the pen's element and radius,
** the emitters, pause, the help, the undo steps and the tools, in one
** record that the panel, the caption, the page's toolbar and the libretro
** core all read, so that each shows the same facts taken the same way.
**
** Invariant: two views of one state are the same bytes (view_get zeroes
** the record first), so a host tells a change by comparing them.
*/
#ifndef TUMBLEGRIT_VIEW_H
#define TUMBLEGRIT_VIEW_H

#include <cstdint>

#include "emitter.h"

struct view_t {
  uint8_t element;      /* the pen's, an index of the element table */
  int8_t emitter;       /* the one the element selects, or -1 */
  uint8_t paused, help; /* help: the page shown, 0 hidden */
  int radius;
  uint8_t enabled[EMITTERS_COUNT]; /* by emitter_placements' order */
  float flow[EMITTERS_COUNT];
  int undo, redo; /* steps that can be undone, redone */
  uint8_t tool, selection, stamp, paste, holes, magnifier;
};

/* The view of the game now. */
view_t view_get(void);
/* Whether two views show the same. */
bool view_same(const view_t &a, const view_t &b);

#endif
