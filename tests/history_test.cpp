/* Undo and redo (history): whole boxes kept and put back exactly. */
#include "boxfile_support.h"
#include "history.h"
#include "support.h"

using namespace boxfile_test;

namespace {

class History : public SandboxFixture {
protected:
  void SetUp() override {
    SandboxFixture::SetUp();
    history_init();
  }
  /* A change: recorded, then one cell painted in a place of its own. */
  void change(int i) {
    history_record();
    sandbox_particle_set(i % SANDBOX_WIDTH, 10 + i / SANDBOX_WIDTH,
                         (particle_t)(1 + i % (ELEMENTS_MAX - 1)));
  }
};

TEST_F(History, SixtyFourStepsBackAndForthAndTheSixtyFifthDropsTheOldest) {
  box_paint_every_element();
  uint64_t before[HISTORY_STEPS + 2];
  for (int i = 0; i <= HISTORY_STEPS; i++) { /* 65 changes */
    before[i] = scene_grid_hash();
    change(i);
  }
  const uint64_t last = scene_grid_hash();
  EXPECT_EQ(history_undo_count(), HISTORY_STEPS);
  for (int i = HISTORY_STEPS; i >= 1; i--) {
    ASSERT_TRUE(history_undo()) << i;
    EXPECT_EQ(scene_grid_hash(), before[i]) << "undo to before change " << i;
    EXPECT_TRUE(test_sectors_match_recount(false));
  }
  EXPECT_FALSE(history_undo()); /* the first change's step was dropped */
  EXPECT_EQ(scene_grid_hash(), before[1]);
  EXPECT_EQ(history_redo_count(), HISTORY_STEPS);
  for (int i = 2; i <= HISTORY_STEPS; i++) {
    ASSERT_TRUE(history_redo());
    EXPECT_EQ(scene_grid_hash(), before[i]);
  }
  ASSERT_TRUE(history_redo());
  EXPECT_EQ(scene_grid_hash(), last);
  EXPECT_FALSE(history_redo());

  /* a new change after undoing clears the redo steps */
  ASSERT_TRUE(history_undo());
  ASSERT_TRUE(history_undo());
  change(500);
  EXPECT_EQ(history_redo_count(), 0);
  EXPECT_FALSE(history_redo());
  ASSERT_TRUE(history_undo());
  EXPECT_EQ(scene_grid_hash(), before[HISTORY_STEPS - 1]);
}

TEST_F(History, UndoPutsBackTheBoxAsItWasJustBeforeTheUndoOnRedo) {
  change(1);
  for (int i = 0; i < 30; i++) /* the box moves on between the steps */
    scene_frame();
  sandbox_particle_set(5, 5, ELEMENT_SALT);
  sandbox_sectors_update();
  const uint64_t moved_on = scene_grid_hash();
  ASSERT_TRUE(history_undo());
  ASSERT_TRUE(history_redo());
  EXPECT_EQ(scene_grid_hash(), moved_on);
}

} // namespace

namespace {

/* The undo steps pack the grid by the box's own loop: the bytes a box's
   cells pack into, marks dropped; and unpacked, every cell written through
   the marking setter, every sector waiting for the pass. */
TEST_F(History, TheGridPacksAsItsCellsDoAndComesBackThroughTheMarkingSetter) {
  box_paint_every_element();
  sandbox[sandbox_index(3, 4)] |= PARTICLE_MOVED_BIT;
  sandbox[sandbox_index(319, 239)] |= PARTICLE_TRANSFORMED_BIT;
  static uint8_t cells[BOXFILE_CELLS], by_cells[BOXFILE_PACKED], by_grid[BOXFILE_PACKED];
  boxfile_cells_get(cells);
  boxfile_cells_pack(cells, by_cells);
  boxfile_grid_pack(by_grid);
  EXPECT_EQ(memcmp(by_grid, by_cells, BOXFILE_PACKED), 0);

  sandbox_clear();
  sandbox_sectors_update();
  for (sandbox_sector_t &sector : sandbox_sectors)
    sector.dirty_flag = 0;
  boxfile_grid_unpack(by_grid);
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      ASSERT_EQ(sandbox_particle_get(x, y), (particle_t)cells[y * SANDBOX_WIDTH + x])
          << "(" << x << ", " << y << ")";
  for (int s = 0; s < SANDBOX_SECTORS_COUNT; s++)
    ASSERT_TRUE(sandbox_sectors[s].dirty_flag) << "sector " << s;
}

} // namespace
