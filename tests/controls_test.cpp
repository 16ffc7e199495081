/* The default bindings as start-up leaves them, and one frame of the loop. */
#include <cstring>
#include <functional>
#include <string>

#include "display.h"
#include "gp2xbuttons.h"
#include "gp2xkeyboard.h"
#include "gp2xstick.h"
#include "history.h"
#include "keep.h"
#include "input_support.h"
#include "toolbar.h"

using namespace input_test;

namespace {

// Adds nothing to BoundFixture but a suite name. Tests that run several rounds call SetUp() again
// themselves to get back to the start-up state, so SetUp() has to stay repeatable within one test.
class Controls : public BoundFixture {};

// Holds by value what a control could change: pen, emitters, stick, the two flags and the box. A
// later snapshot can then be compared with an earlier one after the globals have moved on. A new
// piece of state that controls can touch needs a field here, a line in snapshot() and one in
// expect_same_state(), or the tests that expect no change will not notice it.
struct state_snapshot_t {
  int x, y, radius;
  const sandbox_element_t *paint_element;
  uint8_t draw_flag;
  float flows[4];
  uint8_t enabled[4];
  uint32_t stick;
  uint8_t done, paused;
  // A hash stands in for the cells, so a mismatch tells that the box changed but not where.
  uint64_t grid;
};

state_snapshot_t snapshot(void) {
  state_snapshot_t s;
  memset(&s, 0, sizeof s);
  s.x = pen.x;
  s.y = pen.y;
  s.radius = pen.radius;
  s.paint_element = pen.paint_element;
  s.draw_flag = pen.draw_flag;
  // This order gives the emitter numbers in the failure messages: 0 sand, 1 water, 2 oil, 3 salt.
  const emitter_t *all[] = {&emitter_sand, &emitter_water, &emitter_oil, &emitter_salt};
  for (int i = 0; i < 4; i++) {
    s.flows[i] = all[i]->flow;
    s.enabled[i] = all[i]->enabled_flag;
  }
  s.stick = stick_direction;
  s.done = done_flag;
  s.paused = pause_flag;
  s.grid = scene_grid_hash();
  return s;
}

// Compares field by field, so a failure names what changed and struct padding plays no part. The
// flows are compared exactly, without a tolerance, because a flow that nothing touched must still
// have the same bits. EXPECT rather than ASSERT lets one run report all the differences.
void expect_same_state(const state_snapshot_t &a, const state_snapshot_t &b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.radius, b.radius);
  EXPECT_EQ(a.paint_element, b.paint_element);
  EXPECT_EQ(a.draw_flag, b.draw_flag);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(a.flows[i], b.flows[i]) << "emitter " << i;
    EXPECT_EQ(a.enabled[i], b.enabled[i]) << "emitter " << i;
  }
  EXPECT_EQ(a.stick, b.stick);
  EXPECT_EQ(a.done, b.done);
  EXPECT_EQ(a.paused, b.paused);
  EXPECT_EQ(a.grid, b.grid);
}

} // namespace

// Checks the three maps in both directions: what is listed must be bound to the given action, and
// what is not listed must be empty. A new default binding therefore fails here until its row is
// added.
TEST_F(Controls, ExactlyTheDefaultEntriesAreBound) {
  const struct {
    gp2x_button_t button;
    action_t *action;
  } buttons[] = {
      {GP2X_BUTTON_UP, stick_action_motion_ptr},
      {GP2X_BUTTON_UP_LEFT, stick_action_motion_ptr},
      {GP2X_BUTTON_LEFT, stick_action_motion_ptr},
      {GP2X_BUTTON_DOWN_LEFT, stick_action_motion_ptr},
      {GP2X_BUTTON_DOWN, stick_action_motion_ptr},
      {GP2X_BUTTON_DOWN_RIGHT, stick_action_motion_ptr},
      {GP2X_BUTTON_RIGHT, stick_action_motion_ptr},
      {GP2X_BUTTON_UP_RIGHT, stick_action_motion_ptr},
      {GP2X_BUTTON_START, &action_quit},
      {GP2X_BUTTON_SELECT, history_action_clear_ptr},
      {GP2X_BUTTON_L, pen_action_size_increase_ptr},
      {GP2X_BUTTON_R, pen_action_size_decrease_ptr},
      {GP2X_BUTTON_A, pen_action_paint_element_cycle_backward_ptr},
      {GP2X_BUTTON_B, tools_action_draw_ptr},
      {GP2X_BUTTON_X, pen_action_paint_element_cycle_forward_ptr},
      {GP2X_BUTTON_Y, emitter_selected_action_enabled_toggle_ptr},
      {GP2X_BUTTON_VOLUME_UP, emitter_selected_action_flow_increase_ptr},
      {GP2X_BUTTON_VOLUME_DOWN, emitter_selected_action_flow_decrease_ptr},
      {GP2X_BUTTON_STICK_PRESS, pause_action_toggle_ptr},
  };
  // Starts as all null, so a button without a row above is expected to be unbound.
  action_t *expected[EVENTHANDLER_JOYBUTTONS] = {};
  for (const auto &b : buttons)
    expected[b.button] = b.action;
  /* L, R, A, B, X, Y, the volume, Select and the stick's press reach theirs
     through the console's combinations */
  const auto chorded = [](int button) {
    return button == GP2X_BUTTON_L || button == GP2X_BUTTON_R || button == GP2X_BUTTON_A ||
           button == GP2X_BUTTON_B || button == GP2X_BUTTON_X || button == GP2X_BUTTON_Y ||
           button == GP2X_BUTTON_VOLUME_UP || button == GP2X_BUTTON_VOLUME_DOWN ||
           button == GP2X_BUTTON_SELECT || button == GP2X_BUTTON_STICK_PRESS;
  };
  for (int button = 0; button < EVENTHANDLER_JOYBUTTONS; button++) {
    action_t *bound = map_joybutton[button];
    // The function pointer tells a chord from a plain action. Only when it matches may the action
    // be cast to controls_chord_action_t to reach its plain action, the one that the table lists.
    // The null test comes first because unbound slots hold no action to look into.
    const bool chord = bound && bound->function == controls_chord_action_function;
    EXPECT_EQ(chord, chorded(button)) << "button " << button;
    if (chord)
      bound = ((controls_chord_action_t *)bound)->plain;
    // By now a chord has been replaced by its plain action, so one table serves both kinds of
    // button. Null against null passes for the unbound ones.
    EXPECT_EQ(bound, expected[button]) << "button " << button;
  }

  /* the console's stand-ins, the laptop's, the arrows, and the desktop's own
     keys: step, help, the elements by number (full screen is the host's) */
  const struct {
    // The index into map_key. The keys that stand in for a console button are bound to that
    // button's map_action entry and not to the button's own action, so the expected pointers
    // differ from those in the button table even where the effect is the same.
    int key;
    action_t *action;
  } keys[] = {
      {264, &map_action[GP2X_BUTTON_UP].action},
      {263, &map_action[GP2X_BUTTON_UP_LEFT].action},
      {260, &map_action[GP2X_BUTTON_LEFT].action},
      {257, &map_action[GP2X_BUTTON_DOWN_LEFT].action},
      {258, &map_action[GP2X_BUTTON_DOWN].action},
      {259, &map_action[GP2X_BUTTON_DOWN_RIGHT].action},
      {262, &map_action[GP2X_BUTTON_RIGHT].action},
      {265, &map_action[GP2X_BUTTON_UP_RIGHT].action},
      {13, &map_action[GP2X_BUTTON_START].action},
      {32, &map_action[GP2X_BUTTON_SELECT].action},
      {101, &map_action[GP2X_BUTTON_L].action},
      {113, &map_action[GP2X_BUTTON_R].action},
      {97, &map_action[GP2X_BUTTON_A].action},
      {100, &map_action[GP2X_BUTTON_B].action},
      {119, &map_action[GP2X_BUTTON_X].action},
      {115, &map_action[GP2X_BUTTON_Y].action},
      {270, &map_action[GP2X_BUTTON_VOLUME_UP].action},
      {269, &map_action[GP2X_BUTTON_VOLUME_DOWN].action},
      {261, &map_action[GP2X_BUTTON_STICK_PRESS].action},
      {SDLK_KP_ENTER, &map_action[GP2X_BUTTON_START].action},
      {SDLK_EQUALS, &map_action[GP2X_BUTTON_VOLUME_UP].action},
      {SDLK_PLUS, &map_action[GP2X_BUTTON_VOLUME_UP].action},
      {SDLK_MINUS, &map_action[GP2X_BUTTON_VOLUME_DOWN].action},
      {SDLK_p, &map_action[GP2X_BUTTON_STICK_PRESS].action},
      {SDLK_UP, &gp2x_keyboard_arrows_action},
      {SDLK_DOWN, &gp2x_keyboard_arrows_action},
      {SDLK_LEFT, &gp2x_keyboard_arrows_action},
      {SDLK_RIGHT, &gp2x_keyboard_arrows_action},
      {SDLK_n, pause_action_step_ptr},
      {SDLK_F1, toolbar_action_help_toggle_ptr},
      {SDLK_SLASH, toolbar_action_help_toggle_ptr},
      {SDLK_QUESTION, toolbar_action_help_toggle_ptr},
      {SDLK_ESCAPE, controls_action_escape_ptr},
      {SDLK_t, tools_action_next_ptr},
      {SDLK_b, tools_action_choose_ptr(TOOLS_PEN)},
      {SDLK_l, tools_action_choose_ptr(TOOLS_LINE)},
      {SDLK_r, tools_action_rectangle_ptr},
      {SDLK_f, tools_action_choose_ptr(TOOLS_FILL)},
      {SDLK_m, tools_action_choose_ptr(TOOLS_SELECT)},
      {SDLK_h, tools_action_holes_ptr},
      {SDLK_z, tools_action_magnifier_ptr},
      {KEY_LSHIFT, tools_action_modifier_ptr},
      {KEY_RSHIFT, tools_action_modifier_ptr},
      {KEY_LCTRL, tools_action_modifier_ptr},
      {KEY_RCTRL, tools_action_modifier_ptr},
      {SDLK_0, &pen_action_paint_element_choose[0].action},
      {SDLK_1, &pen_action_paint_element_choose[1].action},
      {SDLK_2, &pen_action_paint_element_choose[2].action},
      {SDLK_3, &pen_action_paint_element_choose[3].action},
      {SDLK_4, &pen_action_paint_element_choose[4].action},
      {SDLK_5, &pen_action_paint_element_choose[5].action},
      {SDLK_6, &pen_action_paint_element_choose[6].action},
      {SDLK_7, &pen_action_paint_element_choose[7].action},
      {SDLK_8, &pen_action_paint_element_choose[8].action},
      {SDLK_9, &pen_action_paint_element_choose[9].action},
  };
  // The count and the loop after it work together. If as many keys are bound as the table has
  // rows, and the key of each row is bound as listed, no other key can be bound. This needs the
  // keys in the table to be distinct: a repeated row would raise the expected count without
  // another bound key to match it.
  int bound = 0;
  for (int key = 0; key < EVENTHANDLER_KEYS; key++)
    bound += map_key[key] != nullptr;
  EXPECT_EQ(bound, (int)(sizeof keys / sizeof keys[0]));
  for (const auto &k : keys)
    EXPECT_EQ(map_key[k.key], k.action) << "key " << k.key;
  // The tables compare with &action_quit itself; this ties the exported pointer to the same
  // object.
  EXPECT_EQ(action_quit_ptr, &action_quit);

  /* with Ctrl held: these and nothing else */
  const struct {
    // The index into map_key_control, a map separate from map_key: z is the magnifier there and
    // undo here. The Shift and Ctrl keys have rows in both, so the modifier action is still
    // reached while Ctrl is down.
    int key;
    action_t *action;
  } control_keys[] = {
      {SDLK_s, keep_action_save_ptr},          {SDLK_o, keep_action_open_ptr},
      {SDLK_z, history_action_undo_key_ptr},   {SDLK_y, history_action_redo_ptr},
      {SDLK_c, tools_action_copy_ptr},         {SDLK_x, tools_action_cut_ptr},
      {SDLK_v, tools_action_paste_ptr},        {SDLK_e, keep_action_stamp_save_ptr},
      {SDLK_i, keep_action_stamp_open_ptr},    {KEY_LSHIFT, tools_action_modifier_ptr},
      {KEY_RSHIFT, tools_action_modifier_ptr}, {KEY_LCTRL, tools_action_modifier_ptr},
      {KEY_RCTRL, tools_action_modifier_ptr},
  };
  // The counter is used a second time and must start from zero, or the keys of the first map would
  // be counted in.
  bound = 0;
  for (int key = 0; key < EVENTHANDLER_KEYS; key++)
    bound += map_key_control[key] != nullptr;
  EXPECT_EQ(bound, (int)(sizeof control_keys / sizeof control_keys[0]));
  for (const auto &k : control_keys)
    EXPECT_EQ(map_key_control[k.key], k.action) << "key " << k.key;
}

/* Each control takes effect within the dispatch call of its press, whether
   it comes from the console button or from its key, and its release does
   only what that action does on a release. */
TEST_F(Controls, EachControlActsWithinTheDispatchOfItsPress) {
  // A row names a button and a key that must do the same. arrange runs after the reset and before
  // the press. Where after_release repeats after_press, the release must change nothing; the stick
  // directions and drawing are the holds that end with it.
  const struct {
    const char *what;
    int button, key;
    std::function<void(void)> arrange;
    std::function<void(void)> after_press;
    std::function<void(void)> after_release;
  } cases[] = {
      {"stick up", GP2X_BUTTON_UP, SDLK_KP8, [] {},
       [] { EXPECT_EQ(stick_direction, STICK_DIRECTION_UP); },
       [] { EXPECT_EQ(stick_direction, 0u); }},
      {"stick up-left", GP2X_BUTTON_UP_LEFT, SDLK_KP7, [] {},
       [] { EXPECT_EQ(stick_direction, STICK_DIRECTION_UP_LEFT); },
       [] { EXPECT_EQ(stick_direction, 0u); }},
      {"stick left", GP2X_BUTTON_LEFT, SDLK_KP4, [] {},
       [] { EXPECT_EQ(stick_direction, STICK_DIRECTION_LEFT); },
       [] { EXPECT_EQ(stick_direction, 0u); }},
      {"stick down-left", GP2X_BUTTON_DOWN_LEFT, SDLK_KP1, [] {},
       [] { EXPECT_EQ(stick_direction, STICK_DIRECTION_DOWN_LEFT); },
       [] { EXPECT_EQ(stick_direction, 0u); }},
      {"stick down", GP2X_BUTTON_DOWN, SDLK_KP2, [] {},
       [] { EXPECT_EQ(stick_direction, STICK_DIRECTION_DOWN); },
       [] { EXPECT_EQ(stick_direction, 0u); }},
      {"stick down-right", GP2X_BUTTON_DOWN_RIGHT, SDLK_KP3, [] {},
       [] { EXPECT_EQ(stick_direction, STICK_DIRECTION_DOWN_RIGHT); },
       [] { EXPECT_EQ(stick_direction, 0u); }},
      {"stick right", GP2X_BUTTON_RIGHT, SDLK_KP6, [] {},
       [] { EXPECT_EQ(stick_direction, STICK_DIRECTION_RIGHT); },
       [] { EXPECT_EQ(stick_direction, 0u); }},
      {"stick up-right", GP2X_BUTTON_UP_RIGHT, SDLK_KP9, [] {},
       [] { EXPECT_EQ(stick_direction, STICK_DIRECTION_UP_RIGHT); },
       [] { EXPECT_EQ(stick_direction, 0u); }},
      {"start quits on the press", GP2X_BUTTON_START, SDLK_RETURN, [] {},
       [] { EXPECT_EQ(done_flag, 1); }, [] { EXPECT_EQ(done_flag, 1); }},
      {"select clears the box", GP2X_BUTTON_SELECT, SDLK_SPACE,
       [] { draw_particles(100, 100, 5, element_sand_ptr); },
       [] { EXPECT_TRUE(painted_cells().empty()); }, [] { EXPECT_TRUE(painted_cells().empty()); }},
      {"shoulder doubles the radius", GP2X_BUTTON_L, SDLK_e, [] {},
       [] { EXPECT_EQ(pen.radius, 4); }, [] { EXPECT_EQ(pen.radius, 4); }},
      {"shoulder halves the radius", GP2X_BUTTON_R, SDLK_q, [] {}, [] { EXPECT_EQ(pen.radius, 1); },
       [] { EXPECT_EQ(pen.radius, 1); }},
      {"face button: previous element", GP2X_BUTTON_A, SDLK_a, [] {},
       [] { EXPECT_EQ(pen.paint_element, element_nothing_ptr); },
       [] { EXPECT_EQ(pen.paint_element, element_nothing_ptr); }},
      {"face button: draw while held", GP2X_BUTTON_B, SDLK_d, [] {},
       [] { EXPECT_EQ(pen.draw_flag, 1); }, [] { EXPECT_EQ(pen.draw_flag, 0); }},
      {"face button: next element", GP2X_BUTTON_X, SDLK_w, [] {},
       [] { EXPECT_EQ(pen.paint_element, element_sand_ptr); },
       [] { EXPECT_EQ(pen.paint_element, element_sand_ptr); }},
      {"face button: toggle the selected emitter", GP2X_BUTTON_Y, SDLK_s,
       [] { pen.paint_element = element_oil_ptr; },
       [] {
         // The selected emitter follows the element in the pen, here oil. That sand stays on shows
         // that the toggle did not reach the other emitters.
         EXPECT_EQ(emitter_oil.enabled_flag, 0);
         EXPECT_EQ(emitter_sand.enabled_flag, 1);
       },
       [] { EXPECT_EQ(emitter_oil.enabled_flag, 0); }},
      {"volume up raises the selected flow", GP2X_BUTTON_VOLUME_UP, SDLK_KP_PLUS,
       [] { pen.paint_element = element_water_ptr; },
       [] {
         // Written as the sum the step computes, because the comparison is exact: in single
         // precision 0.3f + 0.05f rounds to about 0.35000002, while the literal 0.35f is about
         // 0.34999999 and would not match.
         EXPECT_EQ(emitter_water.flow, 0.3f + 0.05f);
         EXPECT_EQ(emitter_salt.flow, 0.3f);
       },
       [] { EXPECT_EQ(emitter_water.flow, 0.3f + 0.05f); }},
      {"volume down lowers the selected flow", GP2X_BUTTON_VOLUME_DOWN, SDLK_KP_MINUS,
       [] { pen.paint_element = element_salt_ptr; },
       [] {
         // The step down is an addition of -0.05f, which here rounds to exactly 0.25f. Water
         // keeping its 0.3f shows that the pen's element, now salt, chose the emitter.
         EXPECT_EQ(emitter_salt.flow, 0.3f + -0.05f);
         EXPECT_EQ(emitter_water.flow, 0.3f);
       },
       [] { EXPECT_EQ(emitter_salt.flow, 0.3f + -0.05f); }},
      {"stick press pauses on the press", GP2X_BUTTON_STICK_PRESS, SDLK_KP5, [] {},
       [] { EXPECT_EQ(pause_flag, 1); }, [] { EXPECT_EQ(pause_flag, 1); }},
      {"stick press resumes on the press", GP2X_BUTTON_STICK_PRESS, SDLK_p, [] { pause_flag = 1; },
       [] { EXPECT_EQ(pause_flag, 0); }, [] { EXPECT_EQ(pause_flag, 0); }},
      {"keypad Enter is Start's too", GP2X_BUTTON_START, SDLK_KP_ENTER, [] {},
       [] { EXPECT_EQ(done_flag, 1); }, [] { EXPECT_EQ(done_flag, 1); }},
  };
  for (const auto &c : cases) {
    for (bool via_key : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.what << (via_key ? ", by key" : ", by button"));
      // GoogleTest has run SetUp() once before the body; without this call a round would inherit
      // the quit flag, pause or radius of the round before. It must come before arrange(), whose
      // changes it would otherwise undo.
      SetUp(); /* start-up state for every case */
      c.arrange();
      if (via_key)
        push_key(c.key, true);
      else
        push_joybutton(c.button, true);
      // The press is dispatched before its release is queued. With both in one dispatch a hold
      // would already be over when after_press looks: stick_direction would be 0 again and
      // draw_flag cleared.
      dispatch();
      c.after_press();
      if (via_key)
        push_key(c.key, false);
      else
        push_joybutton(c.button, false);
      dispatch();
      c.after_release();
      // Catches an action that queues an event instead of acting at once, which would take effect
      // in a later dispatch.
      EXPECT_TRUE(pushed_take().empty()) << "nothing left waiting";
    }
  }
}

/* The stick press pauses and nothing else: the pen, the emitters and the
   box stay as they were, by button or by key. */
TEST_F(Controls, StickPressOnlyPauses) {
  for (bool via_key : {false, true}) {
    SCOPED_TRACE(via_key ? "by key" : "by button");
    SetUp();
    // The pen is moved and some water painted so that the snapshot differs from the start-up
    // state: a control that reset the pen or cleared the box would show.
    pen_warp(100, 100);
    draw_particles(50, 50, 3, element_water_ptr);
    state_snapshot_t expected = snapshot();
    // The one difference allowed. The rest of the snapshot must come out as it went in.
    expected.paused = 1;
    if (via_key) {
      // Press and release arrive in the same dispatch, as in a quick tap. The pause must survive
      // it, so the release may not toggle it back.
      push_key(SDLK_KP5, true);
      push_key(SDLK_KP5, false);
    } else {
      push_joybutton(GP2X_BUTTON_STICK_PRESS, true);
      push_joybutton(GP2X_BUTTON_STICK_PRESS, false);
    }
    dispatch();
    // These two turn a leftover stick direction or draw flag into a moved pen or painted cells, so
    // an effect that would show up later in the frame is caught as well.
    stick_pen_move();
    pen_draw();
    expect_same_state(expected, snapshot());
  }
}

TEST_F(Controls, UnboundKeysAndButtonsDoNothing) {
  pen_warp(100, 100);
  draw_particles(50, 50, 3, element_water_ptr);
  const state_snapshot_t before = snapshot();
  // The z, F1 and Escape keys do have entries in map_key, and x has one in map_key_control. What
  // is checked is that tapping these keys leaves everything in the snapshot as it was, not that no
  // action runs.
  for (int key : {SDLK_x, SDLK_z, SDLK_F1, SDLK_KP0, SDLK_KP_PERIOD, SDLK_ESCAPE, SDLK_TAB}) {
    push_key(key, true);
    push_key(key, false);
  }
  // A joystick event in SDL carries its button in eight bits, so 255 is the highest number that
  // can arrive.
  for (int button : {19, 20, 100, 255}) {
    push_joybutton(button, true);
    push_joybutton(button, false);
  }
  dispatch();
  stick_pen_move();
  pen_draw();
  expect_same_state(before, snapshot());
}

TEST_F(Controls, EmitterControlsDoNothingForElementsWithoutAnEmitter) {
  for (int element : {0, 1, 6, 7, 8, 9}) {
    SCOPED_TRACE(::testing::Message() << "pen paints element " << element);
    pen.paint_element = &elements[element];
    // Taken after the element is chosen, since paint_element is itself one of the compared fields,
    // and taken anew for each element.
    const state_snapshot_t before = snapshot();
    for (int button : {GP2X_BUTTON_Y, GP2X_BUTTON_VOLUME_UP, GP2X_BUTTON_VOLUME_DOWN}) {
      push_joybutton(button, true);
      push_joybutton(button, false);
    }
    for (int key : {SDLK_s, SDLK_KP_PLUS, SDLK_KP_MINUS}) {
      push_key(key, true);
      push_key(key, false);
    }
    dispatch();
    expect_same_state(before, snapshot());
  }
}

TEST_F(Controls, WindowCloseQuits) {
  // Closing the window arrives as an event of its own, with no key or button behind it, and has to
  // set the same done_flag as Start.
  push_type(SDL_QUIT);
  dispatch();
  EXPECT_EQ(done_flag, 1);
}

TEST_F(Controls, HoldingDrawAndMovingTheStickPaintsAlongThePath) {
  for (bool via_key : {false, true}) {
    SCOPED_TRACE(via_key ? "by keys" : "by buttons");
    SetUp();
    // Radius 0 makes the disc a single cell, so the painted cells are exactly the path of the pen.
    pen.radius = 0;
    pen_warp(100, 100);
    if (via_key) {
      push_key(SDLK_d, true);
      push_key(SDLK_KP6, true);
    } else {
      push_joybutton(GP2X_BUTTON_B, true);
      push_joybutton(GP2X_BUTTON_RIGHT, true);
    }
    // The presses come in with the first dispatch and are never released, so the second pass finds
    // an empty queue and must still move and draw from the held state. The emitters and the update
    // are not run, which leaves the pen's cells as the only ones painted.
    for (int frame = 0; frame < 2; frame++) {
      dispatch();
      stick_pen_move();
      pen_draw();
    }
    // Three cells a frame: 100 to 103, then 103 to 106. The stick moves before the pen draws and
    // its line leaves out the end it starts from, so cell 100 stays empty while 101 to 106 are
    // painted without a gap.
    EXPECT_EQ(pen.x, 106);
    EXPECT_EQ(painted_cells(),
              (std::vector<std::pair<int, int>>{
                  {101, 100}, {102, 100}, {103, 100}, {104, 100}, {105, 100}, {106, 100}}));
  }
}

/* Start ends the loop on its press: the frame it arrives in is the last. */
TEST_F(Controls, StartEndsTheLoopAfterTheFrameOfItsPress) {
  push_joybutton(GP2X_BUTTON_START, true);
  int frames = 0;
  // The limit of 10 frames makes a quit that does not work fail the test below instead of hanging
  // it.
  while (!done_flag && frames < 10)
    play_frame(++frames);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(done_flag, 1);
}

/* ---- one frame of the real loop ---- */

namespace {

/* Watches the grid at each of a frame's first random draws: the emitters
   draw first, one number per column, sand, water, oil, salt in turn. */
struct frame_watch {
  // Static because the producer is a plain function with no argument to carry its data. The four
  // emitters draw for four columns each, 16 draws in all; slot k holds the grid just before draw
  // k, so slot 16, the seventeenth, shows it after the last emitter is done.
  static int calls;
  static particle_t old_cell[17]; /* (61, 5) */
  static particle_t pen_cell[17]; /* (64, 5) */
  static int placed[17][4];       /* particles in each emitter's row-1 columns */

  /* the producer behind the random seam: one draw per call */
  static void produce(void) {
    // The grid is recorded before a number is handed out, so slot k shows the effect of the k
    // draws before it. Slot 0 is the box after dispatch, stick and pen, with nothing from the
    // emitters yet.
    if (calls < 17) {
      old_cell[calls] = sandbox_particle_get(61, 5);
      pen_cell[calls] = sandbox_particle_get(64, 5);
      const int centres[4] = {64, 128, 192, 256};
      for (int e = 0; e < 4; e++) {
        placed[calls][e] = 0;
        // Half open, four columns to an emitter: for the centre at 64 these are 62, 63, 64 and 65.
        for (int c = centres[e] - 2; c < centres[e] + 2; c++)
          placed[calls][e] += sandbox_particle_get(c, 1) != 0;
      }
      calls++;
      // With real random numbers a flow of 0.3 would fill some columns and not others, and the
      // expected counts could not be fixed.
      prob_stream_single(0); /* every emitter column places */
      return;
    }
    // Past the recorded slots the rest of the frame gets ordinary random numbers. The count goes
    // on so that the caller can tell whether enough draws took place.
    calls++;
    prob_stream_single(prob_rand_source());
  }
};
// Static data members that are not inline need these definitions outside the struct, or the
// program does not link.
int frame_watch::calls;
particle_t frame_watch::old_cell[17];
particle_t frame_watch::pen_cell[17];
int frame_watch::placed[17][4];

class MainFrame : public BoundFixture {
protected:
  // Runs one whole frame with the watcher as the source of random numbers. Input has to be queued
  // beforehand, since the frame does its own dispatch.
  void run_watched_frame(void) {
    frame_watch::calls = 0;
    prob_producer_set(frame_watch::produce);
    play_frame(1);
    // Taken out before the assertion, because a failed ASSERT returns at once and would leave the
    // watcher in place for the tests after this one.
    prob_producer_set(nullptr);
    // More than 16 draws means that all 17 slots were written in this frame. The arrays are not
    // cleared between frames, so with fewer draws the tests could read what an earlier frame left.
    // A failure here leaves this function but not the test that called it.
    ASSERT_GT(frame_watch::calls, 16);
  }
};

} // namespace

TEST_F(MainFrame, PenDiscIsPaintedBeforeTheEmittersDraw) {
  pen.radius = 0;
  // Row 5 lies below row 1, where the emitters place, so a wall found at this cell before the
  // first draw can only have come from the pen.
  pen_warp(64, 5);
  push_joybutton(GP2X_BUTTON_B, true); /* draw, dispatched by the frame itself */
  run_watched_frame();
  EXPECT_EQ(frame_watch::pen_cell[0], particle_cons(element_wall_ptr));
}

/* The stick's line from (61, 5) to (64, 5) leaves out its first end; a disc
   painted there would mean the pen drew before the stick moved it. */
TEST_F(MainFrame, StickMovesThePenBeforeItsDisc) {
  pen.radius = 0;
  pen_warp(61, 5);
  push_joybutton(GP2X_BUTTON_B, true);
  push_joybutton(GP2X_BUTTON_RIGHT, true);
  run_watched_frame();
  // One frame with the stick held moves the pen three cells, from 61 to 64.
  EXPECT_EQ(pen.x, 64);
  EXPECT_EQ(frame_watch::pen_cell[0], particle_cons(element_wall_ptr));
  EXPECT_EQ(frame_watch::old_cell[0], 0u);
  // Looked at again after the frame, which rules out a disc painted at the old place after the
  // first draw.
  EXPECT_EQ(sandbox_particle_get(61, 5), 0u);
}

TEST_F(MainFrame, EmittersDrawInOrderBeforeTheUpdate) {
  run_watched_frame();
  // Row k is the state at draw 4 * k, when the first k emitters have filled their four columns: at
  // draw 8 sand and water have 4 each, oil and salt none. The earlier emitters' counts staying at
  // 4 also shows that no update has yet moved their particles out of row 1.
  const int expected[5][4] = {{0, 0, 0, 0}, {4, 0, 0, 0}, {4, 4, 0, 0}, {4, 4, 4, 0}, {4, 4, 4, 4}};
  for (int k = 0; k < 5; k++)
    for (int e = 0; e < 4; e++)
      EXPECT_EQ(frame_watch::placed[4 * k][e], expected[k][e])
          << "at draw " << 4 * k << ", emitter " << e;
  /* the update pass ran after the emitters: every sector is clean again */
  for (int s = 0; s < SANDBOX_SECTORS_COUNT; s++)
    ASSERT_EQ(sandbox_sectors[s].dirty_flag, 0) << "sector " << s;
}

/* The host shows the statistics when a frame's end says they are due: on
   frame 50 and every fiftieth, not on 49. */
TEST_F(MainFrame, StatisticsAreDueOnFrameFiftyNotFortyNine) {
  // Due on 50 and 100 but not on 49 or 51, so the answer depends on the frame number and does not
  // stay true once it has been.
  EXPECT_FALSE(game_frame_end(49, 0));
  EXPECT_TRUE(game_frame_end(50, 1000));
  EXPECT_FALSE(game_frame_end(51, 2000));
  EXPECT_TRUE(game_frame_end(100, 3000));
  // All four calls add to the counter, not just the two that report the statistics as due.
  EXPECT_EQ(fps_counter.samples_filled, 4);
}
