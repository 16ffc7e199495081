#include "history.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "notice.h"
#include "serial.h"

/* The ring: slot (first + i) % HISTORY_SLOTS holds the i-th box of the
   timeline. Boxes 0 .. position - 1 are the undo steps, oldest first; box
   position is what an undo left for its redo (valid when position < count),
   and boxes above it the further redos. */
static uint8_t history_slots[HISTORY_SLOTS][HISTORY_STEP_BYTES];
static int history_first = 0;
static int history_position = 0;
static int history_count = 0;

action_plain_t history_action_clear;
action_plain_t history_action_undo;
action_plain_t history_action_redo;
action_t history_action_undo_key;

static uint8_t *history_slot(int i) {
  return history_slots[(history_first + i) % HISTORY_SLOTS];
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
  boxfile_grid_pack(history_slot(history_position));
  history_position++;
  history_count = history_position; /* nothing left to redo */
}

bool history_undo(void) {
  if (history_position == 0)
    return false;
  boxfile_grid_pack(history_slot(history_position));
  if (history_count < history_position + 1)
    history_count = history_position + 1;
  history_position--;
  boxfile_grid_unpack(history_slot(history_position));
  return true;
}

bool history_redo(void) {
  if (history_position + 1 >= history_count)
    return false;
  boxfile_grid_pack(history_slot(history_position));
  history_position++;
  boxfile_grid_unpack(history_slot(history_position));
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

void history_box_apply(const uint8_t *cells) {
  history_record();
  boxfile_cells_set(cells);
}

static void history_undo_noticed(void) {
  char notice[64];
  if (history_undo())
    snprintf(notice, sizeof notice, "undone, %d more to undo", history_undo_count());
  else
    snprintf(notice, sizeof notice, "nothing to undo");
  notice_set(notice);
}

static void history_redo_noticed(void) {
  char notice[64];
  if (history_redo())
    snprintf(notice, sizeof notice, "redone, %d more to redo", history_redo_count());
  else
    snprintf(notice, sizeof notice, "nothing to redo");
  notice_set(notice);
}

void history_action_undo_key_function(action_t *, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) != EVENT_TRIGGER_STATE_PRESSED)
    return;
  if (event_ptr->type == SDL_KEYDOWN && (event_ptr->key.keysym.mod & KMOD_SHIFT))
    history_redo_noticed();
  else
    history_undo_noticed();
}

void history_actions_init(void) {
  action_plain_init(&history_action_clear, history_clear, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&history_action_undo, history_undo_noticed, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&history_action_redo, history_redo_noticed, EVENT_TRIGGER_STATE_PRESSED);
  action_init(&history_action_undo_key, history_action_undo_key_function);
}

/* ---- in a saved state ---- */

/* The boxes in use: the undo steps, and the one an undo left with those
   above it while there is something to redo. */
static int history_used(int position, int count) {
  return position > count ? position : count;
}

void history_state_write(serial_writer_t *out) {
  history_state_counts_t::write(out, history_position, history_count);
  for (int i = 0; i < history_used(history_position, history_count); i++)
    out->bytes(history_slot(i), HISTORY_STEP_BYTES);
}

void history_state_read(serial_reader_t *in, bool apply) {
  const int position = in->u8(), count = in->u8();
  /* what history_record, undo and redo can leave: count is the position
     after a change, above it after an undo, and the ring holds them all */
  in->check(position <= HISTORY_STEPS && count >= position && count <= HISTORY_SLOTS,
            "the undo steps are out of range");
  const int used = in->ok() ? history_used(position, count) : 0;
  const uint8_t *steps = in->take((size_t)used * HISTORY_STEP_BYTES);
  /* the pass that applies reads what the checking pass passed */
  if (!apply)
    in->check(!steps || boxfile_packed_named(steps, (size_t)used * HISTORY_STEP_BYTES),
              "a cell of an undo step names no element");
  if (!apply || !in->ok())
    return;
  history_first = 0;
  history_position = position;
  history_count = count;
  if (used > 0)
    memcpy(history_slots, steps, (size_t)used * HISTORY_STEP_BYTES);
}
