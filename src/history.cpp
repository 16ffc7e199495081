#include "history.h"

#include <cassert>

/* The ring: slot (first + i) % HISTORY_SLOTS holds the i-th box of the
   timeline. Boxes 0 .. position - 1 are the undo steps, oldest first; box
   position is what an undo left for its redo (valid when position < count),
   and boxes above it the further redos. */
constexpr int HISTORY_SLOTS = HISTORY_STEPS + 1;
static uint8_t history_slots[HISTORY_SLOTS][HISTORY_STEP_BYTES];
static int history_first = 0;
static int history_position = 0;
static int history_count = 0;

action_plain_t history_action_clear;
action_plain_t history_action_undo;
action_plain_t history_action_redo;

static uint8_t *history_slot(int i) {
  return history_slots[(history_first + i) % HISTORY_SLOTS];
}

static void history_pack(uint8_t *packed) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    const particle_t *row = &sandbox[sandbox_index(0, y)];
    uint8_t *out = packed + y * (SANDBOX_WIDTH / 2);
    for (int x = 0; x < SANDBOX_WIDTH; x += 2)
      out[x / 2] =
          (uint8_t)(particle_element_index(row[x]) | particle_element_index(row[x + 1]) << 4);
  }
}

static void history_unpack(const uint8_t *packed) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    const uint8_t *in = packed + y * (SANDBOX_WIDTH / 2);
    for (int x = 0; x < SANDBOX_WIDTH; x += 2) {
      sandbox_particle_set(x, y, (particle_t)(in[x / 2] & 0xf));
      sandbox_particle_set(x + 1, y, (particle_t)(in[x / 2] >> 4));
    }
  }
}

void history_init(void) {
  history_first = 0;
  history_position = 0;
  history_count = 0;
}

void history_record(void) {
  if (history_position == HISTORY_STEPS) { /* the oldest step goes */
    history_first = (history_first + 1) % HISTORY_SLOTS;
    history_position--;
  }
  history_pack(history_slot(history_position));
  history_position++;
  history_count = history_position; /* nothing left to redo */
}

bool history_undo(void) {
  if (history_position == 0)
    return false;
  history_pack(history_slot(history_position));
  if (history_count < history_position + 1)
    history_count = history_position + 1;
  history_position--;
  history_unpack(history_slot(history_position));
  return true;
}

bool history_redo(void) {
  if (history_position + 1 >= history_count)
    return false;
  history_pack(history_slot(history_position));
  history_position++;
  history_unpack(history_slot(history_position));
  return true;
}

int history_undo_count(void) {
  return history_position;
}

int history_redo_count(void) {
  return history_count > history_position ? history_count - history_position - 1 : 0;
}

void history_clear(void) {
  history_record();
  sandbox_clear();
}

static void history_undo_plain(void) {
  history_undo();
}

static void history_redo_plain(void) {
  history_redo();
}

void history_actions_init(void) {
  action_plain_init(&history_action_clear, history_clear, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&history_action_undo, history_undo_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&history_action_redo, history_redo_plain, EVENT_TRIGGER_STATE_PRESSED);
}
