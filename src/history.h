/*
** history — undo and redo of the player's changes to the box: a stroke from
** press to release, a clear, an open. Each step keeps the whole field as it
** was just before the change, packed at 4 bits a cell (38,400 bytes), in a
** ring reserved in static storage: HISTORY_STEPS steps of undo plus the one
** box an undo leaves for its redo, 65 x 38,400 = 2,496,000 bytes.
**
** Invariants: history_undo_count() + history_redo_count() <= HISTORY_STEPS;
** a change recorded while HISTORY_STEPS steps are kept drops the oldest; a
** recorded change clears what could be redone; undo and redo write every
** field cell through the marking setter (every sector dirty, marks clear).
** Nothing here allocates. The undo and redo actions say what they did in a
** notice, since the box alone may not show it.
*/
#ifndef TUMBLEGRIT_HISTORY_H
#define TUMBLEGRIT_HISTORY_H

#include <cstdint>

#include "action.h"
#include "boxfile.h"
#include "sandbox.h"
#include "serial.h"

constexpr int HISTORY_STEPS = 64;
/* The ring's boxes: the steps and the box an undo leaves for its redo. */
constexpr int HISTORY_SLOTS = HISTORY_STEPS + 1;
constexpr int HISTORY_STEP_BYTES = BOXFILE_PACKED;
static_assert(HISTORY_STEP_BYTES == 38400, "a packed box");

/* Forgets every step. */
void history_init(void);
/* Keeps the box as it is now as the state before a change about to be made. */
void history_record(void);
/* Puts the box back as it was before the last change (or redo); false, and
   nothing changes, when there is none. */
bool history_undo(void);
/* Puts the box back as it was before the last undo; false when none. */
bool history_redo(void);
int history_undo_count(void);
int history_redo_count(void);

/* Records, then clears the box. */
void history_clear(void);
/* Records, then writes every field cell from `cells` (BOXFILE_CELLS element
   indices, trusted): a box opened, from a file, a replay or the page, as a
   change that can be undone. */
void history_box_apply(const uint8_t *cells);

/* On a press: clear the box as a change of its own (the console's Select,
   Space, the toolbar); undo and redo, each saying in a notice what it did or
   that there was nothing to do; and Ctrl+Z's undo, which redoes with Shift
   held. */
extern action_plain_t history_action_clear;
extern action_plain_t history_action_undo;
extern action_plain_t history_action_redo;
extern action_t history_action_undo_key;
constexpr action_t *history_action_clear_ptr = &history_action_clear.action;
constexpr action_t *history_action_undo_ptr = &history_action_undo.action;
constexpr action_t *history_action_redo_ptr = &history_action_redo.action;
constexpr action_t *history_action_undo_key_ptr = &history_action_undo_key;
void history_action_undo_key_function(action_t *action_ptr, SDL_Event *event_ptr);
/* Sets up the four actions. */
void history_actions_init(void);

/* For a saved state: the position and the count, then the steps to undo
   and redo, oldest first, each a packed box. Read back, counts the history cannot hold or a box
   cell naming no element is a fault (in->fault); with `apply`, and nothing wrong, they are the
   history's. */
using history_state_counts_t = serial_fields_t<uint8_t, uint8_t>;
static_assert(HISTORY_SLOTS <= 0xff, "the counts in a byte each");
constexpr size_t HISTORY_STATE_BYTES =
    history_state_counts_t::bytes + (size_t)HISTORY_SLOTS * HISTORY_STEP_BYTES;
void history_state_write(serial_writer_t *out);
void history_state_read(serial_reader_t *in, bool apply);

#endif
