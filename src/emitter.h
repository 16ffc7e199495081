/*
** emitter — the four spouts that pour sand, water, oil and salt into row 1.
**
** Each enabled emitter draws one number per column every frame and places a
** particle where the draw falls below its flow. The three emitter actions act
** on the selected emitter: the one whose element the pen paints with.
**
** Invariants: every emitter's flow stays within 0..1 and its element is a
** record of the table; only the flag and the flow change after start-up.
*/
#ifndef TUMBLEGRIT_EMITTER_H
#define TUMBLEGRIT_EMITTER_H

#include <cstdint>

#include "action.h"
#include "sandbox.h"

constexpr int EMITTER_ROW = 1;

/* The flow's range: none, and a particle in every column every frame. */
constexpr float EMITTER_FLOW_MIN = 0.0f, EMITTER_FLOW_MAX = 1.0f;

struct emitter_t {
  sandbox_element_t *element; /* never null */
  float flow;                 /* EMITTER_FLOW_MIN..MAX: chance per column and frame */
  int32_t x;                  /* centre column */
  int32_t width;              /* covers x - width/2 up to, not including, x + width/2 */
  uint8_t enabled_flag;
};

struct emitter_flow_action_t {
  action_t action;
  float flow_step; /* added to the selected emitter's flow */
};

extern emitter_t emitter_sand;
extern emitter_t emitter_water;
extern emitter_t emitter_oil;
extern emitter_t emitter_salt;

/* Where an emitter hangs at start-up and how it pours. */
struct emitter_placement_t {
  emitter_t *emitter_ptr;
  sandbox_element_t *element_ptr;
  float flow;
  int32_t x;
  int32_t width;
  uint8_t enabled_flag;
};

constexpr int EMITTERS_COUNT = 4;

/* The four emitters as start-up places them, in the order they pour. */
extern const emitter_placement_t emitter_placements[EMITTERS_COUNT];

/* emitter_init for every placement, in table order. */
void emitters_place(void);
/* emitter_emit for every placed emitter, in table order: one frame's pouring. */
void emitters_emit(void);

extern action_t emitter_selected_action_enabled_toggle;
extern emitter_flow_action_t emitter_selected_action_flow_increase;
extern emitter_flow_action_t emitter_selected_action_flow_decrease;

constexpr action_t *emitter_selected_action_enabled_toggle_ptr =
    &emitter_selected_action_enabled_toggle;
constexpr action_t *emitter_selected_action_flow_increase_ptr =
    &emitter_selected_action_flow_increase.action;
constexpr action_t *emitter_selected_action_flow_decrease_ptr =
    &emitter_selected_action_flow_decrease.action;

/* Stores the emitter's fields, the flow clipped to 0..1, and sets up the
   three actions the first time; asserts "element_ptr != 0". */
void emitter_init(emitter_t *emitter_ptr, sandbox_element_t *element_ptr, float flow, int x,
                  int width, uint8_t enabled_flag);
/* An idle emitter of nothing: flow 0, column 0, width 0, disabled. */
void emitter_init_default(emitter_t *emitter_ptr);
/* One frame's pouring: a draw per column, a particle in row 1 where the draw
   falls below the flow; a disabled emitter draws nothing. Columns outside
   the field draw but pour nothing. Asserts "emitter_ptr != 0". */
void emitter_emit(emitter_t *emitter_ptr);
/* The emitter the table places with the pen's paint element (whatever it
   pours now), or null when none is. */
emitter_t *emitter_selected_get(void);
/* Switches the emitter on or off; asserts "emitter_ptr != 0". */
void emitter_enabled_toggle(emitter_t *emitter_ptr);
/* Adds step to the flow, clipped to 0..1; asserts "emitter_ptr != 0". */
void emitter_flow_step(emitter_t *emitter_ptr, float step);
/* The flow clipped to 0..1; a NaN gives 1. */
float flow_normalize(float flow);

/* Sets up the three actions once; later calls do nothing. */
void emitters_actions_init(void);
/* A flow action adding `step`; asserts "action_ptr". */
void emitter_selected_action_flow_step_init(emitter_flow_action_t *action_ptr, float step);
/* On a press, toggles the selected emitter; without one, nothing. */
void emitter_selected_action_enabled_toggle_function(action_t *action_ptr, SDL_Event *event_ptr);
/* On a press, steps the selected emitter's flow; a null action or no
   selected emitter does nothing. */
void emitter_selected_action_flow_function(action_t *action_ptr, SDL_Event *event_ptr);

#endif
