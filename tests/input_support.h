/*
** Input test support: events pushed through SDL's real queue, an action that
** records what it was invoked with, and a fixture that brings the modules up
** in start-up order (without opening a second video mode).
*/
#ifndef TUMBLEGRIT_TESTS_INPUT_SUPPORT_H
#define TUMBLEGRIT_TESTS_INPUT_SUPPORT_H

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "emitter.h"
#include "eventhandler.h"
#include "fpscounter.h"
#include "main.h"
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

inline void push(SDL_Event event) {
  ASSERT_EQ(SDL_PushEvent(&event), 0) << SDL_GetError();
}

inline void push_key(int sym, bool down) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = (SDLKey)sym;
  push(e);
}

inline void push_joybutton(int button, bool down, int which = 0) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.which = (Uint8)which;
  e.jbutton.button = (Uint8)button;
  e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  push(e);
}

inline void push_mouse_motion(int x, int y) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.x = (Uint16)x;
  e.motion.y = (Uint16)y;
  push(e);
}

inline void push_mouse_button(int button, bool down) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = (Uint8)button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  push(e);
}

inline void push_type(int type) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = (Uint8)type;
  push(e);
}

/* Empties the queue without dispatching anything. */
inline int drain_queue(void) {
  SDL_Event e;
  int n = 0;
  while (SDL_PollEvent(&e) == 1)
    n++;
  return n;
}

inline void dispatch(void) {
  eventhandler_process_events();
}

/* An empty box, border included: sandbox_init leaves the border as an
   earlier update pass in the same process left it. */
inline void fresh_box(void) {
  sandbox_init();
  sandbox_edges_clear();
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
** driver, empty tables and queue, pen, sandbox, emitters and the quit action.
** Derived fixtures call controls_map() themselves when they want the bindings.
*/
class InputFixture : public ::testing::Test {
protected:
  void SetUp() override {
    test_video_init();
    test_random::reset();
    input_test::drain_queue();
    done_flag = 0;
    action_quit_ptr = &action_quit;
    init_modules(1);
    sandbox_edges_clear();
    /* the tables start empty here; BoundFixture loads the defaults again */
    memset(map_key, 0, sizeof map_key);
    memset(map_joybutton, 0, sizeof map_joybutton);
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
    controls_map();
  }
};

#endif
