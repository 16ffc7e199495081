/*
** Input test support: events handed to the game as a host hands them, an
** action that records what it was invoked with, and a fixture that brings
** the modules up in start-up order on the headless host's picture.
*/
#ifndef TUMBLEGRIT_TESTS_INPUT_SUPPORT_H
#define TUMBLEGRIT_TESTS_INPUT_SUPPORT_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "controls.h"
#include "emitter.h"
#include "eventhandler.h"
#include "fpscounter.h"
#include "game.h"
#include "pause.h"
#include "pen.h"
#include "sandbox.h"
#include "support.h"

namespace input_test {

/* An action that remembers every event it was invoked with. */
struct recording_action_t {
  action_t action;
  int calls;
  SDL_Event events[32];
};

inline void recording_function(action_t *action_ptr, SDL_Event *event_ptr) {
  recording_action_t *r = (recording_action_t *)action_ptr;
  if (r->calls < 32)
    r->events[r->calls] = *event_ptr;
  r->calls++;
}

inline void recording_init(recording_action_t *r) {
  memset(r, 0, sizeof *r);
  action_init(&r->action, recording_function);
}

/* Hands the event to the game as a host does; a dropped event fails the
   test. */
inline void push(SDL_Event event) {
  ASSERT_TRUE(play_push(event)) << "the game took no more events";
}

inline void push_key(int sym, bool down) {
  push(play_key_event(sym, down));
}

inline void push_joybutton(int button, bool down, int which = 0) {
  push(play_joybutton_event(button, down, which));
}

inline void push_mouse_motion(int x, int y) {
  push(play_mouse_motion_event(x, y));
}

inline void push_mouse_button(int button, bool down) {
  push(play_mouse_button_event(button, down));
}

inline void push_type(int type) {
  push(play_event(type));
}

/* Forgets every event handed in without dispatching anything; returns how
   many there were. */
inline int drain_queue(void) {
  static int n;
  n = 0;
  eventhandler_outside_take([](SDL_Event *) { n++; });
  return n;
}

inline void dispatch(void) {
  eventhandler_process_events();
}

/* What handlers have pushed (eventhandler_event_push) and nothing else, in
   order: one dispatch routes them to a catcher bound, for that call, to
   every joystick button; the bindings are put back as they were. */
inline std::vector<SDL_Event> pushed_take(void) {
  static std::vector<SDL_Event> got;
  got.clear();
  static action_t catcher;
  action_init(&catcher, [](action_t *, SDL_Event *event_ptr) { got.push_back(*event_ptr); });
  static action_t *saved[EVENTHANDLER_JOYBUTTONS];
  memcpy(saved, map_joybutton, sizeof saved);
  for (action_t *&entry : map_joybutton)
    entry = &catcher;
  drain_queue(); /* only the pushes */
  eventhandler_process_events();
  memcpy(map_joybutton, saved, sizeof saved);
  return got;
}

/* An empty box, border included. */
inline void fresh_box(void) {
  sandbox_init();
}

/* Cells of the field that hold anything, as a sorted list of (x, y). */
inline std::vector<std::pair<int, int>> painted_cells(void) {
  std::vector<std::pair<int, int>> cells;
  for (int x = 0; x < SANDBOX_WIDTH; x++)
    for (int y = 0; y < SANDBOX_HEIGHT; y++)
      if (sandbox_particle_get(x, y) != 0)
        cells.push_back({x, y});
  return cells;
}

/* True when every cell of the border ring holds the word 0. */
inline bool border_clean(void) {
  for (int x = -1; x <= SANDBOX_WIDTH; x++)
    if (sandbox_particle_get(x, -1) != 0 || sandbox_particle_get(x, SANDBOX_HEIGHT) != 0)
      return false;
  for (int y = -1; y <= SANDBOX_HEIGHT; y++)
    if (sandbox_particle_get(-1, y) != 0 || sandbox_particle_get(SANDBOX_WIDTH, y) != 0)
      return false;
  return true;
}

} // namespace input_test

/*
** The modules as start-up leaves them, bindings excluded: video on the dummy
** driver, empty tables and queue, pen, sandbox, emitters and the quit action
** in the quit slot. Derived fixtures call controls_map(true) themselves when they
** want the bindings.
*/
class InputFixture : public ::testing::Test {
protected:
  void SetUp() override {
    test_picture_init();
    test_random::reset();
    game_init(1, true, 0);
    /* the bindings undone, as they are before controls_map runs */
    eventhandler_init_default();
    eventhandler_quit_map(&action_quit);
  }
  void TearDown() override {
    input_test::drain_queue();
    test_random::reset();
    done_flag = 0;
  }
};

/* The same with the default bindings in place, as after init(). */
class BoundFixture : public InputFixture {
protected:
  void SetUp() override {
    InputFixture::SetUp();
    controls_map(true);
  }
};

#endif
