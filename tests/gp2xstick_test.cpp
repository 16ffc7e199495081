/* The stick cursor: held directions, their priority, and the pen at the edges. */
#include <cstring>
#include <vector>

#include "gp2xbuttons.h"
#include "gp2xstick.h"
#include "display.h"
#include "input_support.h"

using namespace input_test;

namespace {

class Stick : public BoundFixture {};

SDL_Event joy_event(int button, bool down) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.jbutton.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  e.jbutton.button = (Uint8)button;
  e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

void stick_event(int button, bool down) {
  SDL_Event e = joy_event(button, down);
  stick_action_motion_function(&stick_action_motion, &e);
}

} // namespace

TEST_F(Stick, EachDirectionButtonSetsAndClearsItsOwnBit) {
  const struct {
    int button;
    uint32_t bit;
  } cases[] = {
      {GP2X_BUTTON_UP, STICK_DIRECTION_UP},
      {GP2X_BUTTON_DOWN, STICK_DIRECTION_DOWN},
      {GP2X_BUTTON_LEFT, STICK_DIRECTION_LEFT},
      {GP2X_BUTTON_RIGHT, STICK_DIRECTION_RIGHT},
      {GP2X_BUTTON_UP_LEFT, STICK_DIRECTION_UP_LEFT},
      {GP2X_BUTTON_UP_RIGHT, STICK_DIRECTION_UP_RIGHT},
      {GP2X_BUTTON_DOWN_LEFT, STICK_DIRECTION_DOWN_LEFT},
      {GP2X_BUTTON_DOWN_RIGHT, STICK_DIRECTION_DOWN_RIGHT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << c.button);
    stick_direction = 0;
    stick_event(c.button, true);
    EXPECT_EQ(stick_direction, c.bit);
    stick_event(c.button, true); /* a second press changes nothing */
    EXPECT_EQ(stick_direction, c.bit);
    stick_event(c.button, false);
    EXPECT_EQ(stick_direction, 0u);
    stick_event(c.button, false); /* nor does a release of what is not held */
    EXPECT_EQ(stick_direction, 0u);
  }

  /* buttons beyond the stick carry no direction */
  stick_direction = STICK_DIRECTION_LEFT;
  for (int button :
       {(int)GP2X_BUTTON_START, (int)GP2X_BUTTON_B, (int)GP2X_BUTTON_STICK_PRESS, 255}) {
    stick_event(button, true);
    stick_event(button, false);
  }
  EXPECT_EQ(stick_direction, STICK_DIRECTION_LEFT);

  /* an event that is neither press nor release leaves the set alone, even
     when its bytes read like button 0 */
  SDL_Event axis;
  memset(&axis, 0, sizeof axis);
  axis.jaxis.type = SDL_JOYAXISMOTION;
  axis.jaxis.axis = 0;
  stick_action_motion_function(&stick_action_motion, &axis);
  EXPECT_EQ(stick_direction, STICK_DIRECTION_LEFT);
}

/* Every frame the first held direction in the order up, down, left, right,
   up-left, up-right, down-left, down-right moves the pen three cells. */
TEST_F(Stick, FirstHeldDirectionInPriorityOrderMovesThePen) {
  const struct {
    std::vector<int> held; /* buttons */
    int dx, dy;
  } cases[] = {
      {{}, 0, 0},
      {{GP2X_BUTTON_UP}, 0, -3},
      {{GP2X_BUTTON_DOWN}, 0, 3},
      {{GP2X_BUTTON_LEFT}, -3, 0},
      {{GP2X_BUTTON_RIGHT}, 3, 0},
      {{GP2X_BUTTON_UP_LEFT}, -3, -3},
      {{GP2X_BUTTON_UP_RIGHT}, 3, -3},
      {{GP2X_BUTTON_DOWN_LEFT}, -3, 3},
      {{GP2X_BUTTON_DOWN_RIGHT}, 3, 3},
      {{GP2X_BUTTON_LEFT, GP2X_BUTTON_UP}, 0, -3},      /* up over left */
      {{GP2X_BUTTON_UP_RIGHT, GP2X_BUTTON_DOWN}, 0, 3}, /* down over up-right */
      {{GP2X_BUTTON_DOWN, GP2X_BUTTON_UP}, 0, -3},      /* up over down */
      {{GP2X_BUTTON_RIGHT, GP2X_BUTTON_LEFT}, -3, 0},   /* left over right */
      {{GP2X_BUTTON_UP_LEFT, GP2X_BUTTON_RIGHT}, 3, 0}, /* right over up-left */
      {{GP2X_BUTTON_DOWN_RIGHT, GP2X_BUTTON_DOWN_LEFT, GP2X_BUTTON_UP_RIGHT, GP2X_BUTTON_UP_LEFT},
       -3,
       -3}, /* up-left over the other diagonals */
      {{GP2X_BUTTON_DOWN_RIGHT, GP2X_BUTTON_DOWN_LEFT, GP2X_BUTTON_UP_RIGHT},
       3,
       -3}, /* up-right over the lower diagonals */
      {{GP2X_BUTTON_DOWN_RIGHT, GP2X_BUTTON_DOWN_LEFT}, -3, 3}, /* down-left over down-right */
      {{GP2X_BUTTON_UP, GP2X_BUTTON_UP_LEFT, GP2X_BUTTON_LEFT, GP2X_BUTTON_DOWN_LEFT,
        GP2X_BUTTON_DOWN, GP2X_BUTTON_DOWN_RIGHT, GP2X_BUTTON_RIGHT, GP2X_BUTTON_UP_RIGHT},
       0,
       -3},
  };
  for (const auto &c : cases) {
    ::testing::Message trace;
    for (int b : c.held)
      trace << b << " ";
    SCOPED_TRACE(::testing::Message() << "held buttons: " << trace);
    stick_init_default();
    for (int b : c.held)
      push_joybutton(b, true);
    dispatch();
    pen.x = 160;
    pen.y = 120;
    stick_pen_move();
    EXPECT_EQ(cursor_velocity_x, c.dx);
    EXPECT_EQ(cursor_velocity_y, c.dy);
    EXPECT_EQ(pen.x, 160 + c.dx);
    EXPECT_EQ(pen.y, 120 + c.dy);
  }
}

TEST_F(Stick, HeldDirectionKeepsMovingUntilReleased) {
  pen.x = 100;
  pen.y = 100;
  push_joybutton(GP2X_BUTTON_UP, true);
  dispatch();
  for (int frame = 0; frame < 3; frame++)
    stick_pen_move();
  EXPECT_EQ(pen.y, 91);

  /* with left held too, up wins until it is released */
  push_joybutton(GP2X_BUTTON_LEFT, true);
  dispatch();
  stick_pen_move();
  EXPECT_EQ(pen.x, 100);
  EXPECT_EQ(pen.y, 88);
  push_joybutton(GP2X_BUTTON_UP, false);
  dispatch();
  stick_pen_move();
  EXPECT_EQ(pen.x, 97);
  EXPECT_EQ(pen.y, 88);

  push_joybutton(GP2X_BUTTON_LEFT, false);
  dispatch();
  stick_pen_move();
  EXPECT_EQ(pen.x, 97);
  EXPECT_EQ(pen.y, 88);
  EXPECT_EQ(cursor_velocity_x, 0);
  EXPECT_EQ(cursor_velocity_y, 0);
}

TEST_F(Stick, PenStopsAtTheEdgesWhileTheVelocityStays) {
  const struct {
    const char *what;
    int x, y, button;
    int expected_x, expected_y, vx, vy;
  } cases[] = {
      {"left at column 0", 0, 100, GP2X_BUTTON_LEFT, 0, 100, -3, 0},
      {"left at column 2", 2, 120, GP2X_BUTTON_LEFT, 0, 120, -3, 0},
      {"up-left at (1, 1)", 1, 1, GP2X_BUTTON_UP_LEFT, 0, 0, -3, -3},
      {"up at row 0", 100, 0, GP2X_BUTTON_UP, 100, 0, 0, -3},
      {"down at the last row", 100, 239, GP2X_BUTTON_DOWN, 100, 239, 0, 3},
      {"right at the last column", 319, 5, GP2X_BUTTON_RIGHT, 319, 5, 3, 0},
      {"down-right near the far corner", 318, 238, GP2X_BUTTON_DOWN_RIGHT, 319, 239, 3, 3},
      {"up-right at the top right", 319, 0, GP2X_BUTTON_UP_RIGHT, 319, 0, 3, -3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    stick_init_default();
    pen.x = c.x;
    pen.y = c.y;
    stick_event(c.button, true);
    stick_pen_move();
    EXPECT_EQ(pen.x, c.expected_x);
    EXPECT_EQ(pen.y, c.expected_y);
    EXPECT_EQ(cursor_velocity_x, c.vx);
    EXPECT_EQ(cursor_velocity_y, c.vy);
    stick_pen_move(); /* held against the edge: the pen stays put */
    EXPECT_EQ(pen.x, c.expected_x);
    EXPECT_EQ(pen.y, c.expected_y);
  }
}

TEST_F(Stick, MovingWhileDrawingPaintsInsideTheFieldOnly) {
  pen.radius = 0;
  pen.x = 1;
  pen.y = 100;
  pen.draw_flag = 1;
  stick_event(GP2X_BUTTON_LEFT, true); /* the line runs to column -2 */
  stick_pen_move();
  EXPECT_EQ(pen.x, 0);
  EXPECT_EQ(painted_cells(), (std::vector<std::pair<int, int>>{{0, 100}}));
  EXPECT_TRUE(border_clean());
}

/* The pointer is left alone while nothing is held, so the mouse can steer. */
TEST_F(Stick, NoDirectionHeldLeavesPenAndPointerAlone) {
  pen.x = 50;
  pen.y = 60;
  cursor_velocity_x = 3;
  cursor_velocity_y = -3;
  display_requests = {};
  stick_pen_move();
  EXPECT_EQ(pen.x, 50);
  EXPECT_EQ(pen.y, 60);
  EXPECT_EQ(cursor_velocity_x, 0);
  EXPECT_EQ(cursor_velocity_y, 0);
  EXPECT_EQ(display_requests.pointer_warp, 0) << "the pointer is left alone";
}

/* The host is asked to put the pointer on the middle of the pen's cell, in
   a scaled window too; the motion that answers it puts the pen where it
   already is. With nothing held, nothing is asked. */
TEST_F(Stick, ThePointerIsAskedOntoThePen) {
  for (int k : {1, 3}) {
    SCOPED_TRACE(::testing::Message() << "scale " << k);
    display_view_set(k, 0, 0, 0, 0, 0);
    display_requests = {};
    stick_pen_move();
    EXPECT_EQ(display_requests.pointer_warp, 0) << "nothing held, nothing asked";
    pen.x = 50;
    pen.y = 60;
    stick_event(GP2X_BUTTON_DOWN_RIGHT, true);
    stick_pen_move();
    ASSERT_EQ(display_requests.pointer_warp, 1);
    EXPECT_EQ(display_requests.pointer_x, 53);
    EXPECT_EQ(display_requests.pointer_y, 63);
    EXPECT_EQ(display_window_x(display_requests.pointer_x), 53 * k + k / 2);
    EXPECT_EQ(display_window_y(display_requests.pointer_y), 63 * k + k / 2);
    push_mouse_motion(display_window_x(53), display_window_y(63));
    stick_event(GP2X_BUTTON_DOWN_RIGHT, false);
    dispatch();
    display_view_set(1, 0, 0, 0, 0, 0);
    EXPECT_EQ(pen.x, 53);
    EXPECT_EQ(pen.y, 63);
  }
}

TEST_F(Stick, InitResetsTheStateAndBindsTheEightDirectionButtons) {
  stick_direction = 0xff;
  cursor_speed = 7;
  cursor_velocity_x = 5;
  cursor_velocity_y = 5;
  memset(map_joybutton, 0, sizeof map_joybutton);
  stick_action_motion.function = nullptr;
  stick_init_default();
  EXPECT_EQ(stick_direction, 0u);
  EXPECT_EQ(cursor_speed, 3);
  EXPECT_EQ(cursor_velocity_x, 0);
  EXPECT_EQ(cursor_velocity_y, 0);
  EXPECT_EQ(stick_action_motion.function, stick_action_motion_function);
  for (int button = 0; button < EVENTHANDLER_JOYBUTTONS; button++)
    EXPECT_EQ(map_joybutton[button],
              gp2x_button_is_direction(button) ? stick_action_motion_ptr : nullptr)
        << "button " << button;
}
