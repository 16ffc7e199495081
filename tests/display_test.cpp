// The sector renderer: each sector is filled with its dominant colour, and
// only mixed or dirty sectors are then drawn cell by cell. A clean uniform
// sector must cost one fill and no cell reads; the tests prove "no reads" by
// hiding words in such sectors that would show, or abort, if read.

#include <gtest/gtest.h>

#include <cstring>

#include "display.h"
#include "sandbox.h"
#include "sandbox_scene.h"
#include "support.h"

namespace {

using namespace scene;

uint16_t pixel_at(const display_picture_t &picture, int x, int y) {
  return *(const uint16_t *)((const uint8_t *)picture.pixels + y * picture.pitch + x * 2);
}

uint16_t colour(uint32_t element) {
  return elements[element].color;
}

::testing::AssertionResult every_pixel_shows_its_cell(const display_picture_t &picture) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++) {
      const uint16_t want = particle_color_get(sandbox_particle_get(x, y));
      const uint16_t got = pixel_at(picture, x, y);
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
    screen_rectangle_fill(0, 0, SANDBOX_WIDTH, SANDBOX_HEIGHT,
                          0x1234); // stale contents that must not survive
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

TEST_F(DisplayTest, DrawsThroughThePicturesPitch) {
  // A picture wider than the field (a host's own): pixel rows are further
  // apart than 320 pixels, and the extra columns stay untouched.
  constexpr int WIDE = 334; /* rows of 668 bytes, still 4-byte aligned */
  alignas(uint32_t) static uint16_t wide_pixels[SANDBOX_HEIGHT][WIDE];
  for (auto &row : wide_pixels)
    for (uint16_t &pixel : row)
      pixel = 0x1234;
  sandbox_display_init(&wide_pixels[0][0], (int)sizeof wide_pixels[0], WIDE, SANDBOX_HEIGHT);
  const display_picture_t wide = screen;

  fill_rect(0, 100, 319, 100, SAND);
  fill_rect(10, 10, 20, 200, WATER);
  put(319, 239, FIRE);
  sandbox_sectors_update();
  sandbox_display_update();
  EXPECT_TRUE(every_pixel_shows_its_cell(wide));
  for (int y = 0; y < 240; y++)
    for (int x = 320; x < WIDE; x++)
      ASSERT_EQ(wide_pixels[y][x], 0x1234) << "(" << x << ", " << y << ")";
  sandbox_display_init(nullptr, 0, SANDBOX_WIDTH, SANDBOX_HEIGHT);
}

// Every row takes 32-bit stores, two pixels at once: a picture whose rows
// do not start on 4-byte boundaries is a host's mistake, refused at once.
TEST_F(DisplayTest, APictureWhoseRowsAreNotWordAlignedIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  alignas(uint32_t) static uint16_t pixels[SANDBOX_HEIGHT + 1][SANDBOX_WIDTH + 2];
  EXPECT_DEATH(
      sandbox_display_init(&pixels[0][1], (int)sizeof pixels[0], SANDBOX_WIDTH, SANDBOX_HEIGHT),
      "pitch & 3");
  EXPECT_DEATH(
      sandbox_display_init(&pixels[0][0], SANDBOX_WIDTH * 2 + 2, SANDBOX_WIDTH, SANDBOX_HEIGHT),
      "pitch & 3");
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

// The box's own picture takes every sector two pixels per store: its rows
// start on 4-byte boundaries wherever the linker puts it.
TEST(DisplayPictureTest, RowsStartOnFourByteBoundaries) {
  const display_picture_t picture = display_picture_own();
  EXPECT_EQ((uintptr_t)picture.pixels % 4, 0u);
  EXPECT_EQ(picture.pitch % 4, 0);
  EXPECT_EQ(picture.width, SANDBOX_WIDTH);
  EXPECT_EQ(picture.height, SANDBOX_HEIGHT);
}
