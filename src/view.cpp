/*
 * Copies the pen, emitter, pause, help, undo and tool globals into one flat record, and compares
 * two such records byte for byte.
 */
#include "view.h"

#include <cstring>

#include "history.h"
#include "pause.h"
#include "pen.h"
#include "sandbox.h"
#include "toolbar.h"
#include "tools.h"

view_t view_get(void) {
  view_t v;
  memset(&v, 0, sizeof v); /* the padding too: views are compared as bytes */
  // A pointer difference: paint_element at &elements[3] gives 3.
  v.element = (uint8_t)(pen.paint_element - elements);
  v.radius = pen.radius;
  const emitter_t *selected = emitter_selected_get();
  // Stays -1 when no placement's emitter is the selected one.
  v.emitter = -1;
  for (int i = 0; i < EMITTERS_COUNT; i++) {
    const emitter_t *e = emitter_placements[i].emitter_ptr;
    v.enabled[i] = e->enabled_flag;
    v.flow[i] = e->flow;
    if (e == selected)
      v.emitter = (int8_t)i;
  }
  v.paused = pause_flag;
  v.help = toolbar_help_page;
  v.undo = history_undo_count();
  v.redo = history_redo_count();
  v.tool = tools.kind;
  v.selection = tools.selection_flag;
  v.stamp = tools.stamp_w > 0;
  v.paste = tools.paste_flag;
  v.holes = tools.holes_flag;
  v.magnifier = tools.magnifier_flag;
  return v;
}

bool view_same(const view_t &a, const view_t &b) {
  // Flows compare by their bits, so 0.0 and -0.0 count as a change.
  return memcmp(&a, &b, sizeof a) == 0;
}
