#include "controls.h"

#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "gp2xbuttons.h"
#include "gp2xkeyboard.h"
#include "gp2xstick.h"
#include "history.h"
#include "keep.h"
#include "keys.h"
#include "pause.h"
#include "pen.h"
#include "toolbar.h"
#include "tools.h"

/* The console's buttons beside the stick's directions (the stick binds its
   own), with their actions. */
static constexpr eventhandler_map_entry_t controls_buttons[] = {
    {GP2X_BUTTON_B, tools_action_draw_ptr}, /* the pen, or the tool's drag */
    {GP2X_BUTTON_START, &action_quit},      /* unbound again where there is no menu to go back to */
    {GP2X_BUTTON_SELECT, history_action_clear_ptr}, /* the clear, kept for undo */
    {GP2X_BUTTON_X, pen_action_paint_element_cycle_forward_ptr},
    {GP2X_BUTTON_A, pen_action_paint_element_cycle_backward_ptr},
    {GP2X_BUTTON_L, pen_action_size_increase_ptr},
    {GP2X_BUTTON_R, pen_action_size_decrease_ptr},
    {GP2X_BUTTON_Y, emitter_selected_action_enabled_toggle_ptr},
    {GP2X_BUTTON_VOLUME_UP, emitter_selected_action_flow_increase_ptr},
    {GP2X_BUTTON_VOLUME_DOWN, emitter_selected_action_flow_decrease_ptr},
    {GP2X_BUTTON_STICK_PRESS, pause_action_toggle_ptr},
};
constexpr int CONTROLS_BUTTONS = (int)(sizeof controls_buttons / sizeof controls_buttons[0]);
static constexpr int controls_buttons_repeat = gp2x_binding_repeat_find(
    CONTROLS_BUTTONS, [](int i) { return (int)controls_buttons[i].index; });
static_assert(gp2x_binding_unique<controls_buttons_repeat>(), "a button twice in controls_buttons");
static_assert(
    [] {
      for (const eventhandler_map_entry_t &entry : controls_buttons)
        if (gp2x_button_is_direction(entry.index))
          return false;
      return true;
    }(),
    "controls_buttons binds a stick direction, which the stick binds");

/* Escape: the help when it shows, else a drag, a paste or a selection. */
static void controls_escape(void) {
  if (toolbar_help_page)
    toolbar_help_close();
  else
    tools_cancel();
}
action_plain_t controls_action_escape;

/* Keys of the desktop alone, with no console button behind them (F11, full
   screen, is the desktop host's own). */
static constexpr eventhandler_map_entry_t controls_keys[] = {
    {SDLK_n, pause_action_step_ptr},
    {KEY_F1, toolbar_action_help_toggle_ptr},
    {SDLK_SLASH, toolbar_action_help_toggle_ptr}, /* ? is its shifted key */
    {SDLK_QUESTION, toolbar_action_help_toggle_ptr},
    {SDLK_ESCAPE, controls_action_escape_ptr},
    /* the tools: the next, or one by its letter; r again gives the filled
       rectangle */
    {SDLK_t, tools_action_next_ptr},
    {SDLK_b, tools_action_choose_ptr(TOOLS_PEN)},
    {SDLK_l, tools_action_choose_ptr(TOOLS_LINE)},
    {SDLK_r, tools_action_rectangle_ptr},
    {SDLK_f, tools_action_choose_ptr(TOOLS_FILL)},
    {SDLK_m, tools_action_choose_ptr(TOOLS_SELECT)},
    {SDLK_h, tools_action_holes_ptr},
    {SDLK_z, tools_action_magnifier_ptr},
    /* Shift and Ctrl held make a drag a line or a rectangle */
    {KEY_LSHIFT, tools_action_modifier_ptr},
    {KEY_RSHIFT, tools_action_modifier_ptr},
    {KEY_LCTRL, tools_action_modifier_ptr},
    {KEY_RCTRL, tools_action_modifier_ptr},
    {SDLK_1, pen_action_paint_element_choose_ptr(1)},
    {SDLK_2, pen_action_paint_element_choose_ptr(2)},
    {SDLK_3, pen_action_paint_element_choose_ptr(3)},
    {SDLK_4, pen_action_paint_element_choose_ptr(4)},
    {SDLK_5, pen_action_paint_element_choose_ptr(5)},
    {SDLK_6, pen_action_paint_element_choose_ptr(6)},
    {SDLK_7, pen_action_paint_element_choose_ptr(7)},
    {SDLK_8, pen_action_paint_element_choose_ptr(8)},
    {SDLK_9, pen_action_paint_element_choose_ptr(9)},
    {SDLK_0, pen_action_paint_element_choose_ptr(0)},
};
constexpr int CONTROLS_KEYS = (int)(sizeof controls_keys / sizeof controls_keys[0]);
static constexpr int controls_keys_repeat =
    gp2x_binding_repeat_find(CONTROLS_KEYS, [](int i) { return (int)controls_keys[i].index; });
static_assert(gp2x_binding_unique<controls_keys_repeat>(), "a key twice in controls_keys");
static_assert(
    [] {
      for (const eventhandler_map_entry_t &entry : controls_keys)
        if (gp2x_keyboard_key_used(entry.index))
          return false;
      return true;
    }(),
    "controls_keys takes a key that stands in for a console button");

/* With Ctrl held; never the plain key's button as well. */
static constexpr eventhandler_map_entry_t controls_control_keys[] = {
    {SDLK_s, keep_action_save_ptr},
    {SDLK_o, keep_action_open_ptr},
    {SDLK_z, history_action_undo_key_ptr},
    {SDLK_y, history_action_redo_ptr},
    {SDLK_c, tools_action_copy_ptr},
    {SDLK_x, tools_action_cut_ptr},
    {SDLK_v, tools_action_paste_ptr},
    {SDLK_e, keep_action_stamp_save_ptr},
    {SDLK_i, keep_action_stamp_open_ptr},
    /* a Ctrl's own press comes with Ctrl held, and Shift's with Ctrl */
    {KEY_LSHIFT, tools_action_modifier_ptr},
    {KEY_RSHIFT, tools_action_modifier_ptr},
    {KEY_LCTRL, tools_action_modifier_ptr},
    {KEY_RCTRL, tools_action_modifier_ptr},
};
constexpr int CONTROLS_CONTROL_KEYS =
    (int)(sizeof controls_control_keys / sizeof controls_control_keys[0]);
static constexpr int controls_control_keys_repeat = gp2x_binding_repeat_find(
    CONTROLS_CONTROL_KEYS, [](int i) { return (int)controls_control_keys[i].index; });
static_assert(gp2x_binding_unique<controls_control_keys_repeat>(),
              "a key twice in controls_control_keys");

/* What the toolbar's command controls run: what their keys run. */
static constexpr struct {
  toolbar_kind_t kind;
  action_t *action_ptr;
} controls_commands[] = {
    {TOOLBAR_PAUSE, pause_action_toggle_ptr},
    {TOOLBAR_STEP, pause_action_step_ptr},
    {TOOLBAR_CLEAR, history_action_clear_ptr}, /* kept for undo */
    {TOOLBAR_SAVE, keep_action_save_ptr},
    {TOOLBAR_OPEN, keep_action_open_ptr},
    {TOOLBAR_UNDO, history_action_undo_ptr}, /* says so when there is none */
    {TOOLBAR_REDO, history_action_redo_ptr},
    {TOOLBAR_STAMP_SAVE, keep_action_stamp_save_ptr},
    {TOOLBAR_STAMP_OPEN, keep_action_stamp_open_ptr},
};

/* ---- the console's combinations ---- */

controls_chord_action_t controls_chord_actions[CONTROLS_CHORD_BUTTONS];
uint8_t controls_chord_held_bits = 0;

void controls_chord_action_function(action_t *action_ptr, SDL_Event *event_ptr) {
  controls_chord_action_t *chord = (controls_chord_action_t *)action_ptr;
  const event_trigger_state_t state = event_trigger_state(event_ptr);
  if (state == EVENT_TRIGGER_STATE_PRESSED) {
    controls_chord_held_bits |= chord->hold_bit;
    chord->routed_flag = chord->chorded && controls_chord_held_bits == CONTROLS_CHORD_BOTH ? 1 : 0;
  } else if (state == EVENT_TRIGGER_STATE_RELEASED) {
    controls_chord_held_bits &= (uint8_t)~chord->hold_bit;
  } else {
    action_invoke(chord->plain, event_ptr);
    return;
  }
  action_invoke(chord->routed_flag ? chord->chorded : chord->plain, event_ptr);
}

/* The buttons of the combinations: A and X hold, the others do something
   else while both are held. */
static constexpr struct {
  gp2x_button_t button;
  action_t *chorded;
  uint8_t hold_bit;
} controls_chords[CONTROLS_CHORD_BUTTONS] = {
    {GP2X_BUTTON_A, nullptr, CONTROLS_CHORD_A},
    {GP2X_BUTTON_X, nullptr, CONTROLS_CHORD_X},
    {GP2X_BUTTON_L, history_action_undo_ptr, 0},
    {GP2X_BUTTON_R, history_action_redo_ptr, 0},
    {GP2X_BUTTON_Y, keep_action_save_ptr, 0},
    {GP2X_BUTTON_B, keep_action_open_ptr, 0},
    {GP2X_BUTTON_VOLUME_UP, tools_action_next_ptr, 0},
    {GP2X_BUTTON_VOLUME_DOWN, tools_action_magnifier_ptr, 0},
    {GP2X_BUTTON_STICK_PRESS, tools_action_copy_ptr, 0},
    {GP2X_BUTTON_SELECT, tools_action_paste_ptr, 0},
};

/* Wraps what the six buttons are bound to now in their chord actions and
   binds those instead. */
static void controls_chords_map(void) {
  controls_chord_held_bits = 0;
  for (int i = 0; i < CONTROLS_CHORD_BUTTONS; i++) {
    controls_chord_action_t *chord = &controls_chord_actions[i];
    action_init(&chord->action, controls_chord_action_function);
    chord->plain = map_joybutton[controls_chords[i].button];
    chord->chorded = controls_chords[i].chorded;
    chord->hold_bit = controls_chords[i].hold_bit;
    chord->routed_flag = 0;
    eventhandler_joybutton_map(controls_chords[i].button, &chord->action);
  }
}

void controls_map(bool quit_bound) {
  action_plain_init(&controls_action_escape, controls_escape, EVENT_TRIGGER_STATE_PRESSED);
  eventhandler_joybutton_map_load(controls_buttons, CONTROLS_BUTTONS);
  if (!quit_bound)
    eventhandler_joybutton_map(GP2X_BUTTON_START, nullptr);
  controls_chords_map(); /* undo, redo, save and open: A and X held with L, R, Y, B */
  stick_init_default();
  gp2x_keyboard_init_default();
  eventhandler_key_map_load(controls_keys, CONTROLS_KEYS);
  eventhandler_key_control_map_load(controls_control_keys, CONTROLS_CONTROL_KEYS);
  for (const auto &command : controls_commands)
    toolbar_command_map(command.kind, command.action_ptr);
}
