/*
** What the tools and the pen show over the picture, read back from the
** picture as the player sees it: each tool's preview (the pen's outline, a
** drag's shape, a pasted stamp) against the cells its click or release then
** writes, at the pen's radii; a rectangle
** dragged past the box's edge, drawn and shown without a wall there; and
** the pen's outline only where the pen can paint (not before the pointer
** came, not over the toolbar, not after it left the window).
*/
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "gp2xbuttons.h"
#include "input_support.h"
#include "play.h"
#include "toolbar.h"
#include "tools.h"

using namespace input_test;

namespace {

/* The picture's pixels, rows of SANDBOX_WIDTH. */
std::vector<uint16_t> picture(void) {
  std::vector<uint16_t> pixels(SANDBOX_CELLS);
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    memcpy(&pixels[(size_t)y * SANDBOX_WIDTH],
           (const uint8_t *)screen.pixels + (size_t)y * screen.pitch, SANDBOX_WIDTH * 2);
  return pixels;
}

/* The cells whose pixel is not their element's colour: what is drawn over
   the box. */
std::vector<bool> drawn_over(const std::vector<uint16_t> &pixels) {
  std::vector<bool> over(SANDBOX_CELLS);
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      over[(size_t)y * SANDBOX_WIDTH + x] =
          pixels[(size_t)y * SANDBOX_WIDTH + x] != particle_color_get(sandbox_particle_get(x, y));
  return over;
}

std::vector<uint32_t> elements_now(void) {
  std::vector<uint32_t> cells(SANDBOX_CELLS);
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      cells[(size_t)y * SANDBOX_WIDTH + x] = particle_element_index(sandbox_particle_get(x, y));
  return cells;
}

bool inside(int x, int y) {
  return x >= 0 && y >= 0 && x < SANDBOX_WIDTH && y < SANDBOX_HEIGHT;
}

/* Drawn every frame by the game's own frame: the picture a player sees
   after the frame's input. */
class Shown : public BoundFixture {
protected:
  void SetUp() override {
    BoundFixture::SetUp();
    /* paused, so that the box holds still between what is shown and what
       is written, with nothing drawn over the box but what the tools draw:
       no hint, no help, no panel (as in the page) */
    pause_flag = 1;
    display_overlay_flag = 0;
    frame = 0;
  }
  int frame;
  void show(void) { play_frame(++frame); }
  void key(int sym, int mod = 0) {
    SDL_Event e = play_key_event(sym, true);
    e.key.keysym.mod = (SDLMod)mod;
    push(e);
    e.type = SDL_KEYUP;
    push(e);
  }
  void move(int x, int y) { push_mouse_motion(x, y); }
  void button(bool down, int x, int y, int which = SDL_BUTTON_LEFT) {
    SDL_Event e = play_mouse_button_event(which, down);
    e.button.x = (Uint16)x;
    e.button.y = (Uint16)y;
    push(e);
  }
  void leave(void) {
    SDL_Event e = play_event(SDL_ACTIVEEVENT);
    e.active.gain = 0;
    e.active.state = SDL_APPMOUSEFOCUS;
    push(e);
  }
  /* How many pixels of the picture are drawn over the box now. */
  int over_count(void) {
    int n = 0;
    for (bool b : drawn_over(picture()))
      n += b;
    return n;
  }
};

/* ---- a preview is its release ---- */

enum relation_t {
  EDGE,       /* the preview is the edge of what is written, nothing else */
  EDGE_GRAIN, /* its edge and a grain inside it, nothing outside it */
  LAID,       /* the stamp as it will be, framed one cell outside */
  KEPT,       /* the frame of the selection that will be kept */
};

struct tool_case_t {
  const char *name;
  int key;
  int presses; /* of the key: the rectangle's key twice is the filled one */
  bool click;  /* it acts on a click where the pointer is, not on a drag */
  relation_t relation;
};

const tool_case_t tool_cases[] = {
    {"pen", SDLK_b, 1, true, EDGE},         {"line", SDLK_l, 1, false, EDGE},
    {"rectangle", SDLK_r, 1, false, EDGE},  {"filled", SDLK_r, 2, false, EDGE_GRAIN},
    {"fill", SDLK_f, 1, false, EDGE_GRAIN}, {"select", SDLK_m, 1, false, KEPT},
    {"paste", SDLK_v, 1, true, LAID},
};

void PrintTo(const tool_case_t &c, std::ostream *os) {
  *os << c.name;
}

/* The radii the size keys reach from the start, and a few others a saved
   state may hold. */
const int radii[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 30, 32, 60, 64, 120};

class DragPreview : public Shown,
                    public ::testing::WithParamInterface<std::tuple<tool_case_t, int>> {};

/* The press's and the release's cells, and where the pointer goes after. */
constexpr int AX = 70, AY = 60, BX = 231, BY = 171, AWAY_X = 8, AWAY_Y = 232;

TEST_P(DragPreview, ShowsExactlyTheCellsItsReleaseWrites) {
  const tool_case_t &c = std::get<0>(GetParam());
  const int radius = std::get<1>(GetParam());
  fresh_box();
  if (c.key == SDLK_f || c.key == SDLK_m || c.key == SDLK_v) {
    /* a container of wall with sand inside for fill to meet, oil to paste
       over and to select; the shapes paint wall on an empty box */
    tools_rectangle(40, 30, 280, 200, 1, false, element_wall_ptr);
    tools_rectangle(120, 90, 150, 110, 1, true, element_sand_ptr);
    tools_rectangle(180, 150, 260, 160, 1, true, element_oil_ptr);
    sandbox_particle_init(BX - 3, BY, element_sand_ptr);
    pen_paint_element_set(element_water_ptr);
  }
  if (c.relation == LAID) {
    /* a stamp of sand and water with holes, every other row */
    static uint8_t cells[SANDBOX_CELLS];
    memset(cells, 0, sizeof cells);
    for (int y = 0; y < 21; y++)
      for (int x = 0; x < 33; x++)
        cells[y * SANDBOX_WIDTH + x] = (uint8_t)(y % 2         ? ELEMENT_NOTHING
                                                 : (x + y) % 3 ? ELEMENT_SAND
                                                               : ELEMENT_WATER);
    tools_stamp_set(cells, 33, 21);
    key(c.key, KMOD_LCTRL);
  } else {
    for (int i = 0; i < c.presses; i++)
      key(c.key);
  }
  pen.radius = radius;
  move(AX, AY);
  show();
  if (!c.click) {
    button(true, AX, AY);
    for (int step = 1; step <= 4; step++)
      move(AX + (BX - AX) * step / 4, AY + (BY - AY) * step / 4);
  } else {
    move(BX, BY);
  }
  show();
  const std::vector<uint16_t> preview = picture();
  const std::vector<bool> marked = drawn_over(preview);
  const std::vector<uint32_t> before = elements_now();
  if (!c.click) {
    button(false, BX, BY);
  } else {
    button(true, BX, BY);
    button(false, BX, BY);
  }
  move(AWAY_X, AWAY_Y);
  show();
  const std::vector<uint16_t> after = picture();
  const std::vector<uint32_t> now = elements_now();
  auto at = [](int x, int y) { return (size_t)y * SANDBOX_WIDTH + x; };
  auto written = [&](int x, int y) { return inside(x, y) && now[at(x, y)] != before[at(x, y)]; };
  int marks = 0, writes = 0, faults = 0;
  std::string first_fault;
  auto check = [&](bool holds, int x, int y, const char *why) {
    if (holds)
      return;
    if (faults++ == 0)
      first_fault = "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): " + why;
  };
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++) {
      const bool mark = marked[at(x, y)], write = written(x, y);
      marks += mark;
      writes += write;
      /* on the edge of what is written: beside a cell of the box it leaves */
      bool edge = false;
      for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        edge = edge || (inside(x + dx, y + dy) && !written(x + dx, y + dy));
      edge = edge && write;
      /* a cell on the box's border may lie on the edge of the shape beyond
         it, which the grid cannot tell */
      const bool border = x == 0 || y == 0 || x == SANDBOX_WIDTH - 1 || y == SANDBOX_HEIGHT - 1;
      switch (c.relation) {
      case EDGE:
        check(!mark || write, x, y, "shown, not written");
        check(!edge || mark, x, y, "on the edge of what is written, not shown");
        check(border || !mark || edge, x, y, "shown inside what is written, not on its edge");
        break;
      case EDGE_GRAIN:
        check(!mark || write, x, y, "shown, not written");
        check(!edge || mark, x, y, "on the edge of what is written, not shown");
        break;
      case LAID: {
        const int left = BX - 33 / 2, top = BY - 21 / 2;
        const bool stamp = x >= left && x < left + 33 && y >= top && y < top + 21;
        const bool frame =
            !stamp && x >= left - 1 && x <= left + 33 && y >= top - 1 && y <= top + 21;
        check(!stamp || preview[at(x, y)] == after[at(x, y)], x, y,
              "the stamp shown is not the one laid");
        check(stamp || !mark || frame, x, y, "shown off the stamp and its frame");
        break;
      }
      case KEPT:
        check(!write, x, y, "a selection writes nothing");
        check((std::abs(x - AWAY_X) <= 4 && std::abs(y - AWAY_Y) <= 4) ||
                  preview[at(x, y)] == after[at(x, y)],
              x, y, "the frame shown is not the one kept");
        break;
      }
    }
  EXPECT_EQ(faults, 0) << faults << " cells wrong, the first " << first_fault;
  if (c.relation == KEPT) {
    EXPECT_GT(marks, 0);
  } else {
    EXPECT_GT(writes, 0) << "the release wrote nothing";
    EXPECT_GT(marks, 0) << "the preview showed nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(ToolsAndRadii, DragPreview,
                         ::testing::Combine(::testing::ValuesIn(tool_cases),
                                            ::testing::ValuesIn(radii)),
                         [](const ::testing::TestParamInfo<std::tuple<tool_case_t, int>> &info) {
                           return std::string(std::get<0>(info.param).name) + "Radius" +
                                  std::to_string(std::get<1>(info.param));
                         });

/* ---- past the box's edge ---- */

/* A rectangle whose far corner is dragged past an edge is cut off by the
   edge: the side beyond it is not drawn, so no wall runs along the edge,
   and its preview shows none there; one let go on the edge's own cells
   walls it. The window shows the box 20 pixels from its corner, so that the
   pointer can be on any side of it. */
struct edge_case_t {
  const char *name;
  int ax, ay, bx, by; /* the press's cell and the pointer's at the release */
  int wall_x, wall_y; /* a cell on the edge, between the walls across it */
  bool walled;
};

const edge_case_t edge_cases[] = {
    {"PastTheRight", 290, 100, 330, 140, 319, 120, false},
    {"OnTheRight", 290, 100, 319, 140, 319, 120, true},
    {"PastTheLeft", 30, 100, -9, 140, 0, 120, false},
    {"OnTheLeft", 30, 100, 0, 140, 0, 120, true},
    {"PastTheTop", 100, 30, 140, -12, 120, 0, false},
    {"OnTheTop", 100, 30, 140, 0, 120, 0, true},
    {"PastTheBottom", 100, 200, 140, 250, 120, 239, false},
    {"OnTheBottom", 100, 200, 140, 239, 120, 239, true},
};

void PrintTo(const edge_case_t &c, std::ostream *os) {
  *os << c.name;
}

class RectanglePastTheEdge : public Shown, public ::testing::WithParamInterface<edge_case_t> {};

TEST_P(RectanglePastTheEdge, HasNoWallThereAndShowsNone) {
  const edge_case_t &c = GetParam();
  constexpr int OFF = 20;
  display_view_set(1, OFF, OFF, 0, 0, 0);
  fresh_box();
  key(SDLK_r);
  pen.radius = 2;
  move(c.ax + OFF, c.ay + OFF);
  button(true, c.ax + OFF, c.ay + OFF);
  move(c.bx + OFF, c.by + OFF);
  show();
  const std::vector<bool> marked = drawn_over(picture());
  button(false, c.bx + OFF, c.by + OFF);
  move(c.ax + OFF, c.ay + OFF);
  show();
  /* the edge's cell and the one beside it inwards: the wall is two thick */
  const int ix = c.wall_x == 0 ? 1 : c.wall_x == SANDBOX_WIDTH - 1 ? -1 : 0;
  const int iy = c.wall_y == 0 ? 1 : c.wall_y == SANDBOX_HEIGHT - 1 ? -1 : 0;
  for (int k = 0; k < 2; k++) {
    const int x = c.wall_x + k * ix, y = c.wall_y + k * iy;
    EXPECT_EQ(particle_element_get(sandbox_particle_get(x, y)) == element_wall_ptr, c.walled)
        << "cell (" << x << ", " << y << ")";
    EXPECT_EQ(marked[(size_t)y * SANDBOX_WIDTH + x], c.walled)
        << "shown at (" << x << ", " << y << ")";
  }
  /* the walls across the edge reach it, shown as drawn */
  const int across_x = ix ? c.wall_x : std::min(c.ax, c.bx);
  const int across_y = iy ? c.wall_y : std::min(c.ay, c.by);
  EXPECT_EQ(particle_element_get(sandbox_particle_get(across_x, across_y)), element_wall_ptr);
  EXPECT_TRUE(marked[(size_t)across_y * SANDBOX_WIDTH + across_x]);
  /* the side across from the edge is there */
  const int far_x = ix ? c.ax : c.wall_x, far_y = iy ? c.ay : c.wall_y;
  EXPECT_EQ(particle_element_get(sandbox_particle_get(far_x, far_y)), element_wall_ptr);
}

INSTANTIATE_TEST_SUITE_P(Edges, RectanglePastTheEdge, ::testing::ValuesIn(edge_cases),
                         [](const ::testing::TestParamInfo<edge_case_t> &info) {
                           return std::string(info.param.name);
                         });

/* A line dragged past the edge heads for the pointer, not for the edge's
   cell the pen stopped at: cut off by the edge, straight on its way. */
TEST_F(Shown, ALineDraggedPastTheEdgeHeadsForThePointer) {
  fresh_box();
  key(SDLK_l);
  pen.radius = 0;
  move(290, 100);
  button(true, 290, 100);
  move(350, 160);
  show();
  button(false, 350, 160);
  show();
  for (int x = 290; x < SANDBOX_WIDTH; x++)
    EXPECT_EQ(particle_element_get(sandbox_particle_get(x, 100 + x - 290)), element_wall_ptr)
        << "column " << x;
  EXPECT_EQ((int)painted_cells().size(), SANDBOX_WIDTH - 290);
}

/* ---- the pen shows where it can paint ---- */

/* The outline of the pen's disc at (x, y): its cells that border on a cell
   outside it. */
std::vector<bool> outline_at(int cx, int cy, int radius) {
  std::vector<bool> ring(SANDBOX_CELLS);
  auto in_disc = [&](int x, int y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      ring[(size_t)y * SANDBOX_WIDTH + x] =
          in_disc(x, y) &&
          (!in_disc(x - 1, y) || !in_disc(x + 1, y) || !in_disc(x, y - 1) || !in_disc(x, y + 1));
  return ring;
}

const std::vector<bool> nothing_over(SANDBOX_CELLS);

/* The desktop's window at scale 1 with the toolbar beside the box: the pen
   shows under the pointer over the box, and nowhere before the pointer
   came, while it is over the toolbar or after it left the window; the
   stick and the keys that move the pen show it again, and so does painting
   or erasing, which goes on where the pen stopped. */
TEST_F(Shown, ThePensOutlineOnlyWhereThePenCanPaint) {
  display_view_set(1, 0, 0, 1, SANDBOX_WIDTH, 0);
  fresh_box();
  show();
  EXPECT_EQ(drawn_over(picture()), nothing_over) << "before the pointer came";
  move(100, 120);
  show();
  EXPECT_EQ(drawn_over(picture()), outline_at(100, 120, 2)) << "the pointer over the box";
  move(SANDBOX_WIDTH + 40, 130); /* over the toolbar */
  show();
  EXPECT_EQ(pen.x, SANDBOX_WIDTH - 1);
  EXPECT_EQ(drawn_over(picture()), nothing_over) << "the pointer over the toolbar";
  move(200, 60);
  show();
  EXPECT_EQ(drawn_over(picture()), outline_at(200, 60, 2)) << "back over the box";
  leave();
  show();
  EXPECT_EQ(drawn_over(picture()), nothing_over) << "the pointer left the window";
  push_joybutton(GP2X_BUTTON_RIGHT, true);
  show();
  push_joybutton(GP2X_BUTTON_RIGHT, false);
  show();
  EXPECT_GT(pen.x, 200);
  EXPECT_EQ(drawn_over(picture()), outline_at(pen.x, 60, 2)) << "the stick moved the pen";
  /* erasing dragged onto the toolbar: the pen erases at the edge, where it
     stopped, and shows there (in the eraser's grey, seen over nothing) */
  move(300, 60);
  button(true, 300, 60, SDL_BUTTON_RIGHT);
  move(SANDBOX_WIDTH + 40, 60);
  show();
  EXPECT_EQ(drawn_over(picture()), outline_at(SANDBOX_WIDTH - 1, 60, 2)) << "erasing at the edge";
  button(false, SANDBOX_WIDTH + 40, 60, SDL_BUTTON_RIGHT);
  show();
  EXPECT_EQ(drawn_over(picture()), nothing_over) << "let go over the toolbar";
}

/* Fill's and select's pointers and a pasted stamp follow the same rule. */
TEST_F(Shown, AToolsPointerAndThePastedStampOnlyOverTheBox) {
  display_view_set(1, 0, 0, 1, SANDBOX_WIDTH, 0);
  fresh_box();
  static uint8_t cells[SANDBOX_CELLS] = {ELEMENT_SAND, ELEMENT_SAND};
  tools_stamp_set(cells, 2, 1);
  for (int k : {(int)SDLK_f, (int)SDLK_m, (int)SDLK_v}) {
    SCOPED_TRACE(k);
    key(k, k == SDLK_v ? KMOD_LCTRL : 0);
    move(150, 100);
    show();
    EXPECT_NE(drawn_over(picture()), nothing_over) << "over the box";
    move(SANDBOX_WIDTH + 30, 100);
    show();
    EXPECT_EQ(drawn_over(picture()), nothing_over) << "over the toolbar";
    move(150, 100);
    leave();
    show();
    EXPECT_EQ(drawn_over(picture()), nothing_over) << "out of the window";
  }
}

} // namespace
