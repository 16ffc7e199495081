/*
 * Turns window positions into panel controls, runs the control that was pressed, and supplies the
 * words the panel, the help and the hint show. A mouse position goes through toolbar_mouse_place
 * to a control's index, which toolbar_control_press takes. A press either calls the pen, emitter,
 * tool or help function directly or invokes the action bound in toolbar_commands.
 * toolbar_init_default empties that table, so the bindings must be made after it. The help page
 * and the hint's frames are shared state that other modules read and set too.
 */
#include "toolbar.h"

#include <cassert>
#include <cstdio>

#include "pause.h"
#include "pen.h"

uint8_t toolbar_help_page = 0;
int toolbar_hint_frames = 0;
action_plain_t toolbar_action_help_toggle;
action_plain_t toolbar_action_help_close;
// Indexed by kind. Only the kinds toolbar_control_press hands to action_invoke are looked up here;
// an action bound to another kind, such as TOOLBAR_HELP, is never run by a press.
static action_t *toolbar_commands[TOOLBAR_KINDS];

int toolbar_hit(int x, int y) {
  for (int i = 0; i < TOOLBAR_CONTROLS; i++) {
    const toolbar_control_t &c = toolbar_controls[i];
    // The right and bottom edges are exclusive, so neighbours share no pixel: in the top row x =
    // 79 is the first control's and x = 80 the second's.
    if (x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h)
      return i;
  }
  return -1;
}

int toolbar_control_find(toolbar_kind_t kind, int arg) {
  for (int i = 0; i < TOOLBAR_CONTROLS; i++)
    if (toolbar_controls[i].kind == kind && toolbar_controls[i].arg == arg)
      return i;
  return -1;
}

bool toolbar_panel_at(int x, int y, int *px_dst, int *py_dst) {
  int px, py;
  if (display_panel_scale > 0) {
    // Tested before the division, which rounds toward zero: at scale 2 a position one pixel left
    // of the panel would give -1 / 2 = 0 and pass as column 0.
    if (x < display_panel_x || y < display_panel_y)
      return false;
    px = (x - display_panel_x) / display_panel_scale;
    py = (y - display_panel_y) / display_panel_scale;
  } else if (pause_flag && display_overlay_flag) {
    /* over the box's right half */
    px = x - display_box_x - (SANDBOX_WIDTH - DISPLAY_PANEL_WIDTH);
    // No scale divides here: a panel pixel is one window pixel. Positions left of the overlaid
    // part come out negative and are refused below.
    py = y - display_box_y;
    if (px < 0 || py < 0)
      return false;
  } else {
    return false;
  }
  if (px >= DISPLAY_PANEL_WIDTH || py >= DISPLAY_PANEL_HEIGHT)
    return false;
  *px_dst = px;
  *py_dst = py;
  return true;
}

int toolbar_mouse_place(int x, int y) {
  int px, py;
  if (!toolbar_panel_at(x, y, &px, &py))
    return TOOLBAR_PLACE_OFF;
  return toolbar_hit(px, py);
}

void toolbar_help_toggle(void) {
  // With two pages the remainder is by 3, so presses go 0, 1, 2 and back to 0.
  toolbar_help_page = (uint8_t)((toolbar_help_page + 1) % (TOOLBAR_HELP_PAGES + 1));
  toolbar_hint_frames = 0;
}

void toolbar_help_close(void) {
  toolbar_help_page = 0;
}

void toolbar_command_map(toolbar_kind_t kind, action_t *action_ptr) {
  assert(kind < TOOLBAR_KINDS);
  // Keeps the pointer itself, so the action must live as long as it is bound.
  toolbar_commands[kind] = action_ptr;
}

void toolbar_init_default(void) {
  for (action_t *&command : toolbar_commands)
    command = nullptr;
  toolbar_help_page = 0;
  toolbar_hint_frames = TOOLBAR_HINT_FRAMES;
  action_plain_init(&toolbar_action_help_toggle, toolbar_help_toggle, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&toolbar_action_help_close, toolbar_help_close, EVENT_TRIGGER_STATE_PRESSED);
}

void toolbar_hint_tick(void) {
  if (toolbar_hint_frames > 0)
    toolbar_hint_frames--;
}

// The index must be a real control's: the negative results of toolbar_mouse_place have to be
// sorted out by the caller.
void toolbar_control_press(int index, SDL_Event *event_ptr) {
  const toolbar_control_t &c = toolbar_controls[index];
  // Worked out for every kind, though only the emitter cases use it; the remainder keeps the
  // lookup inside the table when arg is an element, up to 9.
  emitter_t *e = emitter_placements[c.arg % EMITTERS_COUNT].emitter_ptr;
  switch (c.kind) {
  case TOOLBAR_ELEMENT:
    pen_paint_element_set(&elements[c.arg]);
    break;
  case TOOLBAR_RADIUS:
  case TOOLBAR_KINDS:
    break;
  case TOOLBAR_RADIUS_DOWN:
    pen_radius_halve();
    break;
  case TOOLBAR_RADIUS_UP:
    pen_radius_double();
    break;
  case TOOLBAR_EMITTER:
    emitter_enabled_toggle(e);
    break;
  case TOOLBAR_EMITTER_LESS:
    // The step comes from the key action's own record, so the button and the key change the flow
    // by the same amount.
    emitter_flow_step(e, emitter_selected_action_flow_decrease.flow_step);
    break;
  case TOOLBAR_EMITTER_MORE:
    emitter_flow_step(e, emitter_selected_action_flow_increase.flow_step);
    break;
  case TOOLBAR_HELP:
    toolbar_help_toggle();
    break;
  case TOOLBAR_TOOL:
    tools_kind_set((tools_kind_t)(c.arg % TOOLS_KINDS));
    break;
  case TOOLBAR_COPY:
    tools_copy(false);
    break;
  case TOOLBAR_CUT:
    tools_copy(true);
    break;
  case TOOLBAR_PASTE:
    tools_paste_toggle();
    break;
  case TOOLBAR_HOLES:
    tools_holes_toggle();
    break;
  case TOOLBAR_MAGNIFIER:
    tools_magnifier_toggle();
    break;
  case TOOLBAR_PAUSE:
  case TOOLBAR_STEP:
  case TOOLBAR_CLEAR:
  case TOOLBAR_SAVE:
  case TOOLBAR_OPEN:
  case TOOLBAR_UNDO:
  case TOOLBAR_REDO:
  case TOOLBAR_STAMP_SAVE:
  case TOOLBAR_STAMP_OPEN:
    action_invoke(toolbar_commands[c.kind], event_ptr);
    break;
  }
}

/* ---- the words ---- */

const char *toolbar_label_text(int id, char *buffer, size_t size) {
  /* TOOLBAR_LABEL_RADIUS up to the digits, in the enum's order */
  static const char *const fixed[] = {"radius", "off",   "pause", "resume",     "step",
                                      "clear",  "help",  "save",  "open",       "undo",
                                      "redo",   "-",     "+",     "copy",       "cut",
                                      "paste",  "holes", "zoom",  "save stamp", "open stamp"};
  /* the tools in tools_kind_t's order: outline and filled rectangles as
     their shapes */
  static const char *const tool_names[TOOLS_KINDS] = {"pen",    "line", "\u25a1",
                                                      "\u25a0", "fill", "select"};
  // This checks the count only: two texts swapped would still compile and show under each other's
  // labels.
  static_assert(sizeof fixed / sizeof fixed[0] == TOOLBAR_LABEL_DIGIT - TOOLBAR_LABEL_RADIUS,
                "a text a label");
  // The tests below climb through the enum's ranges, each relying on the ones before it having
  // returned, so they must stay in the enum's order. Only element names and digits are written
  // into the buffer; the other texts ignore it.
  if (id < 0 || id >= TOOLBAR_LABELS)
    return nullptr;
  if (id < TOOLBAR_LABEL_EMITTER) {
    const int i = id - TOOLBAR_LABEL_ELEMENT;
    snprintf(buffer, size, "%d %s", i, sandbox_element_name(&elements[i]));
    return buffer;
  }
  if (id < TOOLBAR_LABEL_TOOL)
    return sandbox_element_name(emitter_placements[id - TOOLBAR_LABEL_EMITTER].element_ptr);
  if (id < TOOLBAR_LABEL_RADIUS)
    return tool_names[id - TOOLBAR_LABEL_TOOL];
  if (id < TOOLBAR_LABEL_DIGIT)
    return fixed[id - TOOLBAR_LABEL_RADIUS];
  if (id < TOOLBAR_LABEL_POINT) {
    snprintf(buffer, size, "%d", id - TOOLBAR_LABEL_DIGIT);
    return buffer;
  }
  if (id == TOOLBAR_LABEL_POINT)
    return ".";
  if (id == TOOLBAR_LABEL_HINT)
    return "F1 or ?: help.  Click the toolbar to choose.";
  if (id == TOOLBAR_LABEL_HELP_TITLE)
    return "Help 1/2  (F1 or ?: drawing tools; Esc closes)";
  if (id == TOOLBAR_LABEL_HELP_TITLE + 1)
    return "Help 2/2: drawing tools  (F1, ? or Esc closes)";
  // Two labels a row: cell 7 is row 3, column 1, what the keys do. The bound checked at the top
  // ends with the last row's second column, so the row is always in the table.
  const int cell = id - TOOLBAR_LABEL_HELP_ROW;
  const toolbar_help_row_t &row = toolbar_help_rows[cell / 2];
  return cell % 2 ? row.what : row.keys;
}
