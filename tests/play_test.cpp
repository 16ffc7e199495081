// The headless game that the fuzzer and the soak drive: a restart with one
// seed must replay one game exactly, or a fuzz finding could not be replayed;
// and the game's own start-up must leave nothing of an earlier game behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "emitter.h"
#include "eventhandler.h"
#include "gp2xbuttons.h"
#include "game.h"
#include "pen.h"
#include "play.h"
#include "support.h"

namespace {

uint64_t play_session(void) {
  play_start(9);
  play_push_mouse_motion(60, 90);
  play_push_mouse_button(1, true);
  play_push_key_tap(SDLK_w); // sand
  for (int frame = 1; frame <= 60; frame++) {
    if (frame == 10) {
      play_push_mouse_button(1, false);
      play_push_key(SDLK_d, true); // draw while the stick moves the pen
      play_push_key(SDLK_KP3, true);
    }
    if (frame == 30) {
      play_push_key(SDLK_KP3, false);
      play_push_key_tap(SDLK_w); // water
      play_push_key_tap(SDLK_e);
    }
    if (frame == 50)
      play_push_key(SDLK_d, false);
    play_frame(frame);
  }
  return scene_grid_hash();
}

TEST(PlayTest, RestartWithOneSeedReplaysOneGame) {
  const uint64_t first = play_session();
  const uint64_t second = play_session();
  EXPECT_EQ(first, second);
  // and the session did something worth replaying
  play_start(9);
  EXPECT_NE(scene_grid_hash(), first);
}

// game_init alone gives a fresh game, whatever the last one left behind:
// after a played, quit and rebound session, a start with the start scene's
// seed plays the start scene to its known answer, with the default bindings.
TEST(PlayTest, StartUpAloneGivesAFreshGameAfterAnyOther) {
  play_session();
  for (int x = -1; x <= SANDBOX_WIDTH; x++)
    sandbox[sandbox_index(x, SANDBOX_HEIGHT)] = ELEMENT_SAND; /* left in the border */
  std::swap(normal_directions[0], normal_directions[3]);
  eventhandler_key_map(SDLK_k, pen_action_draw_ptr);
  eventhandler_quit_map(nullptr);
  emitter_flow_step(&emitter_oil, 1.0f);
  done_flag = 1;

  game_init(11, true, 0);
  EXPECT_EQ(done_flag, 0);
  EXPECT_EQ(action_quit_ptr, &action_quit);
  EXPECT_EQ(map_key[SDLK_k], nullptr);
  EXPECT_EQ(map_joybutton[GP2X_BUTTON_START], &action_quit);
  const scene_t *start = scene_find("start");
  ASSERT_NE(start, nullptr);
  for (int frame = 0; frame < start->frames; frame++)
    game_frame_simulate();
  EXPECT_EQ(scene_grid_hash(), start->hash);
}

} // namespace
