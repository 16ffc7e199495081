#include "state.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "codec.h"
#include "controls.h"
#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "game.h"
#include "gp2xbuttons.h"
#include "gp2xkeyboard.h"
#include "gp2xstick.h"
#include "history.h"
#include "keep.h"
#include "panel.h"
#include "pause.h"
#include "pen.h"
#include "probability.h"
#include "replay.h"
#include "sandbox.h"
#include "serial.h"
#include "toolbar.h"
#include "tools.h"

/* ---- the sections of the modules whose records are in their headers ---- */

/* x, y, radius, the paint element's index, the draw, pressed and erase
   flags, the pointer's cell and whether it is over the box */
using pen_state_fields_t = serial_fields_t<int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t,
                                           uint8_t, int32_t, int32_t, uint8_t>;
constexpr size_t PEN_STATE_BYTES = pen_state_fields_t::bytes;

static void pen_state_write(serial_writer_t *out) {
  pen_state_fields_t::write(out, pen.x, pen.y, pen.radius, pen.paint_element - elements,
                            pen.draw_flag, pen.pressed_flag, pen.erase_flag, pen.pointer_x,
                            pen.pointer_y, pen.pointer_flag);
}

static void pen_state_read(serial_reader_t *in, bool apply) {
  const int x = in->i32(), y = in->i32(), radius = in->i32();
  const uint32_t element = in->u8();
  const uint8_t draw = in->flag("the pen's flags are neither on nor off");
  const uint8_t pressed = in->flag("the pen's flags are neither on nor off");
  const uint8_t erase = in->flag("the pen's flags are neither on nor off");
  const int pointer_x = in->i32(), pointer_y = in->i32();
  const uint8_t pointer = in->flag("the pen's flags are neither on nor off");
  in->check(x >= 0 && x < SANDBOX_WIDTH && y >= 0 && y < SANDBOX_HEIGHT, "the pen is off the box");
  in->check(pointer_x >= -PEN_POINTER_REACH && pointer_x <= PEN_POINTER_REACH &&
                pointer_y >= -PEN_POINTER_REACH && pointer_y <= PEN_POINTER_REACH,
            "the pointer is farther off the box than it is kept");
  in->check(radius >= PEN_RADIUS_MIN && radius <= PEN_RADIUS_MAX,
            "the pen's radius is out of range");
  in->check(element < ELEMENTS_MAX, "the pen paints no element");
  if (!apply || !in->ok())
    return;
  pen.x = x;
  pen.y = y;
  pen.radius = radius;
  pen.paint_element = &elements[element];
  pen.draw_flag = draw;
  pen.pressed_flag = pressed;
  pen.erase_flag = erase;
  pen.pointer_x = pointer_x;
  pen.pointer_y = pointer_y;
  pen.pointer_flag = pointer;
}

/* The stick, the arrow keys standing in for it, and the console's chords:
   the direction, the velocity, the arrows held and the button they press,
   the chord's buttons held, then each chord's routed flag. */
using stick_state_fields_t = serial_fields_t<uint32_t, int32_t, int32_t, uint8_t, int8_t, uint8_t>;
using stick_state_chord_t = serial_fields_t<uint8_t>;
constexpr size_t STICK_STATE_BYTES =
    stick_state_fields_t::bytes + CONTROLS_CHORD_BUTTONS * stick_state_chord_t::bytes;

static void stick_state_write(serial_writer_t *out) {
  stick_state_fields_t::write(out, stick_direction, cursor_velocity_x, cursor_velocity_y,
                              gp2x_keyboard_arrows.held_bits, gp2x_keyboard_arrows.button,
                              controls_chord_held_bits);
  for (const controls_chord_action_t &chord : controls_chord_actions)
    stick_state_chord_t::write(out, chord.routed_flag);
}

static void stick_state_read(serial_reader_t *in, bool apply) {
  const uint32_t direction = in->u32();
  const int vx = in->i32(), vy = in->i32();
  const uint8_t arrows = in->u8();
  const int arrows_button = (int8_t)in->u8();
  const uint8_t chords = in->u8();
  uint8_t routed[CONTROLS_CHORD_BUTTONS];
  for (uint8_t &flag : routed)
    flag = in->flag("a chord's flag is neither on nor off");
  in->check((direction & ~(uint32_t)STICK_DIRECTIONS_ALL) == 0,
            "the stick holds no such direction");
  in->check(vx >= -cursor_speed && vx <= cursor_speed && vy >= -cursor_speed && vy <= cursor_speed,
            "the stick moves faster than it can");
  in->check((arrows & ~GP2X_KEYBOARD_ARROWS_ALL) == 0 &&
                (arrows_button == GP2X_BUTTON_NONE || gp2x_button_is_direction(arrows_button)),
            "the arrow keys hold no such direction");
  in->check((chords & ~CONTROLS_CHORD_BOTH) == 0, "the chord holds no such button");
  if (!apply || !in->ok())
    return;
  stick_direction = direction;
  cursor_velocity_x = vx;
  cursor_velocity_y = vy;
  gp2x_keyboard_arrows.held_bits = arrows;
  gp2x_keyboard_arrows.button = arrows_button;
  controls_chord_held_bits = chords;
  for (int i = 0; i < CONTROLS_CHORD_BUTTONS; i++)
    controls_chord_actions[i].routed_flag = routed[i];
}

/* The emitters' switches and flows, pause and its step, and the help's
   page and the hint's frames. */
using switches_state_emitter_t = serial_fields_t<uint8_t, float>;
using switches_state_fields_t = serial_fields_t<uint8_t, uint8_t, uint8_t, int32_t>;
constexpr size_t SWITCHES_STATE_BYTES =
    EMITTERS_COUNT * switches_state_emitter_t::bytes + switches_state_fields_t::bytes;

static void switches_state_write(serial_writer_t *out) {
  for (const emitter_placement_t &p : emitter_placements)
    switches_state_emitter_t::write(out, p.emitter_ptr->enabled_flag, p.emitter_ptr->flow);
  switches_state_fields_t::write(out, pause_flag, pause_step_flag, toolbar_help_page,
                                 toolbar_hint_frames);
}

static void switches_state_read(serial_reader_t *in, bool apply) {
  uint8_t enabled[EMITTERS_COUNT];
  float flow[EMITTERS_COUNT];
  for (int i = 0; i < EMITTERS_COUNT; i++) {
    enabled[i] = in->flag("an emitter is neither on nor off");
    flow[i] = in->f32();
    in->check(flow[i] >= EMITTER_FLOW_MIN && flow[i] <= EMITTER_FLOW_MAX,
              "an emitter's flow is out of range");
  }
  const uint8_t paused = in->flag("pause is neither on nor off");
  const uint8_t step = in->flag("the step is neither on nor off");
  const uint8_t help = in->upto(TOOLBAR_HELP_PAGES, "the help shows no such page");
  const int hint = in->i32();
  in->check(hint >= 0 && hint <= TOOLBAR_HINT_FRAMES, "the hint shows too long");
  if (!apply || !in->ok())
    return;
  for (int i = 0; i < EMITTERS_COUNT; i++) {
    emitter_placements[i].emitter_ptr->enabled_flag = enabled[i];
    emitter_placements[i].emitter_ptr->flow = flow[i];
  }
  pause_flag = paused;
  pause_step_flag = step;
  toolbar_help_page = help;
  toolbar_hint_frames = hint;
}

/* ---- the table ---- */

struct state_section_t {
  char tag[5];
  size_t bytes_max;
  void (*write)(serial_writer_t *out);
  void (*read)(serial_reader_t *in, bool apply);
};

// clang-format off
static constexpr state_section_t state_sections[] = {
  /* tag     most bytes                 write                     read */
  {"GAME",   GAME_STATE_BYTES,          game_state_write,         game_state_read},
  {"RAND",   PROB_STATE_BYTES,          prob_state_write,         prob_state_read},
  {"GRID",   SANDBOX_STATE_BYTES,       sandbox_state_write,      sandbox_state_read},
  {"SWCH",   SWITCHES_STATE_BYTES,      switches_state_write,     switches_state_read},
  {"PEN_",   PEN_STATE_BYTES,           pen_state_write,          pen_state_read},
  {"STIK",   STICK_STATE_BYTES,         stick_state_write,        stick_state_read},
  {"EVNT",   EVENTHANDLER_STATE_BYTES,  eventhandler_state_write, eventhandler_state_read},
  {"UNDO",   HISTORY_STATE_BYTES,       history_state_write,      history_state_read},
  {"KEEP",   KEEP_STATE_BYTES,          keep_state_write,         keep_state_read},
  {"RPLY",   REPLAY_STATE_BYTES,        replay_state_write,       replay_state_read},
  {"TOOL",   TOOLS_STATE_BYTES,         tools_state_write,        tools_state_read},
};
// clang-format on
static constexpr char STATE_HOST_TAG[5] = "HOST";

static size_t state_host_bytes(const state_host_t *host) {
  return host ? host->bytes : 0;
}

/* The most every section takes, its head included: each counted from the
   fields its writer writes, so known when the game compiles. */
static constexpr size_t state_sections_bytes = [] {
  size_t size = 0;
  for (const state_section_t &section : state_sections)
    size += STATE_SECTION_HEAD + section.bytes_max;
  return size;
}();

size_t state_size_max(const state_host_t *host) {
  return STATE_HEADER_SIZE + state_sections_bytes + STATE_SECTION_HEAD + state_host_bytes(host);
}

static void state_fail(char *message, size_t message_size, const char *why) {
  snprintf(message, message_size, "%s", why);
}

static void le32_put(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; i++)
    at[i] = (uint8_t)(value >> (8 * i));
}

static uint32_t le32_get(const uint8_t *at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

/* A section's head and fields, `write` filling them; their size. */
static size_t state_section_write(serial_writer_t *out, const char *tag,
                                  void (*write)(serial_writer_t *out)) {
  uint8_t *head = out->reserve(STATE_SECTION_HEAD);
  if (write)
    write(out);
  const size_t written = (size_t)(out->at - head) - STATE_SECTION_HEAD;
  memcpy(head, tag, 4);
  le32_put(head + 4, (uint32_t)written);
  return written;
}

size_t state_save(uint8_t *dst, size_t size, const state_host_t *host, char *message,
                  size_t message_size) {
  if (size < state_size_max(host)) {
    state_fail(message, message_size, "no room for a state");
    return 0;
  }
  if (replay_recording()) {
    state_fail(message, message_size, "a recording runs");
    return 0;
  }
  if (!prob_generator_behind()) {
    state_fail(message, message_size, "the random sequence is not the game's");
    return 0;
  }
  serial_writer_t out{dst + STATE_HEADER_SIZE, dst + size, false};
  for (const state_section_t &section : state_sections) {
    const size_t written = state_section_write(&out, section.tag, section.write);
    /* the room reserved is the sum of these: a section larger than its row
       says would run into the next game's room */
    assert(written <= section.bytes_max);
  }
  const size_t host_written =
      state_section_write(&out, STATE_HOST_TAG, host ? host->write : nullptr);
  /* the host's size is how a load tells its kind: it writes all its fields
     every time, or a state of its own would be taken for another host's */
  assert(host_written == state_host_bytes(host));
  const size_t payload = (size_t)(out.at - dst) - STATE_HEADER_SIZE;
  memcpy(dst, STATE_MAGIC, sizeof STATE_MAGIC);
  dst[8] = STATE_VERSION;
  dst[9] = dst[10] = dst[11] = 0;
  le32_put(dst + 12, (uint32_t)payload);
  le32_put(dst + 16, codec_crc(0, dst + STATE_HEADER_SIZE, payload));
  memset(out.at, 0, (size_t)(dst + size - out.at));
  return STATE_HEADER_SIZE + payload;
}

/* A section's fields, `length` bytes at in->at, read by `read` (checking
   only, or with `apply` putting them back); false with why in `message`. */
static bool state_section_read(serial_reader_t *in, size_t length, const char *tag,
                               void (*read)(serial_reader_t *in, bool apply), bool apply,
                               char *message, size_t message_size) {
  serial_reader_t fields{in->at, in->at + length, nullptr};
  if (read)
    read(&fields, apply);
  if (fields.ok() && fields.at != fields.end)
    fields.check(false, "it is longer than its fields");
  if (!fields.ok()) {
    snprintf(message, message_size, "%s: %s", tag, fields.fault);
    return false;
  }
  in->at = fields.end;
  return true;
}

/* Reads every section once: checking only, or (`apply`) putting each back.
   The pass that applies reads the very bytes the checking pass passed, so a
   section may leave out its costly checks there (the box's cells, the undo
   steps). The sections' bytes lie at `payload`. */
static bool state_sections_read(const uint8_t *payload, size_t size, bool apply,
                                const state_host_t *host, char *message, size_t message_size) {
  serial_reader_t in{payload, payload + size, nullptr};
  for (const state_section_t &section : state_sections) {
    const uint8_t *head = in.take(STATE_SECTION_HEAD);
    const size_t length = head ? le32_get(head + 4) : 0;
    if (!head || memcmp(head, section.tag, 4) != 0 || length > section.bytes_max ||
        length > (size_t)(in.end - in.at)) {
      snprintf(message, message_size, "damaged: no %s section where it belongs", section.tag);
      return false;
    }
    if (!state_section_read(&in, length, section.tag, section.read, apply, message, message_size))
      return false;
  }
  /* the host's fields, last and of its own size: the state's end */
  const size_t host_bytes = state_host_bytes(host);
  const uint8_t *head = in.take(STATE_SECTION_HEAD);
  if (!head || memcmp(head, STATE_HOST_TAG, 4) != 0 || le32_get(head + 4) != host_bytes ||
      (size_t)(in.end - in.at) != host_bytes) {
    snprintf(message, message_size, "saved by another kind of host");
    return false;
  }
  return state_section_read(&in, host_bytes, STATE_HOST_TAG, host ? host->read : nullptr, apply,
                            message, message_size);
}

bool state_load(const uint8_t *src, size_t size, const state_host_t *host, char *message,
                size_t message_size) {
  if (size < STATE_HEADER_SIZE || memcmp(src, STATE_MAGIC, sizeof STATE_MAGIC) != 0) {
    state_fail(message, message_size, "not a state of this game");
    return false;
  }
  if (src[8] != STATE_VERSION) {
    snprintf(message, message_size, "a state of format %d; this game reads format %d", src[8],
             STATE_VERSION);
    return false;
  }
  const size_t payload = le32_get(src + 12);
  if (payload > size - STATE_HEADER_SIZE) {
    state_fail(message, message_size, "truncated");
    return false;
  }
  if (codec_crc(0, src + STATE_HEADER_SIZE, payload) != le32_get(src + 16)) {
    state_fail(message, message_size, "damaged: its checksum does not match");
    return false;
  }
  if (replay_recording()) {
    state_fail(message, message_size, "a recording runs");
    return false;
  }
  if (!prob_generator_behind()) {
    state_fail(message, message_size, "the random sequence is not the game's");
    return false;
  }
  if (!state_sections_read(src + STATE_HEADER_SIZE, payload, false, host, message, message_size))
    return false;
  /* all of it checked: putting it back cannot fail half way */
  state_sections_read(src + STATE_HEADER_SIZE, payload, true, host, message, message_size);
  display_overdrawn();
  panel_init();
  return true;
}
