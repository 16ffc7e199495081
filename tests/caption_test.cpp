// The caption: what the player changes but cannot see otherwise, handed to
// the host only when it changed, cut cleanly, plain ASCII.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "caption.h"
#include "emitter.h"
#include "pause.h"
#include "pen.h"
#include "play.h"
#include "sandbox.h"

namespace {

TEST(CaptionTest, ShowsWhatThePlayerChangesAndIsHandedOutOnlyOnChange) {
  play_start(5);
  caption_update(); /* the start's, handed out */
  const struct {
    const char *what;
    std::function<void()> change;
    const char *caption;
  } cases[] = {
      {"a change", [] { pen_paint_element_cycle_backward(); }, "Tumblegrit - nothing, radius 2"},
      {"back as at start", [] { pen_paint_element_cycle_forward(); },
       "Tumblegrit - wall, radius 2"},
      {"sand, with its emitter", [] { pen_paint_element_cycle_forward(); },
       "Tumblegrit - sand, radius 2 - sand emitter on, flow 0.30"},
      {"its emitter off, a bigger pen",
       [] {
         emitter_enabled_toggle(&emitter_sand);
         pen_radius_double();
       },
       "Tumblegrit - sand, radius 4 - sand emitter off, flow 0.30"},
      {"salt water has no emitter", [] { pen.paint_element = &elements[ELEMENT_SALT_WATER]; },
       "Tumblegrit - salt water, radius 4"},
      {"paused", [] { pause_toggle(); }, "Tumblegrit - salt water, radius 4 - paused"},
      {"the eraser, flow at full",
       [] {
         pen.paint_element = element_water_ptr;
         emitter_flow_step(&emitter_water, 1.0f);
         pause_toggle();
       },
       "Tumblegrit - water, radius 4 - water emitter on, flow 1.00"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const char *caption = caption_update();
    EXPECT_STREQ(caption ? caption : "(none)", c.caption);
  }
  /* unchanged, it is not handed out again, but once more after a new start */
  EXPECT_EQ(caption_update(), nullptr);
  caption_init();
  EXPECT_NE(caption_update(), nullptr);
}

/* A caption longer than its buffer is cut where the buffer ends, stays
   terminated, and nothing is written past the buffer, whatever part of it
   the cut falls in. */
TEST(CaptionTest, ACaptionLongerThanItsBufferIsCutCleanly) {
  play_start(6);
  pen.paint_element = element_water_ptr;
  pause_toggle();
  char full[256];
  const size_t length = caption_format(full, sizeof full);
  ASSERT_EQ(std::string(full),
            "Tumblegrit - water, radius 2 - water emitter on, flow 0.30 - paused");
  ASSERT_EQ(length, strlen(full));
  for (size_t size = 1; size <= length + 2; size++) {
    SCOPED_TRACE(::testing::Message() << "buffer of " << size);
    char area[sizeof full + 16];
    memset(area, '#', sizeof area);
    const size_t written = caption_format(area, size);
    EXPECT_EQ(written, std::min(length, size - 1));
    EXPECT_EQ(std::string(area, written), std::string(full, written));
    EXPECT_EQ(area[written], '\0');
    EXPECT_EQ(std::string(area + size, 16), std::string(16, '#')) << "written past the buffer";
  }
  pause_toggle();
}

/* Window managers show the caption from _NET_WM_NAME (UTF-8) or WM_NAME (the
   locale's characters): only plain ASCII reaches both intact on every SDL
   and in every locale. */
TEST(CaptionTest, EveryCaptionIsPlainAscii) {
  play_start(7);
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
    for (uint8_t paused : {0, 1}) {
      pen.paint_element = &elements[i];
      pause_flag = paused;
      char caption[160];
      caption_format(caption, sizeof caption);
      SCOPED_TRACE(caption);
      for (const char *c = caption; *c; c++)
        EXPECT_TRUE(*c >= 0x20 && *c < 0x7f) << "byte " << (int)(unsigned char)*c;
    }
  pause_flag = 0;
}

} // namespace
