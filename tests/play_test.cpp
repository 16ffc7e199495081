// The headless game that the fuzzer and the soak drive: a restart with one
// seed must replay one game exactly, or a fuzz finding could not be replayed.

#include <gtest/gtest.h>

#include <cstdint>

#include "main.h"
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
    main_frame(frame);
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

} // namespace
