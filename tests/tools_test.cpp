/*
** The drawing tools: each operation on small boxes against the cells it
** must write, drawn as maps; the drags as the player makes them (mouse,
** Shift and Ctrl, Escape, the console's button and stick), one undo step
** each; stamps copied, pasted, saved and opened again; and that no tool
** draws from the shared random sequence.
*/
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#include "boxfile.h"
#include "boxfile_support.h"
#include "display.h"
#include "gp2xbuttons.h"
#include "gp2xstick.h"
#include "history.h"
#include "input_support.h"
#include "keep.h"
#include "notice.h"
#include "probability.h"
#include "scenes.h"
#include "tools.h"

namespace {

using namespace input_test;

/* A map's letters: nothing, wall, sand, water, oil. */
char cell_letter(int x, int y) {
  static const char letters[] = ".#swo";
  const uint32_t index = particle_element_index(sandbox_particle_get(x, y));
  return index < sizeof letters - 1 ? letters[index] : '?';
}

/* The cells of a window of the box as rows of letters. */
std::vector<std::string> window_map(int left, int top, int w, int h) {
  std::vector<std::string> rows;
  for (int y = top; y < top + h; y++) {
    std::string row;
    for (int x = left; x < left + w; x++)
      row += cell_letter(x, y);
    rows.push_back(row);
  }
  return rows;
}

int count_of(uint32_t index) {
  int n = 0;
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      n += particle_element_index(sandbox_particle_get(x, y)) == index;
  return n;
}

/* A stamp from rows of letters. */
void stamp_from(const std::vector<std::string> &rows) {
  static uint8_t cells[BOXFILE_CELLS];
  memset(cells, 0, sizeof cells);
  for (size_t y = 0; y < rows.size(); y++)
    for (size_t x = 0; x < rows[y].size(); x++)
      cells[y * SANDBOX_WIDTH + x] = (uint8_t)std::string(".#swo").find(rows[y][x]);
  tools_stamp_set(cells, (int)rows[0].size(), (int)rows.size());
}

struct op_case_t {
  const char *name;
  std::function<void()> arrange; /* on an empty box */
  std::function<void()> act;
  int left, top;                   /* the window shown */
  std::vector<std::string> expect; /* its cells afterwards */
  int element, count;              /* and how many cells of an element in the box (-1: any) */
};

const op_case_t op_cases[] = {
    {"a line of radius 0 paints both ends",
     [] {},
     [] { tools_line(10, 10, 14, 12, 0, element_wall_ptr); },
     9,
     9,
     {".......", ".##....", "...#...", "....##.", "......."},
     ELEMENT_WALL,
     5},
    {"a line of radius 1 across the left edge",
     [] {},
     [] { tools_line(-3, 5, 3, 5, 1, element_wall_ptr); },
     0,
     3,
     {"......", "####..", "#####.", "####..", "......"},
     ELEMENT_WALL,
     13},
    {"a rectangle over the top left corner has no wall outside the box",
     [] {},
     [] { tools_rectangle(-3, -3, 4, 3, 2, false, element_wall_ptr); },
     0,
     0,
     {"...##.", "...##.", "#####.", "#####.", "......"},
     ELEMENT_WALL,
     14},
    {"a rectangle at the bottom right corner, corners in any order",
     [] {},
     [] { tools_rectangle(319, 239, 316, 236, 1, false, element_wall_ptr); },
     315,
     235,
     {".....", ".####", ".#..#", ".#..#", ".####"},
     ELEMENT_WALL,
     12},
    {"a filled rectangle past the right edge",
     [] {},
     [] { tools_rectangle(317, 0, 400, 1, 2, true, element_sand_ptr); },
     315,
     0,
     {"..sss", "..sss", "....."},
     ELEMENT_SAND,
     6},
    {"a rectangle whose walls meet is whole",
     [] {},
     [] { tools_rectangle(10, 10, 12, 12, 2, false, element_wall_ptr); },
     9,
     9,
     {".....", ".###.", ".###.", ".###.", "....."},
     ELEMENT_WALL,
     9},
    {"fill stops at walls",
     [] {
       tools_rectangle(20, 20, 26, 24, 1, false, element_wall_ptr);
       sandbox_particle_init(30, 22, element_sand_ptr);
     },
     [] { EXPECT_EQ(tools_fill(23, 22, element_water_ptr), 15); },
     19,
     19,
     {".........", ".#######.", ".#wwwww#.", ".#wwwww#.", ".#wwwww#.", ".#######.", "........."},
     ELEMENT_WATER,
     15},
    {"fill is bounded by the box's border",
     [] { tools_rectangle(5, 0, 5, 239, 1, true, element_wall_ptr); },
     [] { EXPECT_EQ(tools_fill(2, 100, element_sand_ptr), 5 * 240); },
     0,
     238,
     {"sssss#..", "sssss#.."},
     ELEMENT_SAND,
     5 * 240},
    {"fill is four-connected: a diagonal of walls holds it",
     [] {
       for (int i = 0; i < SANDBOX_HEIGHT; i++)
         sandbox_particle_init((int16_t)i, (int16_t)i, element_wall_ptr);
     },
     [] { tools_fill(5, 0, element_water_ptr); },
     0,
     0,
     {"#ww", ".#w", "..#"},
     ELEMENT_WATER,
     /* x > y over the box */
     SANDBOX_HEIGHT *(SANDBOX_WIDTH - 1) - SANDBOX_HEIGHT *(SANDBOX_HEIGHT - 1) / 2},
    {"fill on the element it already is writes nothing",
     [] { tools_rectangle(0, 0, 3, 1, 1, true, element_sand_ptr); },
     [] { EXPECT_EQ(tools_fill(1, 1, element_sand_ptr), 0); },
     0,
     0,
     {"ssss.", "ssss."},
     ELEMENT_SAND,
     8},
    {"a selection across the box's edge copies what is inside",
     [] {
       tools_rectangle(0, 0, 2, 3, 1, true, element_oil_ptr);
       sandbox_particle_init(1, 1, element_sand_ptr);
     },
     [] {
       ASSERT_TRUE(tools_stamp_copy(-5, -5, 2, 3));
       EXPECT_EQ(tools.stamp_w, 3);
       EXPECT_EQ(tools.stamp_h, 4);
       tools_stamp_place(10, 0);
     },
     9,
     0,
     {".ooo.", ".oso.", ".ooo.", ".ooo.", "....."},
     ELEMENT_OIL,
     22},
    {"a paste partly outside the box lays what falls inside",
     [] {
       stamp_from({"sss", "s.s", "sss"});
     },
     [] { tools_stamp_place(317, 237); },
     316,
     236,
     {"....", ".sss", ".s.s", ".sss"},
     ELEMENT_SAND,
     8},
    {"a stamp's nothing leaves the box as it is (holes)",
     [] {
       tools_rectangle(40, 40, 44, 40, 1, true, element_water_ptr);
       stamp_from({"s.s.s"});
       tools.holes_flag = 1;
     },
     [] { tools_stamp_place(40, 40); },
     39,
     40,
     {".swsws."},
     ELEMENT_WATER,
     2},
    {"a stamp's nothing overwrites without holes",
     [] {
       tools_rectangle(40, 40, 44, 40, 1, true, element_water_ptr);
       stamp_from({"s.s.s"});
       tools.holes_flag = 0;
     },
     [] { tools_stamp_place(40, 40); },
     39,
     40,
     {".s.s.s."},
     ELEMENT_WATER,
     0},
};

void PrintTo(const op_case_t &c, std::ostream *os) {
  *os << c.name;
}

class ToolOperation : public InputFixture, public ::testing::WithParamInterface<op_case_t> {};

TEST_P(ToolOperation, WritesExactlyItsCells) {
  const op_case_t &c = GetParam();
  fresh_box();
  c.arrange();
  c.act();
  EXPECT_EQ(window_map(c.left, c.top, (int)c.expect[0].size(), (int)c.expect.size()), c.expect);
  if (c.count >= 0) {
    EXPECT_EQ(count_of((uint32_t)c.element), c.count);
  }
  EXPECT_TRUE(border_clean());
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolOperation, ::testing::ValuesIn(op_cases),
                         [](const ::testing::TestParamInfo<op_case_t> &info) {
                           std::string name;
                           for (const char *p = info.param.name; *p; p++)
                             if (isalnum((unsigned char)*p))
                               name += *p;
                           return name;
                         });

/* Every octant, short and long: a thin line holds one cell per step along
   its longer axis, both ends included, each within half a cell of the true
   line. */
TEST_F(InputFixture, ALineAtEveryOctantIsStraightAndWhole) {
  const int ends[][2] = {{9, 4},  {4, 9},  {-4, 9}, {-9, 4},   {-9, -4}, {-4, -9}, {4, -9},
                         {9, -4}, {40, 7}, {7, 40}, {-40, -7}, {0, 12},  {12, 0},  {-12, 12}};
  for (const auto &end : ends) {
    SCOPED_TRACE(testing::Message() << "to " << end[0] << ", " << end[1]);
    fresh_box();
    const int x0 = 100, y0 = 100, x1 = x0 + end[0], y1 = y0 + end[1];
    tools_line(x0, y0, x1, y1, 0, element_wall_ptr);
    const bool wide = std::abs(end[0]) >= std::abs(end[1]);
    const int steps = std::max(std::abs(end[0]), std::abs(end[1]));
    EXPECT_EQ(count_of(ELEMENT_WALL), steps + 1);
    EXPECT_EQ(cell_letter(x0, y0), '#') << "the press's end";
    EXPECT_EQ(cell_letter(x1, y1), '#') << "the release's end";
    for (const auto &[x, y] : painted_cells()) {
      const double t = wide ? (double)(x - x0) / end[0] : (double)(y - y0) / end[1];
      const double off = wide ? y - (y0 + t * end[1]) : x - (x0 + t * end[0]);
      EXPECT_LE(std::fabs(off), 0.5) << x << ", " << y;
      EXPECT_GE(t, 0.0);
      EXPECT_LE(t, 1.0);
    }
  }
}

/* ---- as the player drags ---- */

class ToolDrag : public BoundFixture {
protected:
  /* Presses at one cell, moves through the others, releases at the last,
     a frame's input at each step; returns whether anything was written
     before the release. */
  bool drag(std::vector<std::pair<int, int>> cells, int button = SDL_BUTTON_LEFT) {
    push_mouse_motion(cells[0].first, cells[0].second);
    push_button(button, true, cells[0].first, cells[0].second);
    dispatch();
    pen_draw();
    bool early = false;
    const std::vector<particle_t> pressed = grid();
    for (size_t i = 1; i < cells.size(); i++) {
      push_mouse_motion(cells[i].first, cells[i].second);
      dispatch();
      pen_draw();
      early = early || grid() != pressed;
    }
    push_button(button, false, cells.back().first, cells.back().second);
    dispatch();
    pen_draw();
    return early;
  }
  void push_button(int button, bool down, int x, int y) {
    SDL_Event e = play_mouse_button_event(button, down);
    e.button.x = (Uint16)x;
    e.button.y = (Uint16)y;
    push(e);
  }
  void key(int sym, int mod = 0) {
    SDL_Event e = play_key_event(sym, true);
    e.key.keysym.mod = (SDLMod)mod;
    push(e);
    e.type = SDL_KEYUP;
    push(e);
    dispatch();
  }
  void hold(int sym, bool down, int mod) {
    SDL_Event e = play_key_event(sym, down);
    e.key.keysym.mod = (SDLMod)mod;
    push(e);
    dispatch();
  }
  /* The grid's words, to compare a drag with the operation it stands for. */
  std::vector<particle_t> grid(void) {
    return std::vector<particle_t>(sandbox, sandbox + SANDBOX_CELLS);
  }
};

/* Each tool's drag writes what its operation writes, nothing before the
   release, as one undo step that puts the box back. */
TEST_F(ToolDrag, EachDragIsItsOperationAtTheReleaseAndOneUndoStep) {
  const struct {
    const char *name;
    int key, mod_key; /* the tool's key; a modifier held (0: none) */
    std::function<void()> operation;
  } cases[] = {
      {"line", SDLK_l, 0, [] { tools_line(20, 30, 90, 60, pen.radius, element_wall_ptr); }},
      {"rectangle", SDLK_r, 0,
       [] { tools_rectangle(20, 30, 90, 60, pen.radius, false, element_wall_ptr); }},
      {"Shift with the pen: a line", SDLK_b, KEY_LSHIFT,
       [] { tools_line(20, 30, 90, 60, pen.radius, element_wall_ptr); }},
      {"Ctrl with fill: a rectangle", SDLK_f, KEY_LCTRL,
       [] { tools_rectangle(20, 30, 90, 60, pen.radius, false, element_wall_ptr); }},
      {"fill", SDLK_f, 0, [] { tools_fill(90, 60, element_wall_ptr); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fresh_box();
    history_init();
    tools_rectangle(0, 100, 319, 100, 1, true, element_sand_ptr); /* something for fill to meet */
    const std::vector<particle_t> before = grid();
    c.operation();
    const std::vector<particle_t> want = grid();
    memcpy(sandbox, before.data(), sizeof sandbox);
    key(c.key);
    const int mod = c.mod_key == KEY_LSHIFT ? KMOD_LSHIFT : c.mod_key ? KMOD_LCTRL : 0;
    if (c.mod_key)
      hold(c.mod_key, true, mod);
    const size_t sand_cells = painted_cells().size();
    push_mouse_motion(20, 30);
    push_button(SDL_BUTTON_LEFT, true, 20, 30);
    dispatch();
    pen_draw();
    for (int x = 30; x <= 90; x += 20) {
      push_mouse_motion(x, 30 + (x - 20) * 30 / 70);
      dispatch();
      pen_draw();
      EXPECT_EQ(painted_cells().size(), sand_cells) << "written before the release";
    }
    push_button(SDL_BUTTON_LEFT, false, 90, 60);
    dispatch();
    pen_draw();
    if (c.mod_key)
      hold(c.mod_key, false, 0);
    EXPECT_TRUE(grid() == want) << "not the operation's cells";
    EXPECT_EQ(history_undo_count(), 1);
    ASSERT_TRUE(history_undo());
    EXPECT_TRUE(grid() == before) << "undo did not put the box back";
  }
}

TEST_F(ToolDrag, EscapeCancelsADragAndAFillThatChangesNothingKeepsNoStep) {
  fresh_box();
  history_init();
  key(SDLK_r);
  push_mouse_motion(10, 10);
  push_button(SDL_BUTTON_LEFT, true, 10, 10);
  push_mouse_motion(50, 50);
  dispatch();
  key(SDLK_ESCAPE);
  push_button(SDL_BUTTON_LEFT, false, 50, 50);
  dispatch();
  pen_draw();
  EXPECT_TRUE(painted_cells().empty());
  EXPECT_EQ(history_undo_count(), 0);
  key(SDLK_f);
  pen_paint_element_set(element_nothing_ptr);
  drag({{60, 60}});
  EXPECT_EQ(history_undo_count(), 0) << "a fill of nothing over nothing is no change";
}

TEST_F(ToolDrag, TheRightButtonsDragPaintsNothing) {
  fresh_box();
  tools_rectangle(0, 0, 100, 100, 1, true, element_sand_ptr);
  key(SDLK_l);
  pen.radius = 1;
  EXPECT_FALSE(drag({{10, 50}, {50, 50}, {90, 50}}, SDL_BUTTON_RIGHT));
  EXPECT_EQ(cell_letter(50, 50), '.');
  EXPECT_EQ(cell_letter(50, 52), 's');
  EXPECT_EQ(pen.paint_element, element_wall_ptr) << "the paint element stays";
}

/* Select, Ctrl+C, Ctrl+V and a click place a copy centred on the pointer;
   Ctrl+X empties the selection; a right click cancels a paste. Each paste
   and cut is one undo step. */
TEST_F(ToolDrag, CopyCutAndPasteByKeys) {
  fresh_box();
  history_init();
  tools_rectangle(10, 10, 14, 12, 1, false, element_wall_ptr); /* 5 x 3 */
  key(SDLK_m);
  EXPECT_FALSE(drag({{10, 10}, {12, 11}, {14, 12}}));
  ASSERT_EQ(tools.selection_flag, 1);
  EXPECT_EQ(tools.selection_w, 5);
  EXPECT_EQ(tools.selection_h, 3);
  key(SDLK_c, KMOD_LCTRL);
  EXPECT_EQ(history_undo_count(), 0) << "a copy changes no cell";
  key(SDLK_v, KMOD_LCTRL);
  EXPECT_EQ(tools.paste_flag, 1);
  push_mouse_motion(100, 100);
  dispatch();
  EXPECT_EQ(count_of(ELEMENT_WALL), 12) << "nothing laid before the click";
  push_button(SDL_BUTTON_LEFT, true, 100, 100);
  push_button(SDL_BUTTON_LEFT, false, 100, 100);
  dispatch();
  pen_draw();
  EXPECT_EQ(tools.paste_flag, 0);
  EXPECT_EQ(window_map(97, 98, 7, 5),
            (std::vector<std::string>{".......", ".#####.", ".#...#.", ".#####.", "......."}));
  EXPECT_EQ(history_undo_count(), 1);
  key(SDLK_v, KMOD_LCTRL);
  push_mouse_motion(200, 100);
  push_button(SDL_BUTTON_RIGHT, true, 200, 100);
  push_button(SDL_BUTTON_RIGHT, false, 200, 100);
  dispatch();
  pen_draw();
  EXPECT_EQ(tools.paste_flag, 0);
  EXPECT_EQ(count_of(ELEMENT_WALL), 24) << "a right click cancels, laying nothing";
  key(SDLK_x, KMOD_LCTRL);
  EXPECT_EQ(count_of(ELEMENT_WALL), 12) << "the cut empties the selection";
  EXPECT_EQ(tools.selection_flag, 0);
  EXPECT_EQ(history_undo_count(), 2);
  history_undo();
  EXPECT_EQ(count_of(ELEMENT_WALL), 24);
}

/* The console: the paint button held while the stick moves drags the tool;
   A and X held with Vol+ choose the next tool. */
TEST_F(ToolDrag, TheConsolesButtonAndStickDragAndItsChordCyclesTheTool) {
  fresh_box();
  pen_warp(50, 50);
  for (int button : {GP2X_BUTTON_A, GP2X_BUTTON_X, GP2X_BUTTON_VOLUME_UP})
    push_joybutton(button, true);
  for (int button : {GP2X_BUTTON_VOLUME_UP, GP2X_BUTTON_X, GP2X_BUTTON_A})
    push_joybutton(button, false);
  dispatch();
  EXPECT_EQ(tools.kind, TOOLS_LINE);
  EXPECT_EQ(pen.paint_element, element_wall_ptr) << "the chord leaves the element";
  pen.radius = 0;
  push_joybutton(GP2X_BUTTON_B, true);
  push_joybutton(GP2X_BUTTON_RIGHT, true);
  for (int frame = 0; frame < 10; frame++) {
    dispatch();
    stick_pen_move();
    pen_draw();
  }
  EXPECT_TRUE(painted_cells().empty());
  push_joybutton(GP2X_BUTTON_RIGHT, false);
  push_joybutton(GP2X_BUTTON_B, false);
  dispatch();
  EXPECT_EQ(count_of(ELEMENT_WALL), 31) << "a line from x 50 to 80";
  EXPECT_EQ(window_map(49, 50, 33, 1)[0], "." + std::string(31, '#') + ".");
}

/* No tool draws a chance: everything it does is the player's input. */
int draws = 0;
void counting_produce(void) {
  draws++;
  prob_stream_single(0);
}

TEST_F(ToolDrag, NoToolDrawsFromTheSharedSequence) {
  fresh_box();
  tools_rectangle(0, 120, 319, 121, 1, true, element_wall_ptr);
  prob_producer_set(counting_produce);
  draws = 0;
  for (int k : {SDLK_l, SDLK_r, SDLK_f, SDLK_m}) {
    key(k);
    drag({{10, 10}, {100, 80}, {200, 100}});
  }
  key(SDLK_c, KMOD_LCTRL);
  key(SDLK_x, KMOD_LCTRL);
  key(SDLK_v, KMOD_LCTRL);
  drag({{150, 150}});
  key(SDLK_z);
  tools_overlay_draw();
  prob_producer_set(nullptr);
  EXPECT_EQ(draws, 0);
}

/* ---- stamps as pictures ---- */

class StampFile : public BoundFixture {
protected:
  boxfile_test::TempDir dir;
};

TEST_F(StampFile, ASavedStampOpensAsTheSameCellsAtEveryScale) {
  fresh_box();
  boxfile_test::box_paint_every_element();
  ASSERT_TRUE(tools_stamp_copy(7, 3, 7 + 36, 3 + 20)); /* 37 x 21: every element */
  static uint8_t want[SANDBOX_HEIGHT][SANDBOX_WIDTH];
  memcpy(want, tools_stamp, sizeof want);
  for (int scale : {1, 2, 3, 8}) {
    SCOPED_TRACE(scale);
    const std::string path = dir.path + "/s" + std::to_string(scale) + ".png";
    char message[BOXFILE_MESSAGE_SIZE];
    ASSERT_TRUE(boxfile_stamp_write(path.c_str(), &tools_stamp[0][0], 37, 21, scale, message,
                                    sizeof message))
        << message;
    /* another program sees a picture of the stamp's cells at that scale */
    EXPECT_EQ(boxfile_test::run_output("identify -format '%w %h' '" + path + "' 2>&1"),
              std::to_string(37 * scale) + " " + std::to_string(21 * scale));
    static uint8_t cells[BOXFILE_CELLS];
    int w = 0, h = 0;
    ASSERT_TRUE(boxfile_stamp_read(path.c_str(), cells, &w, &h, message, sizeof message))
        << message;
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 21);
    for (int y = 0; y < 21; y++)
      for (int x = 0; x < 37; x++)
        ASSERT_EQ(cells[y * SANDBOX_WIDTH + x], want[y][x]) << x << ", " << y;
  }
}

/* Any picture opens by the box file's rules: one pixel a cell when it fits
   the box, scaled to fit it when larger; a broken one is refused with the
   box file's message. */
TEST_F(StampFile, AnyPictureOpensByTheBoxFilesRulesAndABrokenOneIsRefused) {
  char message[BOXFILE_MESSAGE_SIZE];
  static uint8_t cells[BOXFILE_CELLS];
  int w = 0, h = 0;
  const std::string small = dir.path + "/small.png";
  /* a painted picture: 6 x 4, sand's colour, nothing where transparent */
  boxfile_test::run_output("convert -size 6x4 xc:'rgb(248,224,112)' -alpha set -fill "
                           "'rgba(0,0,0,0)' -draw 'color 0,0 point' '" +
                           small + "' 2>&1");
  ASSERT_TRUE(boxfile_stamp_read(small.c_str(), cells, &w, &h, message, sizeof message)) << message;
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(cells[0], ELEMENT_NOTHING) << "a transparent pixel is nothing";
  EXPECT_EQ(cells[1], ELEMENT_SAND);
  const std::string large = dir.path + "/large.png";
  boxfile_test::run_output("convert -size 1280x480 xc:'rgb(248,224,112)' '" + large + "' 2>&1");
  ASSERT_TRUE(boxfile_stamp_read(large.c_str(), cells, &w, &h, message, sizeof message)) << message;
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 120);

  const std::string broken = dir.path + "/broken.png";
  boxfile_test::file_put(broken, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  EXPECT_FALSE(boxfile_stamp_read(broken.c_str(), cells, &w, &h, message, sizeof message));
  EXPECT_NE(strstr(message, "not a PNG picture"), nullptr) << message;
  std::vector<uint8_t> bytes = boxfile_test::file_bytes(small);
  bytes.resize(bytes.size() / 2);
  boxfile_test::file_put(broken, bytes);
  EXPECT_FALSE(boxfile_stamp_read(broken.c_str(), cells, &w, &h, message, sizeof message));
  EXPECT_NE(strstr(message, "truncated"), nullptr) << message;
  boxfile_test::run_output("convert -size 9000x2 xc:white '" + broken + "' 2>&1");
  EXPECT_FALSE(boxfile_stamp_read(broken.c_str(), cells, &w, &h, message, sizeof message));
  EXPECT_NE(strstr(message, "more than 8192 a side"), nullptr) << message;
}

/* Ctrl+E keeps the stamp in the stamps folder; Ctrl+I opens the newest
   picture there as the stamp and pastes it; without a stamp, nothing is
   saved and the notice says why. */
TEST_F(StampFile, SavedByKeyAndOpenedByKey) {
  setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
  fresh_box();
  tools.stamp_w = tools.stamp_h = 0;
  SDL_Event e = play_key_event(SDLK_e, true);
  e.key.keysym.mod = KMOD_LCTRL;
  push(e);
  dispatch();
  EXPECT_NE(std::string(notice_get()).find("no stamp to save"), std::string::npos) << notice_get();
  stamp_from({"sw", "o#"});
  push(e);
  dispatch();
  /* where the notice says, in the stamps folder (the handheld's beside the
     game) */
  const std::string said = notice_get();
  ASSERT_EQ(said.rfind("saved the stamp ", 0), 0u) << said;
  const std::string path = said.substr(strlen("saved the stamp "));
  EXPECT_NE(path.find("/stamps/stamp"), std::string::npos) << path;
  EXPECT_EQ(boxfile_test::file_bytes(path).empty(), false) << path;
  stamp_from({"..."});
  e.key.keysym.sym = SDLK_i;
  push(e);
  dispatch();
  EXPECT_EQ(tools.stamp_w, 2);
  EXPECT_EQ(tools.stamp_h, 2);
  EXPECT_EQ(tools_stamp[1][0], ELEMENT_OIL);
  EXPECT_EQ(tools.paste_flag, 1) << "an opened stamp follows the pointer";
  unlink(path.c_str());
  unsetenv("XDG_DATA_HOME");
}

/* ---- what must not happen ---- */

TEST(ToolsDeathTest, AToolOrAStampCellOutOfRangeStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(tools_kind_set((tools_kind_t)TOOLS_KINDS), "kind < TOOLS_KINDS");
  static uint8_t cells[BOXFILE_CELLS] = {ELEMENTS_MAX};
  EXPECT_DEATH(tools_stamp_set(cells, 1, 1), "< ELEMENTS_MAX");
  EXPECT_DEATH(tools_stamp_set(cells, 0, 1), "w >= 1");
}

} // namespace
