/* Event dispatch through SDL's real queue: tables, mouse, quit, pushed events. */
#include <cstring>
#include <vector>

#include "display.h"
#include "gp2xbuttons.h"
#include "input_support.h"

using namespace input_test;

namespace {

class EventHandler : public InputFixture {};

/* An action that pushes a press of joystick button 77 when invoked, as the
   keyboard's stand-ins push their buttons. */
void pushing_function(action_t *, SDL_Event *) {
  const SDL_Event pressed = play_joybutton_event(77, true);
  ASSERT_TRUE(eventhandler_event_push(&pressed));
}

struct pen_snapshot_t {
  int x, y, radius;
  sandbox_element_t *paint_element;
  uint8_t draw_flag;
  bool operator==(const pen_snapshot_t &o) const {
    return x == o.x && y == o.y && radius == o.radius && paint_element == o.paint_element &&
           draw_flag == o.draw_flag;
  }
};

pen_snapshot_t pen_snapshot(void) {
  return {pen.x, pen.y, pen.radius, pen.paint_element, pen.draw_flag};
}

} // namespace

TEST_F(EventHandler, EmptyQueueChangesNothing) {
  pen_warp(40, 50);
  const pen_snapshot_t before = pen_snapshot();
  const uint64_t hash = scene_grid_hash();
  dispatch();
  EXPECT_TRUE(pen_snapshot() == before);
  EXPECT_EQ(scene_grid_hash(), hash);
  EXPECT_EQ(done_flag, 0);
}

TEST_F(EventHandler, KeyAndButtonEventsReachTheirBoundActionWithTheEvent) {
  recording_action_t on_key, on_button;
  recording_init(&on_key);
  recording_init(&on_button);
  eventhandler_key_map(SDLK_x, &on_key.action);
  eventhandler_joybutton_map(200, &on_button.action);

  push_key(SDLK_x, true);
  push_joybutton(200, true, 3); /* the joystick index plays no part */
  push_key(SDLK_x, false);
  push_joybutton(200, false, 1);
  dispatch();

  ASSERT_EQ(on_key.calls, 2);
  EXPECT_EQ(on_key.events[0].type, SDL_KEYDOWN);
  EXPECT_EQ(on_key.events[0].key.keysym.sym, SDLK_x);
  EXPECT_EQ(on_key.events[1].type, SDL_KEYUP);
  ASSERT_EQ(on_button.calls, 2);
  EXPECT_EQ(on_button.events[0].type, SDL_JOYBUTTONDOWN);
  EXPECT_EQ(on_button.events[0].jbutton.button, 200);
  EXPECT_EQ(on_button.events[0].jbutton.which, 3);
  EXPECT_EQ(on_button.events[1].type, SDL_JOYBUTTONUP);
  EXPECT_EQ(on_button.events[1].jbutton.which, 1);
}

TEST_F(EventHandler, HighestKeyAndButtonNumbersHaveEntries) {
  recording_action_t r;
  recording_init(&r);
  eventhandler_key_map(322, &r.action);
  eventhandler_joybutton_map(255, &r.action);
  eventhandler_key_map(0, &r.action);
  eventhandler_joybutton_map(0, &r.action);
  push_key(322, true);
  push_joybutton(255, true);
  push_key(0, true);
  push_joybutton(0, true);
  dispatch();
  EXPECT_EQ(r.calls, 4);
}

/* SDL 1.2 never sends a key value of 323 or more; if one comes anyway it is
   dropped rather than read past the table. */
TEST_F(EventHandler, KeyValueBeyondTheTableIsIgnored) {
  recording_action_t r;
  recording_init(&r);
  /* every entry near the table bound: a read past it is likely to land on one */
  for (int key = 0; key < EVENTHANDLER_KEYS; key++)
    eventhandler_key_map(key, &r.action);
  for (int button = 0; button < EVENTHANDLER_JOYBUTTONS; button++)
    eventhandler_joybutton_map(button, &r.action);
  push_key(323, true);
  push_key(511, true); /* the largest value the key type can hold */
  dispatch();
  EXPECT_EQ(r.calls, 0);
  EXPECT_EQ(done_flag, 0);
}

TEST_F(EventHandler, LoadersBindInOrderSoTheLaterEntryWins) {
  recording_action_t first, second, third;
  recording_init(&first);
  recording_init(&second);
  recording_init(&third);
  const eventhandler_map_entry_t keys[] = {
      {SDLK_a, &first.action}, {SDLK_b, &second.action}, {SDLK_a, &third.action},
      {SDLK_c, &first.action}, {SDLK_c, nullptr}, /* a null entry unbinds */
  };
  eventhandler_key_map_load(keys, 5);
  const eventhandler_map_entry_t buttons[] = {
      {40, &third.action},
      {41, &second.action},
      {40, &first.action},
  };
  eventhandler_joybutton_map_load(buttons, 3);
  eventhandler_joybutton_map_load(nullptr, 0); /* loads nothing */
  eventhandler_key_map_load(nullptr, 0);

  push_key(SDLK_a, true);
  push_key(SDLK_b, true);
  push_key(SDLK_c, true);
  push_joybutton(40, true);
  push_joybutton(41, true);
  dispatch();
  EXPECT_EQ(first.calls, 1);  /* button 40 */
  EXPECT_EQ(second.calls, 2); /* key b, button 41 */
  EXPECT_EQ(third.calls, 1);  /* key a */
  EXPECT_EQ(map_key[SDLK_c], nullptr);
}

TEST_F(EventHandler, UnboundKeysAndButtonsDoNothing) {
  recording_action_t r;
  recording_init(&r);
  eventhandler_key_map(SDLK_z, &r.action);
  eventhandler_joybutton_map(9, &r.action);
  pen_warp(20, 30);
  const pen_snapshot_t before = pen_snapshot();
  push_key(SDLK_y, true);
  push_key(SDLK_y, false);
  push_key(SDLK_F1, true);
  push_joybutton(8, true);
  push_joybutton(10, false);
  push_joybutton(254, true);
  dispatch();
  EXPECT_EQ(r.calls, 0);
  EXPECT_TRUE(pen_snapshot() == before);
  EXPECT_EQ(done_flag, 0);
  EXPECT_TRUE(painted_cells().empty());
}

/* Axis, ball and hat events share bytes with button events; none of them may
   be taken for a button, and window events go nowhere either. */
TEST_F(EventHandler, OtherEventTypesAreIgnored) {
  recording_action_t r;
  recording_init(&r);
  for (int key = 0; key < EVENTHANDLER_KEYS; key++)
    eventhandler_key_map(key, &r.action);
  for (int button = 0; button < EVENTHANDLER_JOYBUTTONS; button++)
    eventhandler_joybutton_map(button, &r.action);
  pen_warp(20, 30);
  const pen_snapshot_t before = pen_snapshot();

  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.jaxis.type = SDL_JOYAXISMOTION;
  e.jaxis.axis = 1;
  e.jaxis.value = 32767;
  push(e);
  memset(&e, 0, sizeof e);
  e.jball.type = SDL_JOYBALLMOTION;
  e.jball.ball = 2;
  push(e);
  memset(&e, 0, sizeof e);
  e.jhat.type = SDL_JOYHATMOTION;
  e.jhat.hat = 0;
  e.jhat.value = SDL_HAT_UP;
  push(e);
  memset(&e, 0, sizeof e);
  e.active.type = SDL_ACTIVEEVENT;
  e.active.gain = 1;
  push(e);
  /* SDL copies the message a system event points at; its layout comes from
     the window system's headers, so a zeroed block larger than any stands in */
  alignas(16) static unsigned char message[4096];
  memset(&e, 0, sizeof e);
  e.syswm.type = SDL_SYSWMEVENT;
  e.syswm.msg = (SDL_SysWMmsg *)message;
  push(e);
  push_type(SDL_VIDEORESIZE);
  push_type(SDL_VIDEOEXPOSE);
  push_type(SDL_USEREVENT);
  push_type(SDL_NOEVENT);
  dispatch();

  EXPECT_EQ(r.calls, 0);
  EXPECT_TRUE(pen_snapshot() == before);
  EXPECT_EQ(done_flag, 0);
}

TEST_F(EventHandler, MouseMotionWarpsThePenAndButtonsDrawWhileHeld) {
  push_mouse_motion(100, 50);
  dispatch();
  EXPECT_EQ(pen.x, 100);
  EXPECT_EQ(pen.y, 50);
  push_mouse_motion(500, 300); /* beyond the field: the pen clips */
  dispatch();
  EXPECT_EQ(pen.x, 319);
  EXPECT_EQ(pen.y, 239);
  EXPECT_TRUE(painted_cells().empty());

  /* left paints, right paints nothing (erases), and so do the buttons past
     the wheel; middle and the wheel do other things */
  const struct {
    int button;
    uint8_t draws;
  } buttons[] = {{SDL_BUTTON_LEFT, 1},
                 {SDL_BUTTON_MIDDLE, 0},
                 {SDL_BUTTON_RIGHT, 1},
                 {SDL_BUTTON_WHEELUP, 0},
                 {SDL_BUTTON_WHEELDOWN, 0},
                 {6, 1},
                 {7, 1}};
  for (const auto &b : buttons) {
    SCOPED_TRACE(::testing::Message() << "mouse button " << b.button);
    push_mouse_button(b.button, true);
    dispatch();
    EXPECT_EQ(pen.draw_flag, b.draws);
    push_mouse_button(b.button, false);
    dispatch();
    EXPECT_EQ(pen.draw_flag, 0);
  }

  /* a press of one button and the release of another still ends drawing */
  push_mouse_button(SDL_BUTTON_LEFT, true);
  push_mouse_button(SDL_BUTTON_RIGHT, false);
  dispatch();
  EXPECT_EQ(pen.draw_flag, 0);
}

TEST_F(EventHandler, MouseMotionWhileDrawingPaintsALineToThePointer) {
  pen.radius = 0;
  push_mouse_motion(10, 10);
  push_mouse_button(SDL_BUTTON_LEFT, true);
  push_mouse_motion(13, 10);
  push_mouse_button(SDL_BUTTON_LEFT, false);
  push_mouse_motion(20, 10); /* no longer drawing */
  dispatch();
  EXPECT_EQ(painted_cells(), (std::vector<std::pair<int, int>>{{11, 10}, {12, 10}, {13, 10}}));
  EXPECT_EQ(pen.x, 20);
  EXPECT_EQ(pen.draw_flag, 0);
}

TEST_F(EventHandler, WindowCloseRunsTheQuitSlot) {
  push_type(SDL_QUIT);
  dispatch();
  EXPECT_EQ(done_flag, 1);

  done_flag = 0;
  recording_action_t r;
  recording_init(&r);
  eventhandler_quit_map(&r.action);
  push_type(SDL_QUIT);
  dispatch();
  ASSERT_EQ(r.calls, 1);
  EXPECT_EQ(r.events[0].type, SDL_QUIT);
  EXPECT_EQ(done_flag, 0);

  eventhandler_quit_map(nullptr); /* an empty slot is not an error */
  push_type(SDL_QUIT);
  dispatch();
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(done_flag, 0);
}

/* An event pushed by an action (the keyboard's stand-ins do this) is handled
   before the call returns. */
TEST_F(EventHandler, EventsPushedByAnActionAreHandledInTheSameCall) {
  action_t pusher;
  action_init(&pusher, pushing_function);
  recording_action_t r;
  recording_init(&r);
  eventhandler_key_map(SDLK_k, &pusher);
  eventhandler_joybutton_map(77, &r.action);
  push_key(SDLK_k, true);
  dispatch();
  ASSERT_EQ(r.calls, 1);
  EXPECT_EQ(r.events[0].type, SDL_JOYBUTTONDOWN);
  dispatch();
  EXPECT_EQ(r.calls, 1) << "nothing was left for the next call";
}

/* A handler that pushes on every call would keep an emptying loop busy for
   ever; here each call handles what was there and one round of pushes, and
   the rest waits, so a frame always ends. */
int echoes = 0;
void echoing_function(action_t *, SDL_Event *event_ptr) {
  echoes++;
  eventhandler_event_push(event_ptr); /* the same key again, and again */
}

TEST_F(EventHandler, AHandlerThatKeepsPushingCannotHoldAFrameUp) {
  action_t echo;
  action_init(&echo, echoing_function);
  eventhandler_key_map(SDLK_k, &echo);
  echoes = 0;
  push_key(SDLK_k, true);
  dispatch();
  EXPECT_EQ(echoes, 2); /* the key, then its one pushed copy */
  dispatch();
  EXPECT_EQ(echoes, 4); /* the copy left over, and its own copy */
  dispatch();
  EXPECT_EQ(echoes, 6) << "one copy waited each time, never more";
}

/* What a handler of a pushed event pushes waits for the next call too. */
TEST_F(EventHandler, PushesOfPushedEventsWaitForTheNextCall) {
  action_t pusher;
  action_init(&pusher, pushing_function); /* button 77 down */
  recording_action_t r;
  recording_init(&r);
  eventhandler_key_map(SDLK_k, &pusher);
  eventhandler_joybutton_map(12, &pusher);
  eventhandler_joybutton_map(77, &r.action);
  push_joybutton(12, true);
  push_key(SDLK_k, true);
  dispatch();
  EXPECT_EQ(r.calls, 2); /* both pushes of the batch's handlers */
  dispatch();
  EXPECT_EQ(r.calls, 2) << "nothing was left for the next call";
}

/* Events gathered between frames are kept beyond SDL's own 127 places and
   handled in the order they came, none lost. */
int order_next = 0, order_breaks = 0;
void ordered_function(action_t *, SDL_Event *event_ptr) {
  order_breaks += event_ptr->jbutton.which != order_next % 256;
  order_next++;
}

TEST_F(EventHandler, EventsHandedInOutgrowSdlsQueueAndKeepTheirOrder) {
  action_t ordered;
  action_init(&ordered, ordered_function);
  eventhandler_joybutton_map(5, &ordered);
  order_next = order_breaks = 0;
  int pushed = 0;
  for (; pushed < 301; pushed++) /* more than SDL's 127 places */
    push_joybutton(5, true, pushed % 256);
  dispatch();
  EXPECT_EQ(order_next, pushed);
  EXPECT_EQ(order_breaks, 0);
}

/* A press released before the frame paints (a quick click, or a tap of the
   draw button) still paints one disc at the pen; a release alone paints
   nothing, and a press is painted once, not once more on its release. */
TEST_F(EventHandler, AClickWithinOneFramePaintsOneDisc) {
  eventhandler_joybutton_map(GP2X_BUTTON_B, pen_action_draw_ptr);
  const struct {
    const char *what;
    std::vector<SDL_Event> frame1, frame2;
    size_t cells_after1, cells_after2;
  } cases[] = {
      {"mouse click",
       {play_mouse_button_event(1, true), play_mouse_button_event(1, false)},
       {},
       13,
       13},
      {"draw button tap",
       {play_joybutton_event(GP2X_BUTTON_B, true), play_joybutton_event(GP2X_BUTTON_B, false)},
       {},
       13,
       13},
      {"a release alone", {play_mouse_button_event(3, false)}, {}, 0, 0},
      {"press, then release next frame",
       {play_mouse_button_event(1, true)},
       {play_mouse_button_event(1, false)},
       13,
       13},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_box();
    pen_init_default();
    pen_warp(100, 80);
    for (const SDL_Event &e : c.frame1)
      push(e);
    dispatch();
    pen_draw();
    EXPECT_EQ(painted_cells().size(), c.cells_after1);
    for (const SDL_Event &e : c.frame2)
      push(e);
    dispatch();
    pen_draw();
    const auto cells = painted_cells();
    EXPECT_EQ(cells.size(), c.cells_after2);
    for (const auto &cell : cells)
      EXPECT_LE((cell.first - 100) * (cell.first - 100) + (cell.second - 80) * (cell.second - 80),
                4);
  }
}

/* A stroke or a click released within a frame is done at its release:
   whatever the frame brings after it (an element key, the pointer jumping
   elsewhere, the next stroke) paints nothing where it ended. Each case is a
   list of frames, each frame's events arriving together, as one X request
   of a flick or a lifted finger brings them. */
TEST_F(EventHandler, WhatFollowsAReleaseInItsFramePaintsNothingWhereItEnded) {
  controls_map(true);
  const auto motion = play_mouse_motion_event;
  const SDL_Event press = play_mouse_button_event(1, true);
  const SDL_Event release = play_mouse_button_event(1, false);
  const SDL_Event oil_down = play_key_event(SDLK_4, true), oil_up = play_key_event(SDLK_4, false);
  const struct {
    const char *what;
    std::vector<std::vector<SDL_Event>> frames;
    int oil_y0, oil_y1; /* the rows the oil stroke may paint */
  } cases[] = {
      {"a stroke and the element key in one frame, then a stroke elsewhere",
       {{motion(45, 100), press, motion(275, 100), release, oil_down},
        {oil_up},
        {motion(45, 180), press, motion(275, 180), release}},
       178,
       182},
      {"a move and the release together, the key, then a jump and a press together",
       {{motion(45, 100), press},
        {motion(275, 100), release},
        {oil_down, oil_up},
        {motion(45, 180), press},
        {motion(275, 180), release}},
       178,
       182},
      {"a click, the element key and a jump in one frame",
       {{motion(275, 100), press, release, oil_down, oil_up, motion(45, 180)}},
       1,
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_box();
    pen_init_default();
    pen_paint_element_set(&elements[ELEMENT_SALT]);
    for (const auto &frame : c.frames) {
      for (const SDL_Event &e : frame)
        push(e);
      dispatch();
      pen_draw();
    }
    int salt = 0;
    for (const auto &cell : painted_cells()) {
      const uint32_t e = particle_element_index(sandbox_particle_get(cell.first, cell.second));
      if (e == ELEMENT_OIL)
        EXPECT_TRUE(cell.second >= c.oil_y0 && cell.second <= c.oil_y1)
            << "oil at (" << cell.first << ", " << cell.second << ")";
      else
        EXPECT_EQ(e, ELEMENT_SALT) << "at (" << cell.first << ", " << cell.second << ")";
      salt += e == ELEMENT_SALT;
    }
    EXPECT_GT(salt, 0);
  }
}

/* The window shows each cell as a k x k block: the pointer's window
   position maps to cells by integer division, so a stroke paints the same
   cells at every scale. */
TEST_F(EventHandler, MouseStrokesMapToCellsAtEveryScale) {
  for (int k : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << "scale " << k);
    fresh_box();
    pen_init_default();
    pen.radius = 0;
    display_scale = k;
    push_mouse_motion(10 * k + k - 1, 20 * k); /* the last pixel of cell 10 */
    push_mouse_button(1, true);
    push_mouse_motion(15 * k, 20 * k + k - 1);
    push_mouse_button(1, false);
    dispatch();
    display_scale = 1;
    const std::vector<std::pair<int, int>> expected = {
        {11, 20}, {12, 20}, {13, 20}, {14, 20}, {15, 20}};
    EXPECT_EQ(painted_cells(), expected);
    EXPECT_EQ(pen.x, 15);
    EXPECT_EQ(pen.y, 20);
  }
}

/* The draw button and the mouse buttons drive one flag: either release
   clears it. */
TEST_F(EventHandler, DrawButtonPressThenMouseReleaseClearsTheDrawFlag) {
  controls_map(true);
  push_joybutton(GP2X_BUTTON_B, true);
  dispatch();
  EXPECT_EQ(pen.draw_flag, 1);
  push_mouse_button(SDL_BUTTON_LEFT, false);
  dispatch();
  EXPECT_EQ(pen.draw_flag, 0);

  push_mouse_button(SDL_BUTTON_LEFT, true);
  dispatch();
  EXPECT_EQ(pen.draw_flag, 1);
  push_joybutton(GP2X_BUTTON_B, false);
  dispatch();
  EXPECT_EQ(pen.draw_flag, 0);
}

TEST_F(EventHandler, SettersRefuseNumbersBeyondTheirTables) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  recording_action_t r;
  recording_init(&r);
  EXPECT_DEATH(eventhandler_key_map(323, &r.action), "key >= 0 && key < EVENTHANDLER_KEYS");
  EXPECT_DEATH(eventhandler_key_map(-1, &r.action), "key >= 0 && key < EVENTHANDLER_KEYS");
  EXPECT_DEATH(eventhandler_joybutton_map(256, &r.action),
               "button >= 0 && button < EVENTHANDLER_JOYBUTTONS");
  EXPECT_DEATH(eventhandler_joybutton_map(-1, &r.action),
               "button >= 0 && button < EVENTHANDLER_JOYBUTTONS");
  const eventhandler_map_entry_t key_entry[] = {{323, &r.action}};
  EXPECT_DEATH(eventhandler_key_map_load(key_entry, 1), "key >= 0 && key < EVENTHANDLER_KEYS");
  const eventhandler_map_entry_t button_entry[] = {{256, &r.action}};
  EXPECT_DEATH(eventhandler_joybutton_map_load(button_entry, 1),
               "button >= 0 && button < EVENTHANDLER_JOYBUTTONS");
}

// ---- the intake: events as SDL's pump hands them over ----

namespace {

/* Records the order of key and button events as one list of tags. */
std::vector<int> intake_order;
void intake_order_function(action_t *, SDL_Event *event_ptr) {
  const int tag = event_ptr->type == SDL_KEYDOWN || event_ptr->type == SDL_KEYUP
                      ? event_ptr->key.keysym.sym
                      : 1000 + event_ptr->jbutton.button;
  intake_order.push_back(event_ptr->type == SDL_KEYUP || event_ptr->type == SDL_JOYBUTTONUP ? -tag
                                                                                            : tag);
}

/* Hands an event over as SDL's pump would; the intake must keep it. */
void intake(const SDL_Event &event) {
  ASSERT_TRUE(eventhandler_event_intake(&event)) << "event type " << (int)event.type;
}

} // namespace

/* A flood of motions between frames, with keys and buttons pressed and
   released among them: every key and button event is kept and handled in
   the order it came, and the intake never refuses one. */
TEST_F(EventHandler, AMotionFloodCrowdsOutNoKeyOrButton) {
  action_t order;
  action_init(&order, intake_order_function);
  for (int key = 0; key < EVENTHANDLER_KEYS; key++)
    eventhandler_key_map(key, &order);
  eventhandler_joybutton_map(13, &order);
  intake_order.clear();
  std::vector<int> expected;
  for (int i = 0; i < 20000; i++) {
    intake(play_mouse_motion_event((i * 37) % 320, (i * 53) % 240));
    if (i % 150 == 0) {
      const int key = SDLK_a + (i / 150) % 26;
      const bool down = (i / 150 / 26) % 2 == 0;
      intake(play_key_event(key, down));
      expected.push_back(down ? key : -key);
      intake(play_joybutton_event(13, down));
      expected.push_back(down ? 1013 : -1013);
    }
  }
  dispatch();
  EXPECT_EQ(intake_order, expected);
  EXPECT_EQ(pen.x, (19999 * 37) % 320) << "the last motion is kept";
  EXPECT_EQ(pen.y, (19999 * 53) % 240);
}

/* Motions onto the cell of the motion before add nothing: at scale 3 a
   stroke of one-pixel steps paints exactly what routing every one paints,
   also with the box away from the window's corner (cells count from it). */
TEST_F(EventHandler, MotionsOntoTheSameCellAreMergedWithoutChangingTheStroke) {
  for (const auto &corner : {std::make_pair(0, 0), std::make_pair(1, 2)}) {
    SCOPED_TRACE(::testing::Message() << "box at " << corner.first << ", " << corner.second);
    fresh_box();
    pen_init_default();
    display_scale = 3;
    display_box_x = corner.first;
    display_box_y = corner.second;
    std::vector<SDL_Event> stroke;
    stroke.push_back(play_mouse_motion_event(30, 30));
    stroke.push_back(play_mouse_button_event(1, true));
    for (int x = 30; x < 600; x++)
      stroke.push_back(play_mouse_motion_event(x, 30 + x / 4));
    stroke.push_back(play_mouse_button_event(1, false));
    for (const SDL_Event &e : stroke)
      intake(e);
    dispatch();
    const auto merged = painted_cells();
    const int merged_x = pen.x, merged_y = pen.y;
    /* the same events, one frame each: nothing to merge */
    fresh_box();
    pen_init_default();
    for (const SDL_Event &e : stroke) {
      intake(e);
      dispatch();
    }
    display_scale = 1;
    display_box_x = 0;
    display_box_y = 0;
    EXPECT_EQ(painted_cells(), merged);
    EXPECT_EQ(pen.x, merged_x);
    EXPECT_EQ(pen.y, merged_y);
  }
}

/* The wheel's clicks among a flood of motions are all kept, in order: up
   three times then down twice takes radius 2 to 4; a click lost or moved
   would leave another radius. */
TEST_F(EventHandler, WheelClicksAmongAMotionFloodAreAllKeptInOrder) {
  pen.radius = 2;
  const int wheel[] = {SDL_BUTTON_WHEELUP, SDL_BUTTON_WHEELUP, SDL_BUTTON_WHEELUP,
                       SDL_BUTTON_WHEELDOWN, SDL_BUTTON_WHEELDOWN};
  for (int i = 0; i < 5000; i++) {
    intake(play_mouse_motion_event((i * 37) % 320, (i * 53) % 240));
    if (i % 1000 == 999) {
      intake(play_mouse_button_event(wheel[i / 1000], true));
      intake(play_mouse_button_event(wheel[i / 1000], false));
    }
  }
  dispatch();
  EXPECT_EQ(pen.radius, 4);
  EXPECT_EQ(pen.draw_flag, 0);
  EXPECT_TRUE(painted_cells().empty());
}

/* Beyond the kept motions' budget the stroke is thinned, not cut short: a
   square drawn with thousands of motions in one frame still shows all four
   sides, and nothing is painted far from them. */
TEST_F(EventHandler, AThinnedStrokeKeepsItsPath) {
  pen.radius = 0;
  std::vector<std::pair<int, int>> path;
  for (int i = 0; i < 1000; i++) /* four sides of 100 cells, ten times over */
  {
    const int side = (i / 100) % 4, t = i % 100;
    const int xy[4][2] = {{50 + t, 50}, {150, 50 + t}, {150 - t, 150}, {50, 150 - t}};
    path.push_back({xy[side][0], xy[side][1]});
  }
  for (int round = 0; round < 4; round++) {
    intake(play_mouse_motion_event(50, 50));
    intake(play_mouse_button_event(1, true));
    for (const auto &p : path)
      intake(play_mouse_motion_event(p.first, p.second));
    intake(play_mouse_button_event(1, false));
  }
  dispatch();
  const auto cells = painted_cells();
  ASSERT_FALSE(cells.empty());
  for (const auto &c : cells) {
    const int dx = std::min(std::abs(c.first - 50), std::abs(c.first - 150));
    const int dy = std::min(std::abs(c.second - 50), std::abs(c.second - 150));
    EXPECT_LE(std::min(dx, dy), 8) << "cell " << c.first << ", " << c.second << " off the square";
  }
  for (const auto &middle : {std::make_pair(100, 50), std::make_pair(150, 100),
                             std::make_pair(100, 150), std::make_pair(50, 100)})
    EXPECT_NE(std::find(cells.begin(), cells.end(), middle), cells.end())
        << "side through " << middle.first << ", " << middle.second << " not painted";
}

/* Only when 1024 events wait does the intake refuse one (the host then
   keeps it, as the desktop leaves it in SDL's queue); handed in again once
   there is room, it is handled after them, in order. */
TEST_F(EventHandler, AFullIntakeRefusesOneAndTakesItWhenThereIsRoom) {
  action_t order;
  action_init(&order, intake_order_function);
  eventhandler_joybutton_map(13, &order);
  intake_order.clear();
  for (int i = 0; i < EVENTHANDLER_PENDING; i++)
    intake(play_joybutton_event(13, i % 2 == 0));
  const SDL_Event last = play_joybutton_event(13, true);
  EXPECT_FALSE(eventhandler_event_intake(&last));
  dispatch();
  intake(last);
  dispatch();
  ASSERT_EQ(intake_order.size(), (size_t)EVENTHANDLER_PENDING + 1);
  for (size_t i = 0; i < intake_order.size(); i++)
    ASSERT_EQ(intake_order[i], i % 2 == 0 ? 1013 : -1013) << "event " << i;
}
