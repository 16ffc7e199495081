#include "eventhandler.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "display.h"
#include "pen.h"
#include "replay.h"
#include "serial.h"
#include "toolbar.h"
#include "tools.h"
#include "utils.h"

action_t *map_key[EVENTHANDLER_KEYS];
action_t *map_key_control[EVENTHANDLER_KEYS];
/* Whether each key's last press came with Ctrl, so its release follows it. */
static uint8_t key_pressed_control[EVENTHANDLER_KEYS];
action_t *map_joybutton[EVENTHANDLER_JOYBUTTONS];
action_t *action_quit_ptr = nullptr;
action_t *action_resize_ptr = nullptr;

/* Events taken in and not yet handled, in two buffers: the frame's batch is
   handled from one while whatever arrives meanwhile is taken into the
   other. SDL's own queue holds only 127 and drops what arrives beyond, so
   events are moved here as they arrive; a buffer holds more than a frame's
   worth of any flood, motions being merged and thinned. */
static SDL_Event pending_buffers[2][EVENTHANDLER_PENDING];
static SDL_Event *pending = pending_buffers[0];
static int pending_count = 0;
static int pending_motions = 0; /* of pending_count */
/* Motions a kept motion stands for at most, doubled at each thinning, so
   the stroke keeps an even density of points over the whole frame; and how
   many the last kept motion stands for so far. */
static int pending_stride = 1;
static int pending_merged = 0;

/* What handlers push (the keyboard's stand-ins for console buttons), and
   those of them being routed now, whose own pushes wait for the next call. */
static SDL_Event pushed[EVENTHANDLER_PUSHED];
static int pushed_count = 0;

void eventhandler_init_default(void) {
  for (action_t *&entry : map_key)
    entry = nullptr;
  for (action_t *&entry : map_key_control)
    entry = nullptr;
  for (uint8_t &entry : key_pressed_control)
    entry = 0;
  for (action_t *&entry : map_joybutton)
    entry = nullptr;
  action_quit_ptr = nullptr;
  action_resize_ptr = nullptr;
  pending_count = 0;
  pushed_count = 0;
  pending_motions = 0;
  pending_stride = 1;
  pending_merged = 0;
}

void eventhandler_key_map(int key, action_t *action_ptr) {
  assert(key >= 0 && key < EVENTHANDLER_KEYS);
  map_key[key] = action_ptr;
}

void eventhandler_key_control_map(int key, action_t *action_ptr) {
  assert(key >= 0 && key < EVENTHANDLER_KEYS);
  map_key_control[key] = action_ptr;
}

void eventhandler_joybutton_map(int button, action_t *action_ptr) {
  assert(button >= 0 && button < EVENTHANDLER_JOYBUTTONS);
  map_joybutton[button] = action_ptr;
}

void eventhandler_quit_map(action_t *action_ptr) {
  action_quit_ptr = action_ptr;
}

void eventhandler_resize_map(action_t *action_ptr) {
  action_resize_ptr = action_ptr;
}

void eventhandler_key_map_load(const eventhandler_map_entry_t *entries, int count) {
  for (int i = 0; i < count; i++)
    eventhandler_key_map(entries[i].index, entries[i].action_ptr);
}

void eventhandler_key_control_map_load(const eventhandler_map_entry_t *entries, int count) {
  for (int i = 0; i < count; i++)
    eventhandler_key_control_map(entries[i].index, entries[i].action_ptr);
}

void eventhandler_joybutton_map_load(const eventhandler_map_entry_t *entries, int count) {
  for (int i = 0; i < count; i++)
    eventhandler_joybutton_map(entries[i].index, entries[i].action_ptr);
}

/* Drops every other motion of each run of motions, counting back from the
   run's last, which stays: the stroke keeps its shape at half the points,
   and a motion just before a key or button (where a press lands) is kept. */
static void pending_motions_thin(void) {
  int kept = 0, motions = 0;
  for (int i = 0; i < pending_count;) {
    int end = i + 1;
    if (pending[i].type == SDL_MOUSEMOTION)
      while (end < pending_count && pending[end].type == SDL_MOUSEMOTION)
        end++;
    for (int j = i; j < end; j++)
      if ((end - 1 - j) % 2 == 0) {
        motions += pending[j].type == SDL_MOUSEMOTION;
        pending[kept++] = pending[j];
      }
    i = end;
  }
  pending_count = kept;
  pending_motions = motions;
}

bool eventhandler_event_intake(const SDL_Event *event_ptr) {
  const bool motion = event_ptr->type == SDL_MOUSEMOTION;
  SDL_Event *last = pending_count > 0 ? &pending[pending_count - 1] : nullptr;
  /* a window resized twice in a row is laid out once, at the last size */
  if (event_ptr->type == SDL_VIDEORESIZE && last && last->type == SDL_VIDEORESIZE) {
    *last = *event_ptr;
    return true;
  }
  if (motion && last && last->type == SDL_MOUSEMOTION) {
    /* both would put the pen on the same cell (counted from the box's
       corner, as routing counts it): the first adds nothing */
    if (display_cell_x(last->motion.x) == display_cell_x(event_ptr->motion.x) &&
        display_cell_y(last->motion.y) == display_cell_y(event_ptr->motion.y)) {
      *last = *event_ptr;
      return true;
    }
    if (pending_merged < pending_stride) {
      *last = *event_ptr;
      pending_merged++;
      return true;
    }
    if (pending_motions >= EVENTHANDLER_MOTIONS) {
      pending_motions_thin();
      pending_stride *= 2;
    }
  }
  if (pending_count == EVENTHANDLER_PENDING)
    return false;
  pending[pending_count++] = *event_ptr;
  pending_motions += motion;
  pending_merged = 1;
  return true;
}

bool eventhandler_event_push(const SDL_Event *event_ptr) {
  if (pushed_count == EVENTHANDLER_PUSHED)
    return false;
  pushed[pushed_count++] = *event_ptr;
  return true;
}

/* A mouse button's place as a replay keeps it (a control by its kind and
   argument, which outlast a change of layout), and back. */
static void place_to_replay(int place, replay_event_t *e) {
  e->place = place == TOOLBAR_PLACE_OFF ? REPLAY_PLACE_BOX
             : place < 0                ? REPLAY_PLACE_PANEL
                                        : REPLAY_PLACE_CONTROL;
  if (place >= 0) {
    e->control_kind = (uint8_t)toolbar_controls[place].kind;
    e->control_arg = toolbar_controls[place].arg;
  }
}

static int place_from_replay(const replay_event_t *e) {
  switch (e->place) {
  case REPLAY_PLACE_BOX:
    return TOOLBAR_PLACE_OFF;
  case REPLAY_PLACE_CONTROL:
    return toolbar_control_find((toolbar_kind_t)e->control_kind, e->control_arg);
  default:
    return -1;
  }
}

/* Keeps an input from outside in the recording, as it is routed. */
static void event_record(const SDL_Event *event_ptr, int place) {
  replay_event_t e = {};
  e.frame = replay_frame;
  switch (event_ptr->type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    if (event_ptr->key.keysym.sym >= EVENTHANDLER_KEYS)
      return; /* routed nowhere */
    e.kind = REPLAY_KEY;
    e.down_flag = event_ptr->type == SDL_KEYDOWN;
    e.sym = (uint16_t)event_ptr->key.keysym.sym;
    e.mod = (uint16_t)event_ptr->key.keysym.mod;
    break;
  case SDL_MOUSEMOTION:
    e.kind = REPLAY_MOTION;
    e.cell_x = display_cell_x(event_ptr->motion.x);
    e.cell_y = display_cell_y(event_ptr->motion.y);
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    if (event_ptr->button.button < 1 || event_ptr->button.button > REPLAY_MOUSE_BUTTONS)
      return; /* no such button in SDL 1.2 */
    e.kind = REPLAY_MOUSE;
    e.down_flag = event_ptr->type == SDL_MOUSEBUTTONDOWN;
    e.button = event_ptr->button.button;
    e.cell_x = display_cell_x(event_ptr->button.x);
    e.cell_y = display_cell_y(event_ptr->button.y);
    place_to_replay(place, &e);
    break;
  case SDL_JOYBUTTONDOWN:
  case SDL_JOYBUTTONUP:
    e.kind = REPLAY_BUTTON;
    e.down_flag = event_ptr->type == SDL_JOYBUTTONDOWN;
    e.button = event_ptr->jbutton.button;
    break;
  default:
    return; /* the window's own (resizes, the close request): no input to the box */
  }
  replay_record_event(&e);
}

/* A kept input as the event that made it, with the pointer in the middle of
   its cell in the window as it is laid out now. */
static SDL_Event event_from_replay(const replay_event_t *e) {
  SDL_Event event;
  memset(&event, 0, sizeof event);
  /* a button's position matters only on the box (the middle button's pick):
     a cell far off it stays off it, within what a 16-bit position holds at
     the largest scale */
  constexpr int REACH = 1024;
  static_assert(REACH * DISPLAY_SCALE_MAX < 0x8000, "a reached cell in a 16-bit position");
  const int cx = clip_to_interval(-REACH, REACH, e->cell_x);
  const int cy = clip_to_interval(-REACH, REACH, e->cell_y);
  const Uint16 x = (Uint16)(display_box_x + cx * display_scale + display_scale / 2);
  const Uint16 y = (Uint16)(display_box_y + cy * display_scale + display_scale / 2);
  switch (e->kind) {
  case REPLAY_KEY:
    event.type = e->down_flag ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = e->down_flag ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = (SDLKey)e->sym;
    event.key.keysym.mod = (SDLMod)e->mod;
    break;
  case REPLAY_BUTTON:
    event.type = e->down_flag ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.state = e->down_flag ? SDL_PRESSED : SDL_RELEASED;
    event.jbutton.button = e->button;
    break;
  case REPLAY_MOTION:
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    break;
  default:
    event.type = e->down_flag ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.state = e->down_flag ? SDL_PRESSED : SDL_RELEASED;
    event.button.button = e->button;
    event.button.x = x;
    event.button.y = y;
    break;
  }
  return event;
}

/* The middle button: the element of the cell under the pointer becomes the
   paint element; off the box, nothing. */
static void mouse_pick(int x, int y) {
  const int cx = display_cell_x(x), cy = display_cell_y(y);
  if (cx < 0 || cy < 0 || cx >= SANDBOX_WIDTH || cy >= SANDBOX_HEIGHT)
    return;
  pen_paint_element_set(particle_element_get(sandbox_particle_get(cx, cy)));
}

void eventhandler_mouse_button(SDL_Event *event_ptr, int place) {
  const int button = event_ptr->button.button;
  const int x = event_ptr->button.x, y = event_ptr->button.y;
  if (event_ptr->type != SDL_MOUSEBUTTONDOWN) {
    /* the wheel and the middle button do nothing when let go */
    if (button != MOUSE_WHEEL_UP && button != MOUSE_WHEEL_DOWN && button != MOUSE_MIDDLE)
      tools_draw_flag_set(0);
    return;
  }
  toolbar_hint_frames = 0;
  /* a click while the help shows only dismisses it */
  if (toolbar_help_page && button <= MOUSE_RIGHT) {
    toolbar_help_page = 0;
    return;
  }
  if (place != TOOLBAR_PLACE_OFF) {
    if (place >= 0 && button == MOUSE_LEFT)
      toolbar_control_press(place, event_ptr);
    return;
  }
  switch (button) {
  case MOUSE_WHEEL_UP:
    pen_radius_double();
    break;
  case MOUSE_WHEEL_DOWN:
    pen_radius_halve();
    break;
  case MOUSE_MIDDLE:
    mouse_pick(x, y);
    break;
  case MOUSE_RIGHT:
    pen_erase_flag_set(1);
    tools_draw_flag_set(1);
    break;
  default:
    pen_erase_flag_set(0);
    tools_draw_flag_set(1);
    break;
  }
}

/* Routes one event; a mouse button lands at `place` (a toolbar place), or
   where it is when that is EVENT_PLACE_FIND. Inputs are recorded while a
   recording runs and `record` is set. */
constexpr int EVENT_PLACE_FIND = -3;
static void event_route(SDL_Event *event_ptr, bool record, int place) {
  if (event_ptr->type == SDL_USEREVENT) {
    /* a click on a control of a host's own toolbar (game_control_click):
       the left button pressed on that control, where the pen is */
    if (event_ptr->user.code < 0 || event_ptr->user.code >= TOOLBAR_CONTROLS)
      return;
    SDL_Event click;
    memset(&click, 0, sizeof click);
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.state = SDL_PRESSED;
    click.button.button = MOUSE_LEFT;
    click.button.x = (Uint16)display_window_x(pen.x);
    click.button.y = (Uint16)display_window_y(pen.y);
    event_route(&click, record, event_ptr->user.code);
    return;
  }
  if ((event_ptr->type == SDL_MOUSEBUTTONDOWN || event_ptr->type == SDL_MOUSEBUTTONUP) &&
      place == EVENT_PLACE_FIND)
    place = toolbar_mouse_place(event_ptr->button.x, event_ptr->button.y);
  if (record && replay_recording())
    event_record(event_ptr, place);
  switch (event_ptr->type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    if (event_ptr->type == SDL_KEYDOWN)
      toolbar_hint_frames = 0; /* the player has found the keys */
    /* SDL 1.2 key values are all below KEY_LAST */
    if (event_ptr->key.keysym.sym < EVENTHANDLER_KEYS) {
      const int sym = event_ptr->key.keysym.sym;
      if (event_ptr->type == SDL_KEYDOWN)
        key_pressed_control[sym] = (event_ptr->key.keysym.mod & KMOD_CTRL) != 0;
      action_invoke(key_pressed_control[sym] ? map_key_control[sym] : map_key[sym], event_ptr);
    }
    break;
  case SDL_MOUSEMOTION:
    /* the window shows each cell as a block of scale x scale pixels */
    pen_warp(display_cell_x(event_ptr->motion.x), display_cell_y(event_ptr->motion.y));
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    /* the toolbar, then the pen: left paints, right erases, middle picks,
       the wheel sizes */
    eventhandler_mouse_button(event_ptr, place);
    break;
  case SDL_VIDEORESIZE:
    action_invoke(action_resize_ptr, event_ptr);
    break;
  case SDL_ACTIVEEVENT:
    /* the pointer left the window: the pen no longer shows where it was */
    if ((event_ptr->active.state & SDL_APPMOUSEFOCUS) && !event_ptr->active.gain)
      pen_pointer_leave();
    break;
  case SDL_JOYBUTTONDOWN:
  case SDL_JOYBUTTONUP:
    action_invoke(map_joybutton[event_ptr->jbutton.button], event_ptr);
    break;
  case SDL_QUIT:
    action_invoke(action_quit_ptr, event_ptr);
    break;
  default:
    break;
  }
}

/* Takes the frame's batch out of the pending buffer: the other buffer
   takes what arrives meanwhile. */
static int batch_take(SDL_Event **batch_dst) {
  *batch_dst = pending;
  const int batch_count = pending_count;
  pending = pending == pending_buffers[0] ? pending_buffers[1] : pending_buffers[0];
  pending_count = 0;
  pending_motions = 0;
  pending_stride = 1;
  pending_merged = 0;
  return batch_count;
}

void eventhandler_outside_take(void (*handle)(SDL_Event *event_ptr)) {
  SDL_Event *batch = nullptr;
  const int batch_count = batch_take(&batch);
  for (int i = 0; i < batch_count; i++)
    handle(&batch[i]);
}

/* The frame's events are those taken in by the time it starts; what arrives
   from outside while they are handled waits for the next frame, so a flood
   cannot hold a frame up. What the handlers push meanwhile (the keyboard's
   stand-ins for console buttons) is handled next, in this frame still; what
   that pushes in turn waits. While a replay plays, its inputs of the frame
   stand in for the batch, and what comes from outside waits for
   eventhandler_outside_take. */
void eventhandler_process_events(void) {
  static SDL_Event replayed[EVENTHANDLER_PENDING];
  SDL_Event *batch = replayed;
  int batch_count = 0;
  if (replay_playing_flag) {
    replay_event_t e;
    while (replay_next_event(replay_frame, &e)) {
      if (e.kind == REPLAY_MOTION) {
        /* the cell itself, which no window position may hold at this scale */
        replay_record_event(&e);
        pen_warp(e.cell_x, e.cell_y);
        continue;
      }
      SDL_Event event = event_from_replay(&e);
      /* kept again when a recording runs: a replay recorded again is the
         same replay */
      event_route(&event, true, e.kind == REPLAY_MOUSE ? place_from_replay(&e) : EVENT_PLACE_FIND);
    }
  } else {
    batch_count = batch_take(&batch);
  }
  /* what pushed events pushed in the last call comes with this batch */
  static SDL_Event routing[EVENTHANDLER_PUSHED];
  int count = pushed_count;
  memcpy(routing, pushed, sizeof(SDL_Event) * (size_t)count);
  pushed_count = 0;
  for (int i = 0; i < batch_count; i++)
    event_route(&batch[i], true, EVENT_PLACE_FIND);
  for (int i = 0; i < count; i++)
    event_route(&routing[i], false, EVENT_PLACE_FIND);
  /* then what the batch's handlers pushed; what routing those pushes waits */
  count = pushed_count;
  memcpy(routing, pushed, sizeof(SDL_Event) * (size_t)count);
  pushed_count = 0;
  for (int i = 0; i < count; i++)
    event_route(&routing[i], false, EVENT_PLACE_FIND);
}

/* ---- in a saved state ---- */

/* One event: its type (16 bits: the page's SDL numbers them beyond a
   byte), then the fields of its kind; the largest is what a state reserves
   for each. */
using event_state_type_t = serial_fields_t<uint16_t>;
using event_state_key_t = serial_fields_t<uint16_t, uint16_t>; /* sym, mod */
using event_state_motion_t =
    serial_fields_t<uint8_t, uint16_t, uint16_t, int16_t, int16_t>; /* state, x, y, xrel, yrel */
using event_state_button_t = serial_fields_t<uint8_t, uint16_t, uint16_t>; /* button, x, y */
using event_state_joybutton_t = serial_fields_t<uint8_t, uint8_t>;         /* which, button */
using event_state_resize_t = serial_fields_t<int32_t, int32_t>;            /* w, h */
using event_state_user_t = serial_fields_t<int32_t>;                       /* code */
static_assert(EVENTHANDLER_STATE_EVENT_MAX ==
                  event_state_type_t::bytes +
                      std::max({event_state_key_t::bytes, event_state_motion_t::bytes,
                                event_state_button_t::bytes, event_state_joybutton_t::bytes,
                                event_state_resize_t::bytes, event_state_user_t::bytes}),
              "a state's room for an event is its largest kind's");

static void event_write(serial_writer_t *out, const SDL_Event &e) {
  event_state_type_t::write(out, e.type);
  switch (e.type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    event_state_key_t::write(out, e.key.keysym.sym, e.key.keysym.mod);
    break;
  case SDL_MOUSEMOTION:
    event_state_motion_t::write(out, e.motion.state, e.motion.x, e.motion.y, e.motion.xrel,
                                e.motion.yrel);
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    event_state_button_t::write(out, e.button.button, e.button.x, e.button.y);
    break;
  case SDL_JOYBUTTONDOWN:
  case SDL_JOYBUTTONUP:
    event_state_joybutton_t::write(out, e.jbutton.which, e.jbutton.button);
    break;
  case SDL_VIDEORESIZE:
    event_state_resize_t::write(out, e.resize.w, e.resize.h);
    break;
  case SDL_ACTIVEEVENT:
    out->u8(e.active.gain);
    out->u8(e.active.state);
    break;
  case SDL_USEREVENT:
    event_state_user_t::write(out, e.user.code);
    break;
  default: /* the close request and what the game ignores: the type alone */
    break;
  }
}

static SDL_Event event_read(serial_reader_t *in) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = (decltype(e.type))in->u16();
  switch (e.type) {
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = (SDLKey)in->u16();
    e.key.keysym.mod = (SDLMod)in->u16();
    break;
  case SDL_MOUSEMOTION:
    e.motion.state = in->u8();
    e.motion.x = in->u16();
    e.motion.y = in->u16();
    e.motion.xrel = (Sint16)in->u16();
    e.motion.yrel = (Sint16)in->u16();
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    e.button.state = e.type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.button = in->u8();
    e.button.x = in->u16();
    e.button.y = in->u16();
    break;
  case SDL_JOYBUTTONDOWN:
  case SDL_JOYBUTTONUP:
    e.jbutton.state = e.type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.jbutton.which = in->u8();
    e.jbutton.button = in->u8();
    break;
  case SDL_VIDEORESIZE:
    e.resize.w = in->i32();
    e.resize.h = in->i32();
    break;
  case SDL_ACTIVEEVENT:
    e.active.gain = in->u8();
    e.active.state = in->u8();
    break;
  case SDL_USEREVENT:
    e.user.code = in->i32();
    break;
  default: /* routed nowhere */
    break;
  }
  return e;
}

void eventhandler_state_write(serial_writer_t *out) {
  for (int key = 0; key < EVENTHANDLER_KEYS; key += 8) {
    uint32_t bits = 0;
    for (int b = 0; b < 8 && key + b < EVENTHANDLER_KEYS; b++)
      bits |= (uint32_t)(key_pressed_control[key + b] != 0) << b;
    out->u8(bits);
  }
  eventhandler_state_counts_t::write(out, pending_count, pending_motions, pending_stride,
                                     pending_merged);
  for (int i = 0; i < pending_count; i++)
    event_write(out, pending[i]);
  eventhandler_state_pushes_t::write(out, pushed_count);
  for (int i = 0; i < pushed_count; i++)
    event_write(out, pushed[i]);
}

void eventhandler_state_read(serial_reader_t *in, bool apply) {
  uint8_t control[(EVENTHANDLER_KEYS + 7) / 8];
  for (uint8_t &bits : control)
    bits = in->u8();
  const int count = in->u16(), motions = in->u16(), stride = in->u16(), merged = in->u16();
  in->check(count <= EVENTHANDLER_PENDING && motions <= count && stride >= 1 &&
                (stride & (stride - 1)) == 0 && merged <= stride,
            "the events waiting are out of range");
  /* read in place: the buffer that takes what arrives is only written when
     they are the handler's */
  SDL_Event *const next = pending;
  for (int i = 0; i < count && in->ok(); i++) {
    const SDL_Event e = event_read(in);
    if (apply && in->ok())
      next[i] = e;
  }
  const int pushes = in->u16();
  in->check(pushes <= EVENTHANDLER_PUSHED, "the events pushed are out of range");
  for (int i = 0; i < pushes && in->ok(); i++) {
    const SDL_Event e = event_read(in);
    if (apply && in->ok())
      pushed[i] = e;
  }
  if (!apply || !in->ok())
    return;
  for (int key = 0; key < EVENTHANDLER_KEYS; key++)
    key_pressed_control[key] = (uint8_t)(control[key / 8] >> (key % 8) & 1);
  pending_count = count;
  pending_motions = motions;
  pending_stride = stride;
  pending_merged = merged;
  pushed_count = pushes;
}
