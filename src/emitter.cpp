/*
 * Pours particles into the sandbox from a fixed table of spouts and lets the player adjust the
 * spout that matches the pen's element. Placing the spouts copies the table's values into the
 * emitter objects and, on the first pass, prepares the key actions. After that each emit call
 * reads an emitter's current flow and enabled flag, which the action handlers change between
 * calls. The table itself stays constant, so it serves both as the starting state and as the
 * lookup from element to emitter.
 */
#include "emitter.h"

#include <cassert>

#include "pen.h"
#include "utils.h"

emitter_t emitter_sand;
emitter_t emitter_water;
emitter_t emitter_oil;
emitter_t emitter_salt;

/* Four spouts spread evenly over the box, each pouring about 0.3 of its four
   columns every frame. */
// clang-format off
const emitter_placement_t emitter_placements[EMITTERS_COUNT] = {
/*  emitter         element            flow  x    width enabled */
  { &emitter_sand,  element_sand_ptr,  0.3f, 64,  5,    1 },
  { &emitter_water, element_water_ptr, 0.3f, 128, 5,    1 },
  { &emitter_oil,   element_oil_ptr,   0.3f, 192, 5,    1 },
  { &emitter_salt,  element_salt_ptr,  0.3f, 256, 5,    1 },
};
// clang-format on

action_t emitter_selected_action_enabled_toggle;
emitter_flow_action_t emitter_selected_action_flow_increase;
emitter_flow_action_t emitter_selected_action_flow_decrease;

// Set once the actions are prepared and not cleared here, so later emitter_init calls leave them
// as they are.
static uint8_t init_done_flag = 0;

void emitter_init(emitter_t *emitter_ptr, sandbox_element_t *element_ptr, float flow, int x,
                  int width, uint8_t enabled_flag) {
  assert(element_ptr != 0);
  emitter_ptr->element = element_ptr;
  emitter_ptr->flow = flow_normalize(flow);
  emitter_ptr->x = x;
  emitter_ptr->width = width;
  emitter_ptr->enabled_flag = enabled_flag;
  emitters_actions_init();
}

// A width of 0 gives emitter_emit no columns, so this emitter pours nothing even if it is enabled
// later.
void emitter_init_default(emitter_t *emitter_ptr) {
  emitter_init(emitter_ptr, element_nothing_ptr, 0.0f, 0, 0, 0);
}

/* flow x 2^31 in single precision, truncated; a flow of 1 clamps to the
   largest signed 32-bit value. */
static int32_t emitter_threshold(float flow) {
  // For example, 0.3f gives 644245120. A product of 2^31 does not fit int32_t and converting it
  // would be undefined, hence the clamp before the cast.
  const float product = flow * 2147483648.0f;
  if (product >= 2147483648.0f)
    return 2147483647;
  return (int32_t)product;
}

// A disabled emitter returns before drawing, so toggling one changes how many numbers are taken
// from prob_rand; changing its flow does not.
void emitter_emit(emitter_t *emitter_ptr) {
  assert(emitter_ptr != 0);
  if (!emitter_ptr->enabled_flag)
    return;
  // Integer halving makes an odd width lose a column: width 5 at x 64 gives half 2 and columns 62
  // to 65.
  const int half = emitter_ptr->width / 2;
  const int32_t threshold = emitter_threshold(emitter_ptr->flow);
  for (int c = emitter_ptr->x - half; c < emitter_ptr->x + half; c++) {
    const int32_t r = prob_rand();
    /* columns outside the field still draw, but pour nothing */
    if (r < threshold && c >= 0 && c < SANDBOX_WIDTH)
      sandbox_particle_init((int16_t)c, EMITTER_ROW, emitter_ptr->element);
  }
}

// Placing again also discards flow and enabled changes made since, as emitter_init overwrites
// every value from the table.
void emitters_place(void) {
  for (const emitter_placement_t &p : emitter_placements)
    emitter_init(p.emitter_ptr, p.element_ptr, p.flow, p.x, p.width, p.enabled_flag);
}

void emitters_emit(void) {
  for (const emitter_placement_t &p : emitter_placements)
    emitter_emit(p.emitter_ptr);
}

emitter_t *emitter_selected_get(void) {
  /* by the element the table places it with, whatever it pours now */
  for (const emitter_placement_t &p : emitter_placements)
    if (pen.paint_element == p.element_ptr)
      return p.emitter_ptr;
  // The pen holds an element that no spout is placed with; the action handlers then do nothing.
  return nullptr;
}

void emitter_enabled_toggle(emitter_t *emitter_ptr) {
  assert(emitter_ptr != 0);
  emitter_ptr->enabled_flag = !emitter_ptr->enabled_flag;
}

// The sum is clipped, so repeated steps stop at the limit instead of passing it.
void emitter_flow_step(emitter_t *emitter_ptr, float step) {
  assert(emitter_ptr != 0);
  emitter_ptr->flow =
      clip_to_intervalf(EMITTER_FLOW_MIN, EMITTER_FLOW_MAX, step + emitter_ptr->flow);
}

float flow_normalize(float flow) {
  return clip_to_intervalf(0.0f, 1.0f, flow);
}

void emitters_actions_init(void) {
  if (init_done_flag)
    return;
  action_init(&emitter_selected_action_enabled_toggle,
              emitter_selected_action_enabled_toggle_function);
  emitter_selected_action_flow_step_init(&emitter_selected_action_flow_increase, 0.05f);
  emitter_selected_action_flow_step_init(&emitter_selected_action_flow_decrease, -0.05f);
  init_done_flag = 1;
}

void emitter_selected_action_flow_step_init(emitter_flow_action_t *action_ptr, float step) {
  assert(action_ptr);
  action_init(&action_ptr->action, emitter_selected_action_flow_function);
  action_ptr->flow_step = step;
}

// Acting on the press alone keeps the release from toggling the emitter back.
void emitter_selected_action_enabled_toggle_function(action_t *, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) != EVENT_TRIGGER_STATE_PRESSED)
    return;
  emitter_t *selected = emitter_selected_get();
  if (selected)
    emitter_enabled_toggle(selected);
}

void emitter_selected_action_flow_function(action_t *action_ptr, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) != EVENT_TRIGGER_STATE_PRESSED || action_ptr == 0)
    return;
  emitter_t *selected = emitter_selected_get();
  // The cast goes from the embedded action back to the struct around it, so `action` must stay the
  // first member of emitter_flow_action_t, and this handler must be bound only to such actions.
  if (selected)
    emitter_flow_step(selected, ((emitter_flow_action_t *)action_ptr)->flow_step);
}
