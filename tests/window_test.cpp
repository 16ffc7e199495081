// The desktop's window: its scale beside the toolbar's panel, each cell a
// block of pixels, only changed sectors shown again, the pen's outline.

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstring>

#include "display.h"
#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"
#include "window.h"

namespace {

using namespace scene;

uint16_t colour(uint32_t element) {
  return elements[element].color;
}

/* The box and the toolbar's panel beside it (from scale 2 on) fit. */
TEST(WindowScaleTest, DefaultScaleFitsEightyFivePercentOfTheDesktop) {
  const struct {
    int width, height, scale;
  } cases[] = {
      {320, 240, 1},   {640, 480, 1},   {800, 600, 1},   {1280, 720, 2},  {1366, 768, 2},
      {1920, 1080, 3}, {2560, 1440, 5}, {3840, 2160, 7}, {7680, 4320, 8}, {0, 0, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(window_scale_default(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

/* Full screen and a resized window take the largest whole scale whose box
   and panel fit: 1280x960 on 1920x1080. */
TEST(WindowScaleTest, TheLargestScaleThatFitsWithThePanel) {
  const struct {
    int width, height, scale;
  } cases[] = {
      {320, 240, 1},  {799, 480, 1},  {800, 480, 2},   {1920, 1080, 4}, {1366, 768, 3},
      {1600, 960, 4}, {1599, 960, 3}, {3840, 2160, 8}, {100, 100, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(window_scale_fit(c.width, c.height), c.scale) << c.width << "x" << c.height;
  EXPECT_EQ(window_group_width(4), 1280 + 2 * DISPLAY_PANEL_WIDTH);
  EXPECT_EQ(window_group_height(4), 960);
  EXPECT_EQ(window_group_width(1), 320) << "no panel beside the box at scale 1";
}

/* A window at scale k, put back to the tests' usual one afterwards. */
class WindowTest : public SceneFixture {
protected:
  void open(int scale) {
    test_window_open(scale);
    /* the box at the window's corner, the toolbar's panel beside it */
    ASSERT_EQ(window_surface->w, window_group_width(scale));
    ASSERT_EQ(window_surface->h, window_group_height(scale));
    ASSERT_EQ(display_box_x, 0);
    ASSERT_EQ(display_box_y, 0);
  }
  void TearDown() override {
    window_open(1, 0);
    test_picture_init();
    SceneFixture::TearDown();
  }
  uint16_t window_at(int x, int y) {
    return *(const uint16_t *)((const uint8_t *)window_surface->pixels + y * window_surface->pitch +
                               x * 2);
  }
  /* Every window pixel shows its cell's colour, but where `except` says the
     cell's colour is another; the first pixel that does not, or none. */
  template <typename F>::testing::AssertionResult window_shows(F want) {
    const int k = display_scale;
    for (int y = 0; y < SANDBOX_HEIGHT * k; y++)
      for (int x = 0; x < SANDBOX_WIDTH * k; x++)
        if (window_at(x, y) != want(x / k, y / k))
          return ::testing::AssertionFailure()
                 << "window pixel (" << x << ", " << y << ") is 0x" << std::hex << window_at(x, y)
                 << ", want 0x" << want(x / k, y / k);
    return ::testing::AssertionSuccess();
  }
};

TEST_F(WindowTest, EachCellIsABlockOfScaleByScalePixels) {
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    open(scale);
    EXPECT_EQ(screen.pixels == window_surface->pixels, scale == 1)
        << "the picture is the window at scale 1";
    fill_rect(0, 0, 319, 15, WALL);
    for (int x = 0; x < 320; x += 3)
      put(x, 100 + x % 50, SAND);
    sandbox_sectors_update();
    sandbox_display_update();
    window_present();
    EXPECT_TRUE(
        window_shows([](int x, int y) { return particle_color_get(sandbox_particle_get(x, y)); }));
  }
}

/* Only sectors whose pixels changed are copied again: stale pixels put into
   the window by hand survive in a sector that did not change. */
TEST_F(WindowTest, OnlyChangedSectorsAreShownAgain) {
  open(2);
  sandbox_display_update();
  window_present();
  uint16_t *stale = (uint16_t *)window_surface->pixels; /* sector 0's first pixel */
  *stale = 0x1234;
  put(200, 200, WATER); /* a change in another sector */
  sandbox_sectors_update();
  sandbox_display_update();
  window_present();
  EXPECT_EQ(*stale, 0x1234) << "an unchanged sector was copied again";
  EXPECT_EQ(window_at(400, 400), colour(WATER));
  EXPECT_EQ(window_at(401, 401), colour(WATER));
}

/* The outline is drawn over the picture, never into the grid, and after the
   pen moves the window shows the grid everywhere but on the new outline. */
TEST_F(WindowTest, TheOutlineLeavesNoTraceAndFollowsThePen) {
  open(3);
  fill_rect(100, 100, 220, 200, WATER);
  sandbox_sectors_update();
  const uint64_t grid = scene_grid_hash();
  struct Pen {
    int x, y, radius;
  };
  for (const Pen &p : {Pen{150, 120, 8}, Pen{160, 140, 3}, Pen{0, 0, 5}, Pen{319, 239, 1}}) {
    SCOPED_TRACE(::testing::Message()
                 << "pen at (" << p.x << ", " << p.y << ") radius " << p.radius);
    sandbox_display_update();
    display_outline_draw(p.x, p.y, p.radius, colour(SALT));
    window_present();
    EXPECT_EQ(scene_grid_hash(), grid);
    auto in_disc = [&](int x, int y) {
      return (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) <= p.radius * p.radius;
    };
    int outline_cells = 0;
    EXPECT_TRUE(window_shows([&](int x, int y) {
      const bool outline = in_disc(x, y) && (!in_disc(x - 1, y) || !in_disc(x + 1, y) ||
                                             !in_disc(x, y - 1) || !in_disc(x, y + 1));
      outline_cells += outline;
      return outline ? colour(SALT) : particle_color_get(sandbox_particle_get(x, y));
    }));
    EXPECT_GT(outline_cells, 0);
  }
  EXPECT_EQ(dirty_sectors(), 0);
}

} // namespace
