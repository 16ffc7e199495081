/* Keyboard emulation: each of the 19 keys pushes its console button's event. */
#include <cstring>
#include <vector>

#include "gp2xkeyboard.h"
#include "gp2xstick.h"
#include "input_support.h"

using namespace input_test;

namespace {

class Keyboard : public InputFixture {
protected:
  void SetUp() override {
    InputFixture::SetUp();
    gp2x_keyboard_init_default();
  }
};

class KeyboardBound : public BoundFixture {};

/* The keys in button order, with their SDL 1.2 values. */
const struct {
  int key;
  int value;
} key_table[GP2X_BUTTONS] = {
    {SDLK_KP8, 264}, {SDLK_KP7, 263},     {SDLK_KP4, 260},      {SDLK_KP1, 257},   {SDLK_KP2, 258},
    {SDLK_KP3, 259}, {SDLK_KP6, 262},     {SDLK_KP9, 265},      {SDLK_RETURN, 13}, {SDLK_SPACE, 32},
    {SDLK_e, 101},   {SDLK_q, 113},       {SDLK_a, 97},         {SDLK_d, 100},     {SDLK_w, 119},
    {SDLK_s, 115},   {SDLK_KP_PLUS, 270}, {SDLK_KP_MINUS, 269}, {SDLK_KP5, 261},
};

/* The whole event expected on the queue: the button fields, zeros elsewhere. */
SDL_Event expected_push(int button, bool down) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.which = 0;
  e.jbutton.button = (Uint8)button;
  e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

} // namespace

TEST_F(Keyboard, ExactlyTheNineteenKeysAreBoundToTheirButtonsActions) {
  int bound = 0;
  for (int key = 0; key < EVENTHANDLER_KEYS; key++)
    bound += map_key[key] != nullptr;
  /* beside the nineteen: the laptop's stand-ins and the four arrows */
  EXPECT_EQ(bound, GP2X_BUTTONS + GP2X_KEYBOARD_EXTRA_KEYS + 4);
  for (int button = 0; button < GP2X_BUTTONS; button++) {
    SCOPED_TRACE(::testing::Message() << "button " << button);
    EXPECT_EQ(key_table[button].key, key_table[button].value);
    EXPECT_EQ(map_key[key_table[button].value], &map_action[button].action);
    EXPECT_EQ(map_action[button].button, button);
    EXPECT_EQ(map_action[button].action.function, gp2x_keyboard_action_function);
  }
}

TEST_F(Keyboard, PressAndReleasePushTheButtonEventAndNothingElse) {
  for (int button = 0; button < GP2X_BUTTONS; button++) {
    SCOPED_TRACE(::testing::Message() << "button " << button);
    for (bool down : {true, false}) {
      drain_queue();
      SDL_Event key = play_event(down ? SDL_KEYDOWN : SDL_KEYUP);
      key.key.keysym.sym = (SDLKey)key_table[button].value;
      action_invoke(&map_action[button].action, &key);
      SDL_Event pushed;
      ASSERT_EQ(SDL_PollEvent(&pushed), 1);
      const SDL_Event expected = expected_push(button, down);
      EXPECT_EQ(memcmp(&pushed, &expected, sizeof pushed), 0)
          << "type " << (int)pushed.jbutton.type << " which " << (int)pushed.jbutton.which
          << " button " << (int)pushed.jbutton.button << " state " << (int)pushed.jbutton.state;
      EXPECT_EQ(SDL_PollEvent(&pushed), 0) << "more than one event pushed";
    }

    /* neither press nor release: nothing */
    for (int type : {SDL_MOUSEMOTION, SDL_JOYAXISMOTION, SDL_ACTIVEEVENT}) {
      SDL_Event other = play_event(type);
      action_invoke(&map_action[button].action, &other);
    }
    EXPECT_EQ(drain_queue(), 0);
  }
}

TEST_F(Keyboard, ActionInitKeepsTheLowEightBitsOfTheButton) {
  gp2x_keyboard_action_t a;
  memset(&a, 0, sizeof a);
  gp2x_keyboard_action_init(&a, 256 + 5);
  EXPECT_EQ(a.button, 5);
  EXPECT_EQ(a.action.function, gp2x_keyboard_action_function);
  gp2x_keyboard_action_init(&a, 255);
  EXPECT_EQ(a.button, 255);
}

/* The actions behind a button cannot tell its key from the button itself. */
TEST_F(Keyboard, KeyAndButtonDeliverTheSameEvents) {
  recording_action_t r;
  recording_init(&r);
  eventhandler_joybutton_map(13, &r.action);
  push_key(SDLK_d, true);
  push_key(SDLK_d, false);
  dispatch();
  push_joybutton(13, true);
  push_joybutton(13, false);
  dispatch();
  ASSERT_EQ(r.calls, 4);
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(::testing::Message() << (i == 0 ? "press" : "release"));
    EXPECT_EQ(memcmp(&r.events[i], &r.events[i + 2], sizeof(SDL_Event)), 0);
  }
}

TEST_F(Keyboard, KeypadFivePushesButtonEighteen) {
  recording_action_t r;
  recording_init(&r);
  eventhandler_joybutton_map(18, &r.action);
  push_key(SDLK_KP5, true);
  dispatch();
  ASSERT_EQ(r.calls, 1);
  const SDL_Event expected = expected_push(18, true);
  EXPECT_EQ(memcmp(&r.events[0], &expected, sizeof expected), 0);
}

TEST_F(KeyboardBound, KeypadFiveChangesNothingUnderTheDefaultBindings) {
  pen_warp(100, 100);
  pen.draw_flag = 0;
  push_key(SDLK_KP5, true);
  dispatch();
  stick_pen_move();
  push_key(SDLK_KP5, false);
  dispatch();
  stick_pen_move();
  EXPECT_EQ(pen.x, 100);
  EXPECT_EQ(pen.y, 100);
  EXPECT_EQ(pen.radius, 2);
  EXPECT_EQ(pen.paint_element, element_wall_ptr);
  EXPECT_EQ(pen.draw_flag, 0);
  EXPECT_EQ(stick_direction, 0u);
  EXPECT_EQ(done_flag, 0);
  EXPECT_TRUE(painted_cells().empty());
}

TEST_F(KeyboardBound, KeypadEightAndFourTogetherMoveStraightUp) {
  pen_warp(100, 100);
  push_key(SDLK_KP8, true);
  push_key(SDLK_KP4, true);
  dispatch();
  EXPECT_EQ(stick_direction, STICK_DIRECTION_UP | STICK_DIRECTION_LEFT);
  stick_pen_move();
  EXPECT_EQ(pen.x, 100);
  EXPECT_EQ(pen.y, 97);
  push_key(SDLK_KP8, false);
  dispatch();
  stick_pen_move();
  EXPECT_EQ(pen.x, 97);
  EXPECT_EQ(pen.y, 97);
}

TEST_F(KeyboardBound, ReturnQuits) {
  push_key(SDLK_RETURN, true);
  dispatch();
  EXPECT_EQ(done_flag, 1);
}

TEST_F(Keyboard, NullArgumentsAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SDL_Event press = play_event(SDL_KEYDOWN);
  EXPECT_DEATH(gp2x_keyboard_action_function(nullptr, &press), "action_ptr != 0");
  EXPECT_DEATH(gp2x_keyboard_action_function(nullptr, nullptr), "action_ptr != 0");
  EXPECT_DEATH(gp2x_keyboard_action_function(&map_action[0].action, nullptr), "event_ptr != 0");
  EXPECT_DEATH(gp2x_keyboard_action_init(nullptr, 3), "action_ptr != 0");
}

/* The arrows stand in for the whole stick: one arrow presses its direction's
   button, two together the diagonal's, and a change of arrows releases the
   old button before pressing the new. Each step: a key, up or down, and the
   button events it pushes (+b press, -b release; 100 for button 0). */
TEST_F(Keyboard, ArrowsPressTheStickButtonOfWhereTheyPoint) {
  struct step_t {
    int key;
    bool down;
    std::vector<int> pushed;
  };
  const struct {
    const char *what;
    std::vector<step_t> steps;
  } cases[] = {
      {"one arrow", {{SDLK_RIGHT, true, {6}}, {SDLK_RIGHT, false, {-6}}}},
      {"up then left: up, then up-left",
       {{SDLK_UP, true, {100}},
        {SDLK_LEFT, true, {-100, 1}},
        {SDLK_UP, false, {-1, 2}},
        {SDLK_LEFT, false, {-2}}}},
      {"down and right: down-right",
       {{SDLK_DOWN, true, {4}},
        {SDLK_RIGHT, true, {-4, 5}},
        {SDLK_DOWN, false, {-5, 6}},
        {SDLK_RIGHT, false, {-6}}}},
      {"opposites cancel",
       {{SDLK_LEFT, true, {2}},
        {SDLK_RIGHT, true, {-2}},
        {SDLK_LEFT, false, {6}},
        {SDLK_RIGHT, false, {-6}}}},
      {"a release of an arrow not held", {{SDLK_UP, false, {}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    gp2x_keyboard_init_default();
    drain_queue();
    for (const step_t &s : c.steps) {
      SDL_Event key = play_key_event(s.key, s.down);
      action_invoke(map_key[s.key], &key);
      std::vector<int> pushed;
      SDL_Event e;
      while (SDL_PollEvent(&e) == 1) {
        ASSERT_TRUE(e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP);
        const int b = e.jbutton.button ? e.jbutton.button : 100;
        pushed.push_back(e.type == SDL_JOYBUTTONDOWN ? b : -b);
      }
      EXPECT_EQ(pushed, s.pushed) << "key " << s.key << (s.down ? " down" : " up");
    }
    EXPECT_EQ(gp2x_keyboard_arrows.held_bits, 0);
    EXPECT_EQ(gp2x_keyboard_arrows.button, -1);
  }
}

/* With the bindings, two arrows move the pen diagonally, and the main
   keyboard's + and - change the selected emitter's flow like the keypad's. */
TEST_F(KeyboardBound, ArrowsSteerThePenAndPlusMinusChangeTheFlow) {
  pen_warp(100, 100);
  push_key(SDLK_UP, true);
  push_key(SDLK_LEFT, true);
  dispatch();
  stick_pen_move();
  EXPECT_EQ(pen.x, 97);
  EXPECT_EQ(pen.y, 97);
  push_key(SDLK_UP, false);
  push_key(SDLK_LEFT, false);
  dispatch();
  EXPECT_EQ(stick_direction, 0u);

  pen_paint_element_set(element_sand_ptr);
  push_key(SDLK_EQUALS, true);
  push_key(SDLK_EQUALS, false);
  dispatch();
  EXPECT_FLOAT_EQ(emitter_sand.flow, 0.35f);
  push_key(SDLK_MINUS, true);
  push_key(SDLK_MINUS, false);
  push_key(SDLK_MINUS, true);
  push_key(SDLK_MINUS, false);
  dispatch();
  EXPECT_FLOAT_EQ(emitter_sand.flow, 0.25f);
}
