/*
** emitter — the four spouts that pour sand, water, oil and salt into row 1.
**
** Each enabled emitter draws one number per column every frame and places a
** particle where the draw falls below its flow. The three emitter actions act
** on the selected emitter: the one whose element the pen paints with.
*/
#ifndef TUMBLEGRIT_EMITTER_H
#define TUMBLEGRIT_EMITTER_H

#include <cstdint>

#include "action.h"
#include "sandbox.h"

constexpr int EMITTER_ROW = 1;

struct emitter_t {
  sandbox_element_t *element;
  float flow;    /* 0..1: chance per column and frame */
  int32_t x;     /* centre column */
  int32_t width; /* covers x - width/2 up to, not including, x + width/2 */
  uint8_t enabled_flag;
};

struct emitter_flow_action_t {
  action_t action;
  float flow_step;
};

extern emitter_t emitter_sand;
extern emitter_t emitter_water;
extern emitter_t emitter_oil;
extern emitter_t emitter_salt;

extern action_t emitter_selected_action_enabled_toggle;
extern emitter_flow_action_t emitter_selected_action_flow_increase;
extern emitter_flow_action_t emitter_selected_action_flow_decrease;

constexpr action_t *emitter_selected_action_enabled_toggle_ptr =
    &emitter_selected_action_enabled_toggle;
constexpr action_t *emitter_selected_action_flow_increase_ptr =
    &emitter_selected_action_flow_increase.action;
constexpr action_t *emitter_selected_action_flow_decrease_ptr =
    &emitter_selected_action_flow_decrease.action;

void emitter_init(emitter_t *emitter_ptr, sandbox_element_t *element_ptr, float flow, int x,
                  int width, uint8_t enabled_flag);
void emitter_init_default(emitter_t *emitter_ptr);
void emitter_emit(emitter_t *emitter_ptr);
emitter_t *emitter_selected_get(void);
void emitter_enabled_toggle(emitter_t *emitter_ptr);
void emitter_flow_step(emitter_t *emitter_ptr, float step);
float flow_normalize(float flow);

void emitters_actions_init(void);
void emitter_selected_action_flow_step_init(emitter_flow_action_t *action_ptr, float step);
void emitter_selected_action_enabled_toggle_function(action_t *action_ptr, SDL_Event *event_ptr);
void emitter_selected_action_flow_function(action_t *action_ptr, SDL_Event *event_ptr);

#endif
