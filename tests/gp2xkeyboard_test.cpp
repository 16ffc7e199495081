/* Keyboard emulation: each of the 19 keys pushes its console button's event. */
#include <cstring>
#include <vector>

#include "gp2xkeyboard.h"
#include "gp2xstick.h"
#include "input_support.h"

using namespace input_test;

namespace {

// Tests on this fixture mostly invoke an action directly or through map_key and then read back
// what it pushed. That keeps the step from key to button event apart from whatever the button is
// bound to.
class Keyboard : public InputFixture {
protected:
  // The base set-up runs first, so the default key bindings go in on top of the state it prepares.
  void SetUp() override {
    InputFixture::SetUp();
    gp2x_keyboard_init_default();
  }
};

// These tests go the whole way instead: keys are queued, dispatched through the default bindings,
// and judged by the pen, the pause, the flow or the quit flag.
class KeyboardBound : public BoundFixture {};

/* Each button's key, with its SDL 1.2 value. */
const struct {
  gp2x_button_t button;
  int key;
  // Written as a plain number so the SDLK constant is checked against it; the tests also use it to
  // index map_key and to fill keysym.sym.
  int value;
} key_table[] = {
    {GP2X_BUTTON_UP, SDLK_KP8, 264},
    {GP2X_BUTTON_UP_LEFT, SDLK_KP7, 263},
    {GP2X_BUTTON_LEFT, SDLK_KP4, 260},
    {GP2X_BUTTON_DOWN_LEFT, SDLK_KP1, 257},
    {GP2X_BUTTON_DOWN, SDLK_KP2, 258},
    {GP2X_BUTTON_DOWN_RIGHT, SDLK_KP3, 259},
    {GP2X_BUTTON_RIGHT, SDLK_KP6, 262},
    {GP2X_BUTTON_UP_RIGHT, SDLK_KP9, 265},
    {GP2X_BUTTON_START, SDLK_RETURN, 13},
    {GP2X_BUTTON_SELECT, SDLK_SPACE, 32},
    {GP2X_BUTTON_L, SDLK_e, 101},
    {GP2X_BUTTON_R, SDLK_q, 113},
    {GP2X_BUTTON_A, SDLK_a, 97},
    {GP2X_BUTTON_B, SDLK_d, 100},
    {GP2X_BUTTON_X, SDLK_w, 119},
    {GP2X_BUTTON_Y, SDLK_s, 115},
    {GP2X_BUTTON_VOLUME_UP, SDLK_KP_PLUS, 270},
    {GP2X_BUTTON_VOLUME_DOWN, SDLK_KP_MINUS, 269},
    {GP2X_BUTTON_STICK_PRESS, SDLK_KP5, 261},
};
static_assert(sizeof key_table / sizeof key_table[0] == GP2X_BUTTONS, "a key for every button");

/* The whole event expected on the queue: the button fields, zeros elsewhere. */
SDL_Event expected_push(int button, bool down) {
  SDL_Event e;
  // The tests compare events with memcmp over the whole union, so bytes outside the button fields
  // must be zero too, or stray stack contents would make equal events differ.
  memset(&e, 0, sizeof e);
  e.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.which = 0;
  e.jbutton.button = (Uint8)button;
  e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

} // namespace

TEST_F(Keyboard, ExactlyTheNineteenKeysAreBoundToTheirButtonsActions) {
  // Counting over the whole map catches a stray binding on some other key, which the table loop
  // below would not notice.
  int bound = 0;
  for (int key = 0; key < EVENTHANDLER_KEYS; key++)
    bound += map_key[key] != nullptr;
  /* beside the nineteen: the laptop's stand-ins and the four arrows */
  EXPECT_EQ(bound, GP2X_BUTTONS + GP2X_KEYBOARD_EXTRA_KEYS + 4);
  for (const auto &k : key_table) {
    SCOPED_TRACE(::testing::Message() << "button " << (int)k.button);
    EXPECT_EQ(k.key, k.value);
    // Addresses are compared: the map must point at the action inside map_action's own entry for
    // this button, not at an equal one elsewhere.
    EXPECT_EQ(map_key[k.value], &map_action[k.button].action);
    EXPECT_EQ(map_action[k.button].button, k.button);
    EXPECT_EQ(map_action[k.button].action.function, gp2x_keyboard_action_function);
  }
}

TEST_F(Keyboard, PressAndReleasePushTheButtonEventAndNothingElse) {
  for (const auto &k : key_table) {
    const int button = k.button;
    SCOPED_TRACE(::testing::Message() << "button " << button);
    for (bool down : {true, false}) {
      // Emptying the queue before each half means the single event taken below can only come from
      // this one invocation.
      drain_queue();
      SDL_Event key = play_event(down ? SDL_KEYDOWN : SDL_KEYUP);
      key.key.keysym.sym = (SDLKey)k.value;
      action_invoke(&map_action[button].action, &key);
      const std::vector<SDL_Event> pushes = pushed_take();
      // This has to stop the test on failure, since pushes[0] is read next and an empty vector has
      // no such element.
      ASSERT_EQ(pushes.size(), 1u) << "one event pushed";
      const SDL_Event &pushed = pushes[0];
      const SDL_Event expected = expected_push(button, down);
      EXPECT_EQ(memcmp(&pushed, &expected, sizeof pushed), 0)
          << "type " << (int)pushed.jbutton.type << " which " << (int)pushed.jbutton.which
          << " button " << (int)pushed.jbutton.button << " state " << (int)pushed.jbutton.state;
    }

    /* neither press nor release: nothing */
    for (int type : {SDL_MOUSEMOTION, SDL_JOYAXISMOTION, SDL_ACTIVEEVENT}) {
      SDL_Event other = play_event(type);
      action_invoke(&map_action[button].action, &other);
    }
    // One look after all three types is enough, because an event pushed for any of them would
    // still be in the queue.
    EXPECT_TRUE(pushed_take().empty());
  }
}

TEST_F(Keyboard, ActionInitKeepsTheLowEightBitsOfTheButton) {
  gp2x_keyboard_action_t a;
  memset(&a, 0, sizeof a);
  // 261 is 0x105, so the low byte leaves 5; 255 below is the largest number that passes unchanged.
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
  eventhandler_joybutton_map(GP2X_BUTTON_B, &r.action);
  push_key(SDLK_d, true);
  push_key(SDLK_d, false);
  dispatch();
  push_joybutton(GP2X_BUTTON_B, true);
  push_joybutton(GP2X_BUTTON_B, false);
  dispatch();
  // The four calls are key press, key release, button press, button release, in that order, which
  // is why call i is matched with call i + 2 below.
  ASSERT_EQ(r.calls, 4);
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(::testing::Message() << (i == 0 ? "press" : "release"));
    EXPECT_EQ(memcmp(&r.events[i], &r.events[i + 2], sizeof(SDL_Event)), 0);
  }
}

TEST_F(Keyboard, KeypadFivePushesTheStickPress) {
  recording_action_t r;
  recording_init(&r);
  eventhandler_joybutton_map(GP2X_BUTTON_STICK_PRESS, &r.action);
  push_key(SDLK_KP5, true);
  // A single dispatch is enough: it handles the key and also the button event the key's action
  // pushes, so the recorder has its call by the time this returns.
  dispatch();
  ASSERT_EQ(r.calls, 1);
  const SDL_Event expected = expected_push(GP2X_BUTTON_STICK_PRESS, true);
  EXPECT_EQ(memcmp(&r.events[0], &expected, sizeof expected), 0);
}

/* Under the default bindings keypad 5 is the stick press: each press
   switches the pause, and nothing else changes. */
TEST_F(KeyboardBound, KeypadFivePausesAndResumesAndDoesNothingElse) {
  pen_warp(100, 100);
  pen.draw_flag = 0;
  // The loop value is the pause flag expected after that press: on after the first, off after the
  // second.
  for (uint8_t paused : {1, 0}) {
    SCOPED_TRACE(paused ? "first press" : "second press");
    push_key(SDLK_KP5, true);
    dispatch();
    // Moving the pen after each dispatch would reveal a key that also steered; the position checks
    // at the end rely on it.
    stick_pen_move();
    EXPECT_EQ(pause_flag, paused) << "after the press";
    push_key(SDLK_KP5, false);
    dispatch();
    stick_pen_move();
    EXPECT_EQ(pause_flag, paused) << "after the release";
  }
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
  // Each keypad key presses its own button, so two separate bits are held instead of the one
  // up-left bit. Up comes before left in the priority order, so only y changes, 100 to 97, until
  // keypad 8 is let go.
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

TEST_F(KeyboardBound, ReturnAndKeypadEnterQuit) {
  for (int key : {SDLK_RETURN, SDLK_KP_ENTER}) {
    SCOPED_TRACE(::testing::Message() << "key " << key);
    // Set up afresh for each key, as a done_flag left at 1 by Return would satisfy the check for
    // keypad Enter.
    SetUp();
    push_key(key, true);
    dispatch();
    EXPECT_EQ(done_flag, 1);
  }
}

TEST_F(Keyboard, NullArgumentsAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SDL_Event press = play_event(SDL_KEYDOWN);
  EXPECT_DEATH(gp2x_keyboard_action_function(nullptr, &press), "action_ptr != 0");
  // With both arguments null the message must name the action, which fixes the order of the two
  // checks.
  EXPECT_DEATH(gp2x_keyboard_action_function(nullptr, nullptr), "action_ptr != 0");
  EXPECT_DEATH(gp2x_keyboard_action_function(&map_action[0].action, nullptr), "event_ptr != 0");
  EXPECT_DEATH(gp2x_keyboard_action_init(nullptr, 3), "action_ptr != 0");
}

/* The arrows stand in for the whole stick: one arrow presses its direction's
   button, two together the diagonal's, and a change of arrows releases the
   old button before pressing the new. Each step: a key, up or down, and the
   button events it pushes (press(b), release(b)). */
TEST_F(Keyboard, ArrowsPressTheStickButtonOfWhereTheyPoint) {
  // The added 1 keeps the sign meaningful for button 0: up is 1 pressed and -1 released, where a
  // bare 0 would read the same both ways.
  const auto press = [](int b) { return b + 1; };
  const auto release = [](int b) { return -(b + 1); };
  struct step_t {
    int key;
    bool down;
    std::vector<int> pushed;
  };
  const struct {
    const char *what;
    std::vector<step_t> steps;
  } cases[] = {
      {"one arrow",
       {{SDLK_RIGHT, true, {press(GP2X_BUTTON_RIGHT)}},
        {SDLK_RIGHT, false, {release(GP2X_BUTTON_RIGHT)}}}},
      {"up then left: up, then up-left",
       {{SDLK_UP, true, {press(GP2X_BUTTON_UP)}},
        {SDLK_LEFT, true, {release(GP2X_BUTTON_UP), press(GP2X_BUTTON_UP_LEFT)}},
        {SDLK_UP, false, {release(GP2X_BUTTON_UP_LEFT), press(GP2X_BUTTON_LEFT)}},
        {SDLK_LEFT, false, {release(GP2X_BUTTON_LEFT)}}}},
      {"down and right: down-right",
       {{SDLK_DOWN, true, {press(GP2X_BUTTON_DOWN)}},
        {SDLK_RIGHT, true, {release(GP2X_BUTTON_DOWN), press(GP2X_BUTTON_DOWN_RIGHT)}},
        {SDLK_DOWN, false, {release(GP2X_BUTTON_DOWN_RIGHT), press(GP2X_BUTTON_RIGHT)}},
        {SDLK_RIGHT, false, {release(GP2X_BUTTON_RIGHT)}}}},
      {"opposites cancel",
       {{SDLK_LEFT, true, {press(GP2X_BUTTON_LEFT)}},
        {SDLK_RIGHT, true, {release(GP2X_BUTTON_LEFT)}},
        {SDLK_LEFT, false, {press(GP2X_BUTTON_RIGHT)}},
        {SDLK_RIGHT, false, {release(GP2X_BUTTON_RIGHT)}}}},
      {"a release of an arrow not held", {{SDLK_UP, false, {}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    gp2x_keyboard_init_default();
    // Anything still queued is thrown away, so the first step sees only its own events.
    pushed_take();
    for (const step_t &s : c.steps) {
      SDL_Event key = play_key_event(s.key, s.down);
      action_invoke(map_key[s.key], &key);
      std::vector<int> pushed;
      for (const SDL_Event &e : pushed_take()) {
        ASSERT_TRUE(e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP);
        const int b = e.jbutton.button;
        pushed.push_back(e.type == SDL_JOYBUTTONDOWN ? press(b) : release(b));
      }
      // Comparing whole vectors checks order as well as content: left pressed while up is held
      // must give {-1, 2}, up released and then up-left pressed.
      EXPECT_EQ(pushed, s.pushed) << "key " << s.key << (s.down ? " down" : " up");
    }
    // Every sequence ends with no arrow down, so nothing may stay held, not even after the release
    // of an arrow that was never pressed.
    EXPECT_EQ(gp2x_keyboard_arrows.held_bits, 0);
    EXPECT_EQ(gp2x_keyboard_arrows.button, GP2X_BUTTON_NONE);
  }
}

/* With the bindings, two arrows move the pen diagonally, and the main
   keyboard's + and - change the selected emitter's flow like the keypad's. */
TEST_F(KeyboardBound, ArrowsSteerThePenAndPlusMinusChangeTheFlow) {
  pen_warp(100, 100);
  push_key(SDLK_UP, true);
  push_key(SDLK_LEFT, true);
  dispatch();
  // By now the second arrow has replaced up with up-left, so both axes move by 3, unlike keypad 8
  // and 4 held together.
  stick_pen_move();
  EXPECT_EQ(pen.x, 97);
  EXPECT_EQ(pen.y, 97);
  push_key(SDLK_UP, false);
  push_key(SDLK_LEFT, false);
  dispatch();
  EXPECT_EQ(stick_direction, 0u);

  // The flow keys act on the selected element's emitter, so sand is chosen before emitter_sand is
  // read.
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
  // Two presses of minus take 0.35 down to 0.25; the comparison allows for float rounding in the
  // repeated steps.
  EXPECT_FLOAT_EQ(emitter_sand.flow, 0.25f);
}
