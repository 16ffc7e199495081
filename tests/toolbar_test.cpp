/*
 * Checks the toolbar panel from its table of controls up to clicks in a window. The layout tests
 * read toolbar_controls directly; the input tests queue SDL events, let dispatch() hand them on,
 * call pen_draw() and then look at the pen, the flags and the box's cells. ToolbarWindow opens a
 * window at scale 2 on top of that, so clicks go through the panel's offset and scale, and colours
 * are read back from the window's pixels. The program's state is global, so tests that look at
 * painted cells start from fresh_box(), and the window fixture puts the windowless picture back
 * when it ends.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "desktop.h"
#include "display.h"
#include "history.h"
#include "input_support.h"
#include "keep.h"
#include "notice.h"
#include "panel.h"
#include "toolbar.h"
#include "window.h"

using namespace input_test;

namespace {

/* ---- the layout as data ---- */

TEST(ToolbarLayout, ControlsLieInsideThePanelAndNeverOverlap) {
  // One entry per panel pixel, holding the index of the control that covers it. The free value is
  // -1, the same answer toolbar_hit gives where there is no control, so the two can be compared
  // directly further down.
  static int owner[DISPLAY_PANEL_HEIGHT][DISPLAY_PANEL_WIDTH];
  for (auto &row : owner)
    for (int &o : row)
      o = -1;
  for (int i = 0; i < TOOLBAR_CONTROLS; i++) {
    const toolbar_control_t &c = toolbar_controls[i];
    SCOPED_TRACE(::testing::Message() << "control " << i);
    // These checks are fatal because the loops below use the rectangle to index owner: a control
    // that left the panel would write outside the array.
    ASSERT_GT(c.w, 0);
    ASSERT_GT(c.h, 0);
    ASSERT_GE(c.x, 0);
    ASSERT_GE(c.y, 0);
    ASSERT_LE(c.x + c.w, DISPLAY_PANEL_WIDTH);
    ASSERT_LE(c.y + c.h, DISPLAY_PANEL_HEIGHT);
    for (int y = c.y; y < c.y + c.h; y++) {
      for (int x = c.x; x < c.x + c.w; x++) {
        // A pixel still at -1 is unclaimed. If two controls overlap, the second one fails here and
        // the message names both.
        ASSERT_EQ(owner[y][x], -1) << "(" << x << ", " << y << ") is also control " << owner[y][x];
        owner[y][x] = i;
      }
    }
  }
  /* hit testing finds exactly the control that owns each pixel */
  for (int y = 0; y < DISPLAY_PANEL_HEIGHT; y++)
    for (int x = 0; x < DISPLAY_PANEL_WIDTH; x++)
      ASSERT_EQ(toolbar_hit(x, y), owner[y][x]) << "(" << x << ", " << y << ")";
  // One pixel beyond each of the four edges. Width and height are themselves the first positions
  // outside, since the last valid ones are one less.
  for (auto [x, y] :
       {std::pair{-1, 0}, {0, -1}, {DISPLAY_PANEL_WIDTH, 0}, {0, DISPLAY_PANEL_HEIGHT}})
    EXPECT_EQ(toolbar_hit(x, y), -1) << "(" << x << ", " << y << ")";
}

TEST(ToolbarLayout, EveryElementEmitterAndCommandHasItsControl) {
  std::set<int> elements_seen;
  // Counts controls by emitter and by role. The second index is the kind minus TOOLBAR_EMITTER, so
  // the three emitter kinds must have consecutive values starting there.
  int per_emitter[EMITTERS_COUNT][3] = {};
  std::set<int> kinds;
  for (const toolbar_control_t &c : toolbar_controls) {
    kinds.insert(c.kind);
    if (c.kind == TOOLBAR_ELEMENT) {
      EXPECT_TRUE(elements_seen.insert(c.arg).second) << "element " << (int)c.arg << " twice";
    }
    if (c.kind == TOOLBAR_EMITTER || c.kind == TOOLBAR_EMITTER_LESS ||
        c.kind == TOOLBAR_EMITTER_MORE) {
      // Fatal, because arg is the array index on the next line.
      ASSERT_LT(c.arg, EMITTERS_COUNT);
      per_emitter[c.arg][c.kind - TOOLBAR_EMITTER]++;
    }
  }
  // Repeated args were reported above; the size of the set then shows that as many different args
  // turned up as there are elements.
  EXPECT_EQ(elements_seen.size(), (size_t)ELEMENTS_MAX);
  for (int e = 0; e < EMITTERS_COUNT; e++)
    for (int k = 0; k < 3; k++)
      EXPECT_EQ(per_emitter[e][k], 1) << "emitter " << e << " control " << k;
  for (int kind :
       {TOOLBAR_RADIUS, TOOLBAR_RADIUS_DOWN, TOOLBAR_RADIUS_UP, TOOLBAR_PAUSE, TOOLBAR_STEP,
        TOOLBAR_CLEAR, TOOLBAR_HELP, TOOLBAR_SAVE, TOOLBAR_OPEN, TOOLBAR_UNDO, TOOLBAR_REDO})
    EXPECT_EQ(kinds.count(kind), 1u) << "kind " << kind;
}

/* The index of the first control of a kind (and arg). */
int control_of(toolbar_kind_t kind, int arg = 0) {
  for (int i = 0; i < TOOLBAR_CONTROLS; i++)
    if (toolbar_controls[i].kind == kind && toolbar_controls[i].arg == arg)
      return i;
  // A non-fatal failure, since googletest's fatal assertions cannot be used in a function that
  // returns a value. The 0 after it is still a valid index, so the caller can carry on without
  // reading outside the table.
  ADD_FAILURE() << "no control of kind " << kind;
  return 0;
}

/* ---- the mouse, the number keys and the help, through the dispatcher ---- */

/* A button event where the pointer is, as SDL delivers it. */
void push_button_at(int button, bool down, int x, int y) {
  // The event maker is given no position, so the pointer's place is filled in here. SDL holds it
  // unsigned, so x and y must not be negative.
  SDL_Event e = play_mouse_button_event(button, down);
  e.button.x = (Uint16)x;
  e.button.y = (Uint16)y;
  push(e);
}

class ToolbarInput : public BoundFixture {
protected:
  // Press and release are both queued before the one dispatch, so the button is already up again
  // when pen_draw runs. A click must have its effect even so, and anything it would wrongly paint
  // shows up in the cells at once.
  void click(int button, int x, int y) {
    push_mouse_motion(x, y);
    push_button_at(button, true, x, y);
    push_button_at(button, false, x, y);
    dispatch();
    pen_draw();
  }
};

TEST_F(ToolbarInput, RightButtonErasesWhileHeldAndLeavesThePaintElement) {
  fresh_box();
  for (int x = 40; x < 60; x++)
    sandbox_particle_init(x, 50, element_sand_ptr);
  // Radius 0 makes the eraser one cell wide, so the row shows exactly which columns were passed
  // over.
  pen.radius = 0;
  push_mouse_motion(40, 50);
  push_button_at(SDL_BUTTON_RIGHT, true, 40, 50);
  dispatch();
  pen_draw();
  // A single motion from 40 to 49: the cells in between must be erased too, not just the two ends.
  // Columns 40 to 49 end up empty and 50 to 59 keep their sand.
  push_mouse_motion(49, 50);
  dispatch();
  pen_draw();
  for (int x = 40; x < 60; x++)
    EXPECT_EQ(sandbox_particle_get(x, 50) != 0, x >= 50) << "column " << x;
  EXPECT_EQ(pen.paint_element, element_wall_ptr) << "the paint element stays";
  push_button_at(SDL_BUTTON_RIGHT, false, 49, 50);
  dispatch();
  pen_draw();
  /* the left button paints the element again */
  click(SDL_BUTTON_LEFT, 45, 50);
  EXPECT_EQ(particle_element_get(sandbox_particle_get(45, 50)), element_wall_ptr);
  /* a quick right click erases one disc */
  click(SDL_BUTTON_RIGHT, 55, 50);
  EXPECT_EQ(sandbox_particle_get(55, 50), 0u);
  EXPECT_EQ(pen.erase_flag, 0);
}

/* While the right button erases, the pen's outline is the eraser's. */
TEST_F(ToolbarInput, TheOutlineIsTheErasersWhileTheRightButtonIsHeld) {
  auto outline_at_left_edge = [] {
    // The pitch counts bytes, so the row is found on a byte pointer and the column is doubled for
    // 16-bit pixels. With radius 2 this reads column 98, at byte 196 of row 100.
    return *(const uint16_t *)((const uint8_t *)screen.pixels + 100 * screen.pitch +
                               (100 - pen.radius) * 2);
  };
  push_mouse_motion(100, 100);
  play_frame(1);
  EXPECT_EQ(outline_at_left_edge(), element_wall_ptr->color);
  push_button_at(SDL_BUTTON_RIGHT, true, 100, 100);
  play_frame(2);
  EXPECT_EQ(outline_at_left_edge(), display_color(192, 192, 192));
  push_button_at(SDL_BUTTON_RIGHT, false, 100, 100);
  play_frame(3);
  EXPECT_EQ(outline_at_left_edge(), element_wall_ptr->color);
}

TEST_F(ToolbarInput, MiddleButtonPicksTheElementUnderThePointerAndPaintsNothing) {
  fresh_box();
  sandbox_particle_init(70, 80, &elements[ELEMENT_FIRE]);
  // Taken after the fire cell is laid, so the comparison at the end covers both picks, the one on
  // fire and the one on an empty cell.
  const auto before = painted_cells();
  click(SDL_BUTTON_MIDDLE, 70, 80);
  EXPECT_EQ(pen.paint_element, &elements[ELEMENT_FIRE]);
  click(SDL_BUTTON_MIDDLE, 10, 10);
  EXPECT_EQ(pen.paint_element, element_nothing_ptr) << "an empty cell picks nothing";
  EXPECT_EQ(painted_cells(), before);
}

TEST_F(ToolbarInput, TheWheelDoublesAndHalvesTheRadiusAndPaintsNothing) {
  fresh_box();
  // Traced from a starting radius of 2: 4, 8, then 4, 2, 1, and a last step down that stays at 1.
  // SDL reports the wheel as buttons, and click sends a press and a release, so a release that
  // counted as well would give 8 after the first step.
  const struct {
    int button, radius;
  } steps[] = {{SDL_BUTTON_WHEELUP, 4},   {SDL_BUTTON_WHEELUP, 8},   {SDL_BUTTON_WHEELDOWN, 4},
               {SDL_BUTTON_WHEELDOWN, 2}, {SDL_BUTTON_WHEELDOWN, 1}, {SDL_BUTTON_WHEELDOWN, 1}};
  for (const auto &s : steps) {
    click(s.button, 100, 100);
    EXPECT_EQ(pen.radius, s.radius);
  }
  EXPECT_TRUE(painted_cells().empty());
}

TEST_F(ToolbarInput, NumberKeysChooseElementsDirectly) {
  const struct {
    int key;
    sandbox_element_t *element;
  } keys[] = {{SDLK_1, element_wall_ptr},         {SDLK_2, element_sand_ptr},
              {SDLK_3, element_water_ptr},        {SDLK_4, element_oil_ptr},
              {SDLK_5, element_salt_ptr},         {SDLK_6, &elements[ELEMENT_SALT_WATER]},
              {SDLK_7, &elements[ELEMENT_STEAM]}, {SDLK_8, &elements[ELEMENT_PLANT]},
              {SDLK_9, &elements[ELEMENT_FIRE]},  {SDLK_0, element_nothing_ptr}};
  for (const auto &k : keys) {
    push_key(k.key, true);
    dispatch();
    EXPECT_EQ(pen.paint_element, k.element) << "key " << k.key;
    // The release is checked as well: it must leave the choice made by the press alone.
    push_key(k.key, false);
    dispatch();
    EXPECT_EQ(pen.paint_element, k.element) << "key " << k.key << " released";
  }
}

TEST_F(ToolbarInput, HelpOpensWithF1OrQuestionMarkAndClosesOnAClickWithoutPainting) {
  fresh_box();
  EXPECT_GT(toolbar_hint_frames, 0) << "the start shows the hint";
  // Each key takes the help from closed to page 1, page 2 and closed again, so the second key
  // starts where the first did. The later presses come with no release between them and still turn
  // the page.
  for (int key : {SDLK_F1, SDLK_SLASH}) {
    push_key(key, true);
    push_key(key, false);
    dispatch();
    EXPECT_EQ(toolbar_help_page, 1) << "key " << key;
    EXPECT_EQ(toolbar_hint_frames, 0) << "the hint goes once a key is pressed";
    push_key(key, true);
    dispatch();
    EXPECT_EQ(toolbar_help_page, 2) << "key " << key << " again: the second page";
    push_key(key, true);
    dispatch();
    EXPECT_EQ(toolbar_help_page, 0) << "key " << key << " after the last page";
  }
  push_key(SDLK_F1, true);
  dispatch();
  push_key(SDLK_ESCAPE, true);
  dispatch();
  EXPECT_EQ(toolbar_help_page, 0) << "Escape closes";
  push_key(SDLK_F1, true);
  dispatch();
  click(SDL_BUTTON_LEFT, 100, 100);
  EXPECT_EQ(toolbar_help_page, 0) << "a click closes";
  EXPECT_TRUE(painted_cells().empty()) << "the closing click paints nothing";
}

/* ---- the panel in a window ---- */

class ToolbarWindow : public ToolbarInput {
protected:
  // The base fixture comes first, then the window, then desktop_bind. TearDown goes back to scale
  // 1 and the windowless picture before the base fixture is taken down, so later tests don't
  // inherit this layout.
  void SetUp() override {
    ToolbarInput::SetUp();
    test_window_open(2);
    desktop_bind();
  }
  void TearDown() override {
    window_open(1, 0);
    test_picture_init();
    ToolbarInput::TearDown();
  }
  /* The panel as the desktop shows it after a frame: painted again when
     what it shows changed, and copied into the window. */
  void panel_show() {
    // Copies only when panel_update reports a change; otherwise the window keeps the pixels of the
    // last copy, and those are what window_at reads.
    if (panel_update()) {
      const display_picture_t panel = panel_picture();
      window_panel_show(&panel);
    }
  }
  /* The window position of a control's middle. */
  std::pair<int, int> at(int index) {
    // Panel coordinates are scaled and then moved by the panel's corner. A control at x 10 and 20
    // wide has its middle at 20, which is 20 window pixels from the panel's edge at panel scale 1
    // and 40 at scale 2.
    const toolbar_control_t &c = toolbar_controls[index];
    return {display_panel_x + (c.x + c.w / 2) * display_panel_scale,
            display_panel_y + (c.y + c.h / 2) * display_panel_scale};
  }
  void press(int index) {
    auto [x, y] = at(index);
    click(SDL_BUTTON_LEFT, x, y);
  }
  // Takes window pixels, not box cells: at scale 2 a cell covers two of them each way.
  uint16_t window_at(int x, int y) {
    return *(const uint16_t *)((const uint8_t *)window_surface->pixels + y * window_surface->pitch +
                               x * 2);
  }
};

TEST_F(ToolbarWindow, ThePanelSitsBesideTheBoxAndEveryControlWorksByClick) {
  ASSERT_EQ(display_panel_scale, 1);
  // The box is drawn at scale 2, so the panel begins right after twice the box's width, while its
  // own scale is 1.
  EXPECT_EQ(display_panel_x, display_box_x + SANDBOX_WIDTH * 2);
  fresh_box();
  press(control_of(TOOLBAR_ELEMENT, 9));
  EXPECT_EQ(pen.paint_element, &elements[ELEMENT_FIRE]);
  press(control_of(TOOLBAR_RADIUS_UP));
  // The radius goes from 2 to 4 here, and the two presses of the other button bring it down
  // through 2 to 1.
  EXPECT_EQ(pen.radius, 4);
  press(control_of(TOOLBAR_RADIUS_DOWN));
  press(control_of(TOOLBAR_RADIUS_DOWN));
  EXPECT_EQ(pen.radius, 1);
  press(control_of(TOOLBAR_EMITTER, 1));
  EXPECT_EQ(emitter_water.enabled_flag, 0);
  // Emitter 0 is looked at as well, to show that the click switched off just the one it was aimed
  // at.
  EXPECT_EQ(emitter_sand.enabled_flag, 1);
  press(control_of(TOOLBAR_EMITTER_MORE, 2));
  // Compared with a small tolerance, as values like 0.35 have no exact binary form.
  EXPECT_FLOAT_EQ(emitter_oil.flow, 0.35f);
  press(control_of(TOOLBAR_EMITTER_LESS, 3));
  EXPECT_FLOAT_EQ(emitter_salt.flow, 0.25f);
  press(control_of(TOOLBAR_PAUSE));
  EXPECT_EQ(pause_flag, 1);
  press(control_of(TOOLBAR_STEP));
  EXPECT_EQ(pause_step_flag, 1);
  press(control_of(TOOLBAR_PAUSE));
  EXPECT_EQ(pause_flag, 0);
  EXPECT_TRUE(painted_cells().empty()) << "clicks on the panel paint nothing";
  sandbox_particle_init(5, 5, element_sand_ptr);
  press(control_of(TOOLBAR_CLEAR));
  EXPECT_TRUE(painted_cells().empty());
  press(control_of(TOOLBAR_HELP));
  EXPECT_EQ(toolbar_help_page, 1);
}

/* Undo and redo sink into the panel's ground while there is nothing to
   undo or redo, and work by click when there is; save and open keep the box
   in the player's folder (a fresh one here; the handheld's slot there) and
   bring it back. */
TEST_F(ToolbarWindow, UndoRedoGreyWithNothingToDoSaveAndOpenKeepTheBox) {
  // An array rather than a pointer to a literal, because mkdtemp writes the name it chose over the
  // X's.
  char folder[] = "/tmp/tumblegrit-toolbar-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const char *xdg = getenv("XDG_DATA_HOME");
  // Copied into a string, since the pointer from getenv may no longer hold once setenv changes the
  // variable.
  const std::string saved_xdg = xdg ? xdg : "";
  setenv("XDG_DATA_HOME", folder, 1);
  const uint16_t inert = display_color(16, 16, 16), live = display_color(64, 64, 72);
  // Reads the control's background 3 pixels in from its corner, after bringing the window up to
  // date. The offsets are not multiplied by a scale, which holds while the panel is shown at scale
  // 1.
  auto ground = [&](toolbar_kind_t kind) {
    const toolbar_control_t &c = toolbar_controls[control_of(kind)];
    panel_show();
    return window_at(display_panel_x + c.x + 3, display_panel_y + c.y + 3);
  };
  fresh_box();
  // Starts the history at the empty box, so neither undo nor redo has a step yet.
  history_init();
  EXPECT_EQ(ground(TOOLBAR_UNDO), inert);
  EXPECT_EQ(ground(TOOLBAR_REDO), inert);
  EXPECT_EQ(ground(TOOLBAR_SAVE), live);
  press(control_of(TOOLBAR_UNDO)); /* nothing to undo: nothing happens */
  EXPECT_TRUE(painted_cells().empty());

  // Cell (100, 50) at box scale 2 lies 200 pixels right of and 100 below the box's corner.
  click(SDL_BUTTON_LEFT, display_box_x + 2 * 100, display_box_y + 2 * 50);
  // The stroke's cells are kept as the reference for both the redo and the box opened from the
  // saved file.
  const auto stroke = painted_cells();
  ASSERT_FALSE(stroke.empty());
  EXPECT_EQ(ground(TOOLBAR_UNDO), live);
  EXPECT_EQ(ground(TOOLBAR_REDO), inert);
  press(control_of(TOOLBAR_UNDO));
  EXPECT_TRUE(painted_cells().empty());
  EXPECT_EQ(ground(TOOLBAR_UNDO), inert);
  EXPECT_EQ(ground(TOOLBAR_REDO), live);
  press(control_of(TOOLBAR_REDO));
  EXPECT_EQ(painted_cells(), stroke);
  EXPECT_EQ(ground(TOOLBAR_REDO), inert);

  /* the handheld saves into its one slot beside the game: none before */
  char kept[KEEP_PATH_SIZE];
  EXPECT_TRUE(keep_directory(kept, sizeof kept));
  // The result is ignored: it makes no difference if there was no such file to remove.
  unlink((std::string(kept) + "/slot.png").c_str());
  press(control_of(TOOLBAR_SAVE));
  const char *notice = notice_get();
  EXPECT_TRUE(notice && strncmp(notice, "saved ", 6) == 0) << (notice ? notice : "no notice");
  // Emptied before opening, so the stroke seen afterwards can only have come from the file.
  press(control_of(TOOLBAR_CLEAR));
  EXPECT_TRUE(painted_cells().empty());
  press(control_of(TOOLBAR_OPEN));
  EXPECT_EQ(painted_cells(), stroke) << "the saved box opened";
  press(control_of(TOOLBAR_UNDO)); /* the open was a change */
  // Undo goes back to the cleared box and not further, so the open counts as a step of its own,
  // after the clear.
  EXPECT_TRUE(painted_cells().empty());

  // An empty value is treated like a variable that was not set, as the XDG rules for these folders
  // do.
  if (saved_xdg.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  EXPECT_EQ(system((std::string("rm -rf '") + folder + "'").c_str()), 0);
}

TEST_F(ToolbarWindow, ThePanelShowsThePaintElementTheKeysChose) {
  const uint16_t mark = display_color(255, 255, 255);
  for (int element : {9, 3, 0}) {
    SCOPED_TRACE(::testing::Message() << "element " << element);
    // SDL's digit keys have consecutive codes, so adding the number gives the key. For these three
    // the digit is also the element's index, which the comparison below relies on.
    push_key(SDLK_0 + element, true);
    dispatch();
    panel_show();
    for (int e = 0; e < (int)ELEMENTS_MAX; e++) {
      const toolbar_control_t &c = toolbar_controls[control_of(TOOLBAR_ELEMENT, e)];
      const int x = display_panel_x + c.x, y = display_panel_y + c.y;
      // The corner pixel carries the white mark on the chosen element alone, while the pixel 5
      // further in must show the element's own colour whether it is chosen or not.
      EXPECT_EQ(window_at(x, y) == mark, e == element) << "the mark on element " << e;
      EXPECT_EQ(window_at(x + 5, y + 5), elements[e].color) << "the swatch of element " << e;
    }
  }
}

TEST_F(ToolbarWindow, AResizedWindowKeepsAWholeScaleCentred) {
  window_resize(1000, 800);
  ASSERT_EQ(window_surface->w, 1000);
  ASSERT_EQ(window_surface->h, 800);
  // At scale 3 a box 320 cells wide takes 960 pixels, which leaves 40 for the panel.
  EXPECT_EQ(display_scale, 2) << "scale 3 and its panel are wider than 1000";
  EXPECT_EQ(display_box_x, (1000 - window_group_width(2)) / 2);
  EXPECT_EQ(display_box_y, (800 - window_group_height(2)) / 2);
  window_resize(2000, 1100);
  // Here the height decides: scale 4 needs 960 rows for the box, and scale 5 would need 1200 of
  // the 1100.
  EXPECT_EQ(display_scale, 4);
  EXPECT_EQ(display_box_x, (2000 - window_group_width(4)) / 2);
  /* the pointer maps to cells from the box's corner */
  EXPECT_EQ(display_cell_x(display_box_x + 4 * 10 + 3), 10);
  EXPECT_EQ(display_cell_y(display_box_y + 4 * 20), 20);
  // One pixel left of the box must not count as column 0. Plain integer division would give 0 for
  // -1 / 4, so this holds the mapping to rounding down.
  EXPECT_EQ(display_cell_x(display_box_x - 1), -1);
  fresh_box();
  pen.radius = 0;
  // Aimed inside the cell rather than at its corner: offsets 401 and 202 divided by 4 still give
  // cell (100, 50).
  click(SDL_BUTTON_LEFT, display_box_x + 4 * 100 + 1, display_box_y + 4 * 50 + 2);
  EXPECT_EQ(painted_cells(), (std::vector<std::pair<int, int>>{{100, 50}}));
  window_resize(200, 100);
  EXPECT_EQ(window_surface->w, SANDBOX_WIDTH) << "never smaller than the box";
  EXPECT_EQ(display_scale, 1);
}

/* The help, the hint and (at scale 1, paused) the panel are drawn over the
   picture after the update pass drew the blocks it recounted into it; the
   next drawing shows the grid again everywhere, those blocks included. */
TEST_F(ToolbarWindow, WhatIsDrawnOverTheBoxIsGoneAfterTheNextDrawing) {
  const struct {
    const char *what;
    int scale;
    uint8_t help, paused;
    int hint;
  } cases[] = {{"help", 2, 1, 0, 0}, {"hint", 2, 0, 0, 5}, {"panel over the box", 1, 0, 1, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(window_open(c.scale, 0), nullptr) << SDL_GetError();
    ASSERT_NE(sandbox_picture_pixels, nullptr) << "the update pass draws into the picture";
    // The update pass and the overlays must share one picture, or the check at the end would prove
    // nothing.
    ASSERT_EQ(sandbox_picture_pixels, screen.pixels);
    fresh_box();
    // Every other row is left empty so the particles have room to move, which gives the update
    // pass changed blocks to draw into the picture.
    for (int y = 20; y < 230; y += 2)
      for (int x = 0; x < SANDBOX_WIDTH; x++)
        sandbox_particle_init(x, y, x % 3 ? element_sand_ptr : element_water_ptr);
    sandbox_update();
    toolbar_help_page = c.help;
    toolbar_hint_frames = c.hint;
    pause_flag = c.paused;
    panel_paint_over_box();
    // With the flags cleared, the second call stands for the next frame. The overlay's pixels are
    // still to be replaced then, and sandbox_display_update has to bring the grid back over them.
    toolbar_help_page = 0;
    toolbar_hint_frames = 0;
    pause_flag = 0;
    panel_paint_over_box();
    sandbox_display_update();
    for (int y = 0; y < SANDBOX_HEIGHT; y++)
      for (int x = 0; x < SANDBOX_WIDTH; x++)
        ASSERT_EQ(*(const uint16_t *)((const uint8_t *)screen.pixels + y * screen.pitch + x * 2),
                  particle_color_get(sandbox_particle_get(x, y)))
            << "(" << x << ", " << y << ")";
  }
}

/* Resizes come through the intake in order with the motions around them;
   a run of them is laid out once, at the last size. */
TEST_F(ToolbarWindow, ResizesThroughTheIntakeAreLaidOutInOrderOnceARun) {
  auto resize = [](int w, int h) {
    SDL_Event e = {};
    e.type = SDL_VIDEORESIZE;
    e.resize.w = w;
    e.resize.h = h;
    return e;
  };
  // Noted before the events go in, so the difference after dispatch is the number of layouts made
  // for the run.
  const unsigned int serial = window_layout_serial;
  for (const SDL_Event &e : {resize(700, 600), resize(1000, 800), resize(2000, 1100)})
    ASSERT_TRUE(eventhandler_event_intake(&e));
  /* where cell (100, 50) is once the window is 2000x1100, at scale 4 */
  const int x = (2000 - window_group_width(4)) / 2 + 4 * 100 + 1;
  const int y = (1100 - window_group_height(4)) / 2 + 4 * 50 + 1;
  // The position is worked out for the window as it will be after the last resize. Mapped by the
  // layout in force when it is queued, it would not land on cell (100, 50).
  const SDL_Event motion = play_mouse_motion_event(x, y);
  ASSERT_TRUE(eventhandler_event_intake(&motion));
  dispatch();
  EXPECT_EQ(window_layout_serial, serial + 1) << "three resizes in a row, one layout";
  EXPECT_EQ(window_surface->w, 2000);
  EXPECT_EQ(display_scale, 4);
  EXPECT_EQ(pen.x, 100) << "the motion after the resize maps by the new layout";
  EXPECT_EQ(pen.y, 50);
}

/* At scale 1 the window is the box: the panel covers its right half while
   paused, and only then takes the clicks there. */
TEST_F(ToolbarInput, AtScaleOneThePanelCoversTheBoxOnlyWhilePaused) {
  fresh_box();
  const toolbar_control_t &fire = toolbar_controls[control_of(TOOLBAR_ELEMENT, 9)];
  // At scale 1 the panel lies against the box's right edge, so its left side is the box's width
  // less its own. Its top is the box's top, so y needs no offset.
  const int x = SANDBOX_WIDTH - DISPLAY_PANEL_WIDTH + fire.x + fire.w / 2;
  const int y = fire.y + fire.h / 2;
  pause_flag = 0;
  click(SDL_BUTTON_LEFT, x, y);
  EXPECT_EQ(pen.paint_element, element_wall_ptr);
  EXPECT_FALSE(painted_cells().empty()) << "running, a click there paints";
  // Clears what the first click painted, so an empty box at the end speaks for the paused click
  // alone.
  fresh_box();
  pause_flag = 1;
  click(SDL_BUTTON_LEFT, x, y);
  EXPECT_EQ(pen.paint_element, &elements[ELEMENT_FIRE]);
  EXPECT_TRUE(painted_cells().empty()) << "paused, it chooses";
  // The flag is global, so it is put back to running for whatever comes next.
  pause_flag = 0;
}

} // namespace
