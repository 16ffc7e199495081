// The sector renderer: each sector is filled with its dominant colour, and
// only mixed or dirty sectors are then drawn cell by cell. A clean uniform
// sector must cost one fill and no cell reads; the tests prove "no reads" by
// hiding words in such sectors that would show, or abort, if read.

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstring>

#include "display.h"
#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"

namespace {

using namespace scene;

uint16_t pixel_at(SDL_Surface *surface, int x, int y) {
  if (SDL_MUSTLOCK(surface))
    SDL_LockSurface(surface);
  const uint16_t p = *(const uint16_t *)((const uint8_t *)surface->pixels + y * surface->pitch +
                                         x * surface->format->BytesPerPixel);
  if (SDL_MUSTLOCK(surface))
    SDL_UnlockSurface(surface);
  return p;
}

uint16_t colour(uint32_t element) {
  return elements[element].color;
}

::testing::AssertionResult every_pixel_shows_its_cell(SDL_Surface *surface) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++) {
      const uint16_t want = particle_color_get(sandbox_particle_get(x, y));
      const uint16_t got = pixel_at(surface, x, y);
      if (got != want)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << std::hex
                                             << got << ", its cell's colour is 0x" << want;
    }
  return ::testing::AssertionSuccess();
}

class DisplayTest : public SceneFixture {
protected:
  void SetUp() override {
    SceneFixture::SetUp();
    SDL_FillRect(screen, nullptr, 0x1234); // stale contents that must not survive
  }
};

TEST_F(DisplayTest, EveryPixelShowsItsCellAfterAFrame) {
  // Uniform blocks (walls, water), mixed blocks, and every element somewhere.
  fill_rect(0, 0, 319, 31, WALL);
  fill_rect(0, 160, 319, 239, WATER);
  for (int y = 40; y < 150; y++)
    for (int x = 0; x < 320; x++)
      if ((x * 7 + y * 13) % 5 == 0)
        put(x, y, (x + y) % ELEMENTS_MAX);
  for (int frame = 0; frame < 5; frame++)
    sandbox_update();
  ASSERT_TRUE(test_sectors_match_recount());

  const long draws = test_random::draws;
  sandbox_display_update();
  EXPECT_TRUE(every_pixel_shows_its_cell(screen));
  EXPECT_EQ(test_random::draws, draws) << "drawing draws nothing";
  EXPECT_EQ(dirty_sectors(), 0) << "drawing writes no cell";
}

TEST_F(DisplayTest, MixedSectorIsFilledWithItsDominantColourAndDrawnCellByCell) {
  fill_rect(32, 32, 47, 47, WATER);
  put(33, 35, SAND);
  put(47, 47, SAND);
  put(32, 32, OIL); // the top-left cell differs too
  sandbox_sectors_update();
  ASSERT_EQ(sandbox_sector_containing_particle_get(40, 40)->dominant_element, element_water_ptr);

  sandbox_display_update();
  EXPECT_EQ(pixel_at(screen, 40, 40), colour(WATER));
  EXPECT_EQ(pixel_at(screen, 33, 35), colour(SAND));
  EXPECT_EQ(pixel_at(screen, 47, 47), colour(SAND));
  EXPECT_EQ(pixel_at(screen, 32, 32), colour(OIL));
  EXPECT_TRUE(every_pixel_shows_its_cell(screen));
}

TEST_F(DisplayTest, CleanUniformSectorIsFilledWithoutReadingItsCells) {
  fill_rect(64, 64, 79, 79, WATER);
  sandbox_sectors_update();
  // Words stored behind the sectors' back; even an invalid one is never read.
  sandbox[sandbox_index(70, 70)] = SAND;
  sandbox[sandbox_index(71, 70)] = ELEMENTS_MAX;
  sandbox[sandbox_index(64, 64)] = ELEMENTS_MAX; // the top-left cell is not read either
  sandbox[sandbox_index(5, 5)] = FIRE;
  sandbox[sandbox_index(6, 5)] = ELEMENTS_MAX;
  sandbox[sandbox_index(0, 0)] = ELEMENTS_MAX;

  sandbox_display_update();
  EXPECT_EQ(pixel_at(screen, 70, 70), colour(WATER));
  EXPECT_EQ(pixel_at(screen, 71, 70), colour(WATER));
  EXPECT_EQ(pixel_at(screen, 5, 5), colour(NOTHING));
  EXPECT_EQ(pixel_at(screen, 6, 5), colour(NOTHING));
  EXPECT_EQ(pixel_at(screen, 64, 64), colour(WATER));
  EXPECT_EQ(pixel_at(screen, 0, 0), colour(NOTHING));
  EXPECT_EQ(pixel_at(screen, 319, 239), colour(NOTHING));
}

TEST_F(DisplayTest, DirtyUniformSectorIsDrawnCellByCell) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The summary still says "uniform nothing", but the write marked the sector.
  put(70, 70, SAND);
  ASSERT_TRUE(sandbox_sector_containing_particle_get(70, 70)->homogeneous_flag);
  sandbox_display_update();
  EXPECT_EQ(pixel_at(screen, 70, 70), colour(SAND));
  EXPECT_EQ(pixel_at(screen, 71, 70), colour(NOTHING));

  put(71, 70, ELEMENTS_MAX);
  EXPECT_DEATH(sandbox_display_update(), "index < ELEMENTS_MAX");
}

TEST_F(DisplayTest, BlocksTheUpdatePassRecountsItDrawsAndTheRendererLeaves) {
  // The recount at the end of the pass reads every cell of the blocks it
  // recounts and draws them into the picture; the renderer then reads no cell
  // of those blocks (a word hidden there is neither shown nor checked) and
  // still draws every other block. Anything drawn over the picture after that
  // (the pen's outline) is gone after the next frame's drawing.
  fill_rect(0, 0, 319, 31, WALL);
  fill_rect(100, 100, 140, 120, SAND);
  put(200, 200, FIRE);
  sandbox_update();
  const sandbox_sector_t *sand = sandbox_sector_containing_particle_get(120, 110);
  ASSERT_FALSE(sand->dirty_flag);
  const uint16_t shown = pixel_at(screen, 120, 110);
  EXPECT_EQ(shown, particle_color_get(sandbox_particle_get(120, 110)));
  const particle_t kept = sandbox[sandbox_index(120, 110)];
  sandbox[sandbox_index(120, 110)] = ELEMENTS_MAX; // behind the sectors' back
  sandbox_display_update();
  EXPECT_EQ(pixel_at(screen, 120, 110), shown);
  sandbox[sandbox_index(120, 110)] = kept;
  EXPECT_TRUE(every_pixel_shows_its_cell(screen));

  display_outline_draw(120, 110, 30, 0x1234);
  sandbox_display_update();
  EXPECT_TRUE(every_pixel_shows_its_cell(screen)) << "the outline is gone";
  sandbox_update();
  display_outline_draw(120, 110, 30, 0x1234);
  sandbox_display_update();
  EXPECT_TRUE(every_pixel_shows_its_cell(screen)) << "the outline is gone after a pass";
}

TEST_F(DisplayTest, DrawsThroughTheSurfacePitch) {
  // A surface wider than the field, in the screen's own format: pixel rows
  // are further apart than 320 pixels, and the extra columns stay untouched.
  SDL_Surface *video = screen;
  const SDL_PixelFormat *f = video->format;
  SDL_Surface *wide =
      SDL_CreateRGBSurface(SDL_SWSURFACE, 333, 240, 16, f->Rmask, f->Gmask, f->Bmask, f->Amask);
  ASSERT_NE(wide, nullptr);
  ASSERT_GT(wide->pitch, 320 * 2);
  SDL_FillRect(wide, nullptr, 0x1234);
  sandbox_display_init(wide, SANDBOX_WIDTH, SANDBOX_HEIGHT);

  fill_rect(0, 100, 319, 100, SAND);
  fill_rect(10, 10, 20, 200, WATER);
  put(319, 239, FIRE);
  sandbox_sectors_update();
  sandbox_display_update();
  EXPECT_TRUE(every_pixel_shows_its_cell(wide));
  for (int y = 0; y < 240; y++)
    for (int x = 320; x < 333; x++)
      ASSERT_EQ(pixel_at(wide, x, y), 0x1234) << "(" << x << ", " << y << ")";

  sandbox_display_init(video, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  SDL_FreeSurface(wide);
}

TEST_F(DisplayTest, ASurfaceThatNeedsALockIsDrawnOverFillsUnderTheLock) {
  // Mixed sectors are written two pixels per store where the surface needs no
  // lock; one that does takes the fill-then-differing-cells road, and both
  // must show the same picture.
  SDL_Surface *video = screen;
  const SDL_PixelFormat *f = video->format;
  SDL_Surface *locked =
      SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 16, f->Rmask, f->Gmask, f->Bmask, f->Amask);
  ASSERT_NE(locked, nullptr);
  locked->flags |= SDL_HWSURFACE; // the dummy driver locks it without complaint
  ASSERT_TRUE(SDL_MUSTLOCK(locked));
  SDL_FillRect(locked, nullptr, 0x1234);
  sandbox_display_init(locked, SANDBOX_WIDTH, SANDBOX_HEIGHT);

  fill_rect(0, 0, 319, 31, WALL);
  for (int y = 40; y < 150; y++)
    for (int x = 0; x < 320; x++)
      if ((x * 7 + y * 13) % 5 == 0)
        put(x, y, SAND + (x + y) % (ELEMENTS_MAX - SAND));
  sandbox_sectors_update();
  put(200, 200, FIRE); // a dirty uniform sector too
  sandbox_display_update();
  EXPECT_TRUE(every_pixel_shows_its_cell(locked));
  EXPECT_EQ(locked->locked, 0);

  sandbox_display_init(video, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  locked->flags &= ~SDL_HWSURFACE;
  SDL_FreeSurface(locked);
}

TEST_F(DisplayTest, ScreenHelpersWriteAtThePixelAddress) {
  screen_pixel_set(3, 2, 0xabcd);
  EXPECT_EQ(pixel_at(screen, 3, 2), 0xabcd);
  EXPECT_EQ(pixel_at(screen, 4, 2), 0x1234);
  EXPECT_EQ(pixel_at(screen, 3, 3), 0x1234);

  // Two adjacent pixels in one store, in the machine's byte order.
  const uint32_t two = 0x11112222u;
  screen_raw_set_pixels(10, 7, two);
  uint16_t halves[2];
  memcpy(halves, &two, sizeof halves);
  EXPECT_EQ(pixel_at(screen, 10, 7), halves[0]);
  EXPECT_EQ(pixel_at(screen, 11, 7), halves[1]);
  EXPECT_EQ(pixel_at(screen, 12, 7), 0x1234);
  // at an odd column too, where the pair does not start a 4-byte word
  screen_raw_set_pixels(21, 7, two);
  EXPECT_EQ(pixel_at(screen, 20, 7), 0x1234);
  EXPECT_EQ(pixel_at(screen, 21, 7), halves[0]);
  EXPECT_EQ(pixel_at(screen, 22, 7), halves[1]);
  EXPECT_EQ(pixel_at(screen, 23, 7), 0x1234);

  screen_rectangle_fill(100, 50, 3, 2, 0x0f0f);
  EXPECT_EQ(pixel_at(screen, 100, 50), 0x0f0f);
  EXPECT_EQ(pixel_at(screen, 102, 51), 0x0f0f);
  EXPECT_EQ(pixel_at(screen, 103, 51), 0x1234);
  EXPECT_EQ(pixel_at(screen, 102, 52), 0x1234);
}

} // namespace

// ---- the window: its scale, what it shows, the pen's outline ----

// The box's own picture takes every sector two pixels per store: its rows
// start on 4-byte boundaries wherever the linker puts it.
TEST(DisplayPictureTest, RowsStartOnFourByteBoundaries) {
  const SDL_Surface *picture = display_picture_plain();
  EXPECT_EQ((uintptr_t)picture->pixels % 4, 0u);
  EXPECT_EQ(picture->pitch % 4, 0);
  EXPECT_EQ(picture->format->BytesPerPixel, 2);
}

/* The box and the toolbar's panel beside it (from scale 2 on) fit. */
TEST(DisplayScaleTest, DefaultScaleFitsEightyFivePercentOfTheDesktop) {
  const struct {
    int width, height, scale;
  } cases[] = {
      {320, 240, 1},   {640, 480, 1},   {800, 600, 1},   {1280, 720, 2},  {1366, 768, 2},
      {1920, 1080, 3}, {2560, 1440, 5}, {3840, 2160, 7}, {7680, 4320, 8}, {0, 0, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(display_scale_default(c.width, c.height), c.scale) << c.width << "x" << c.height;
}

/* Full screen and a resized window take the largest whole scale whose box
   and panel fit: 1280x960 on 1920x1080. */
TEST(DisplayScaleTest, TheLargestScaleThatFitsWithThePanel) {
  const struct {
    int width, height, scale;
  } cases[] = {
      {320, 240, 1},  {799, 480, 1},  {800, 480, 2},   {1920, 1080, 4}, {1366, 768, 3},
      {1600, 960, 4}, {1599, 960, 3}, {3840, 2160, 8}, {100, 100, 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(display_scale_fit(c.width, c.height), c.scale) << c.width << "x" << c.height;
  EXPECT_EQ(display_group_width(4), 1280 + 2 * DISPLAY_PANEL_WIDTH);
  EXPECT_EQ(display_group_height(4), 960);
  EXPECT_EQ(display_group_width(1), 320) << "no panel beside the box at scale 1";
}

/* A window at scale k, put back to the tests' usual one afterwards. */
class ScaledWindowTest : public SceneFixture {
protected:
  void open(int scale) {
    ASSERT_NE(display_window_open(scale, 0), nullptr) << SDL_GetError();
    /* the box at the window's corner, the toolbar's panel beside it */
    ASSERT_EQ(display_window->w, display_group_width(scale));
    ASSERT_EQ(display_window->h, display_group_height(scale));
    ASSERT_EQ(display_box_x, 0);
    ASSERT_EQ(display_box_y, 0);
  }
  void TearDown() override {
    display_window_open(1, 0);
    SceneFixture::TearDown();
  }
  uint16_t window_at(int x, int y) {
    return *(const uint16_t *)((const uint8_t *)display_window->pixels + y * display_window->pitch +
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

TEST_F(ScaledWindowTest, EachCellIsABlockOfScaleByScalePixels) {
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    open(scale);
    EXPECT_EQ(screen == display_window, scale == 1) << "the picture is the window at scale 1";
    fill_rect(0, 0, 319, 15, WALL);
    for (int x = 0; x < 320; x += 3)
      put(x, 100 + x % 50, SAND);
    sandbox_sectors_update();
    sandbox_display_update();
    display_present();
    EXPECT_TRUE(
        window_shows([](int x, int y) { return particle_color_get(sandbox_particle_get(x, y)); }));
  }
}

/* Only sectors whose pixels changed are copied again: stale pixels put into
   the window by hand survive in a sector that did not change. */
TEST_F(ScaledWindowTest, OnlyChangedSectorsAreShownAgain) {
  open(2);
  sandbox_display_update();
  display_present();
  uint16_t *stale = (uint16_t *)display_window->pixels; /* sector 0's first pixel */
  *stale = 0x1234;
  put(200, 200, WATER); /* a change in another sector */
  sandbox_sectors_update();
  sandbox_display_update();
  display_present();
  EXPECT_EQ(*stale, 0x1234) << "an unchanged sector was copied again";
  EXPECT_EQ(window_at(400, 400), colour(WATER));
  EXPECT_EQ(window_at(401, 401), colour(WATER));
}

/* The outline is drawn over the picture, never into the grid, and after the
   pen moves the window shows the grid everywhere but on the new outline. */
TEST_F(ScaledWindowTest, TheOutlineLeavesNoTraceAndFollowsThePen) {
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
    display_present();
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
