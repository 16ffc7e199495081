// Start-up with no joystick attached: the program starts and runs, and the
// keyboard (which emulates the console's buttons) and the mouse still drive
// it. desktop_init brings SDL up once per process, so the game runs in a
// death-test child and reports there what did not hold.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "invariants.h"
#include "desktop.h"
#include "game.h"
#include "pen.h"
#include "play.h"
#include "sandbox.h"

namespace {

int attached_joysticks() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0)
    return 0;
  const int count = SDL_NumJoysticks();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  return count;
}

// Failed checks in the child, written to stderr for the parent to show.
int failures = 0;
void expect(bool ok, const std::string &what) {
  if (!ok) {
    fprintf(stderr, "failed: %s\n", what.c_str());
    failures++;
  }
}

bool wall_at(int x, int y) {
  return (sandbox_particle_get(x, y) & PARTICLE_TYPE_MASK) == particle_cons(element_wall_ptr);
}

TEST(NoJoystickDeathTest, GameStartsAndKeyboardAndMouseStillDriveIt) {
  if (attached_joysticks() > 0)
    GTEST_SKIP() << "a joystick is attached to this machine";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        desktop_init(1);
        prob_seed(3);
        expect(SDL_NumJoysticks() == 0, "no joystick seen");
        expect(!SDL_JoystickOpened(0), "joystick 0 not open");

        // d (the draw button) and keypad 6 (stick right) held, pen at (100, 100)
        play_push_mouse_motion(100, 100);
        play_push_key(SDLK_d, true);
        play_push_key(SDLK_KP6, true);
        play_frame(1);
        expect(pen.draw_flag == 1, "the d key draws");
        expect(pen.x == 103 && pen.y == 100, "keypad 6 moves the pen right: at (" +
                                                 std::to_string(pen.x) + ", " +
                                                 std::to_string(pen.y) + ")");
        expect(wall_at(100, 100) && wall_at(103, 100), "a wall line painted from 100 to 103");

        play_push_key(SDLK_KP6, false);
        play_push_key(SDLK_d, false);
        play_frame(2);
        expect(pen.draw_flag == 0, "releasing d stops drawing");
        expect(pen.x == 103, "the pen stops with the key");

        // the mouse paints with its left button
        play_push_mouse_motion(200, 50);
        play_push_mouse_button(1, true);
        play_push_mouse_motion(210, 50);
        play_frame(3);
        expect(pen.draw_flag == 1 && pen.x == 210, "the mouse moves the pen and draws");
        expect(wall_at(205, 50), "the mouse painted a wall line");
        play_push_mouse_button(1, false);
        play_frame(4);
        expect(pen.draw_flag == 0, "releasing the mouse button stops drawing");

        const char *breach = invariants_breach();
        expect(breach == nullptr, breach ? breach : "");

        // Return stands in for Start, the quit button
        play_push_key_tap(SDLK_RETURN);
        play_frame(5);
        expect(done_flag == 1, "Return quits");
        exit(failures ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}

} // namespace
