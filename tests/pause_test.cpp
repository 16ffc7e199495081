// Pause and step, in a headless game: nothing pours or moves while paused,
// painting goes on, a step is exactly one frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "caption.h"
#include "gp2xbuttons.h"
#include "invariants.h"
#include "pause.h"
#include "pen.h"
#include "play.h"
#include "sandbox.h"
#include "scenes.h"

namespace {

uint64_t frames_then_hash(int first, int last) {
  for (int frame = first; frame <= last; frame++)
    play_frame(frame);
  return scene_grid_hash();
}

// Paused, the emitters pour nothing and nothing moves, however many frames
// pass; a step is exactly one frame of the game that was not paused.
TEST(PauseTest, PausedFramesChangeNothingAndAStepIsOneFrame) {
  play_start(8);
  frames_then_hash(1, 30);
  play_push_key_tap(SDLK_p);
  const uint64_t paused = frames_then_hash(31, 31);
  EXPECT_EQ(pause_flag, 1);
  EXPECT_EQ(frames_then_hash(32, 131), paused);
  char caption[CAPTION_SIZE];
  caption_format(caption, sizeof caption);
  EXPECT_NE(strstr(caption, " - paused"), nullptr) << caption;
  play_push_key_tap(SDLK_n);
  const uint64_t stepped = frames_then_hash(132, 132);
  EXPECT_EQ(frames_then_hash(133, 140), stepped) << "one step, not more";

  /* the same game unpaused: the pause came before frame 31's pouring */
  play_start(8);
  EXPECT_EQ(frames_then_hash(1, 30), paused);
  EXPECT_EQ(frames_then_hash(31, 31), stepped);
}

// Painting goes on while paused, and the stick press pauses too.
TEST(PauseTest, PaintingWorksWhilePausedAndTheStickPressPauses) {
  play_start(9);
  play_push_joybutton(GP2X_BUTTON_STICK_PRESS, true);
  play_push_joybutton(GP2X_BUTTON_STICK_PRESS, false);
  play_frame(1);
  ASSERT_EQ(pause_flag, 1);
  play_push_mouse_motion(100, 100);
  play_push_mouse_button(1, true);
  play_push_mouse_button(1, false);
  play_frame(2);
  EXPECT_EQ(sandbox_particle_get(100, 100), particle_cons(element_wall_ptr));
  EXPECT_EQ(invariants_breach(), nullptr);
  play_push_key_tap(SDLK_p);
  play_frame(3);
  EXPECT_EQ(pause_flag, 0);
}

} // namespace
