/*
** keep — the player's boxes kept as files: saving the box, opening the last
** saved one, a box named on the command line, and the box on screen at exit
** kept for --resume.
**
** The folder: on the desktop $XDG_DATA_HOME/tumblegrit (~/.local/share/
** tumblegrit when unset), made with mode 0700 when missing; on the handheld
** (the ARM build) the game's own directory. A desktop save gets a new
** date-and-time name (box-2026-12-16-163501.png, a suffix -2, -3 ... when
** taken) and never overwrites; the handheld has one slot, slot.png. The box
** at exit goes to last.png at scale 1, through a temporary file renamed over
** it, so a failed write leaves the old one.
**
** Invariant: a failed open leaves the box and the undo steps as they were; a
** successful one is a change that can be undone. Saving and opening happen
** in event handling, between frames' simulation; the codec may allocate
** there (see boxfile.h).
*/
#ifndef TUMBLEGRIT_KEEP_H
#define TUMBLEGRIT_KEEP_H

#include <cstddef>
#include <cstdint>

#include "action.h"
#include "boxfile.h"

constexpr int KEEP_PATH_SIZE = 1024;
constexpr unsigned KEEP_NOTICE_MS = 4000; /* how long the caption shows a notice */

/* The folder's path into `dst`; false when it cannot be named (no HOME). */
bool keep_directory(char *dst, size_t size);

/* Saves the box at `scale` into the folder (made when missing); the path,
   or the reason it failed, into `message`. */
bool keep_save(int scale, char *message);
/* Opens the most recently saved box (by modification time, then name), as
   a change; false with the reason when there is none or it is bad. */
bool keep_open_latest(char *message);
/* Reads a file for the start into a buffer of its own without touching
   the grid; false with the reason. */
bool keep_start_read(const char *path, char *message);
/* The path of last.png into `dst`; false when the folder has no name. */
bool keep_last_path(char *dst, size_t size);
/* Writes what keep_start_read read into the grid, as a change. */
void keep_start_apply(void);
/* Keeps the box as last.png; false with the reason. */
bool keep_last_save(char *message);

/* What the caption shows for a while after a save, an open, an undo or a
   redo, or null when that while is over (SDL_GetTicks). */
const char *keep_notice(void);
/* Shows `text` in the caption from now for KEEP_NOTICE_MS. */
void keep_notice_set(const char *text);

/* On a press: save at the window's scale (path on standard output, errors
   on standard error), open the latest, undo and redo (each saying in the
   caption what it did, or that there was nothing to do), and Ctrl+Z's undo,
   which redoes with Shift held. */
extern action_plain_t keep_action_save;
extern action_plain_t keep_action_open;
extern action_plain_t keep_action_undo;
extern action_plain_t keep_action_redo;
extern action_t keep_action_undo_key;
constexpr action_t *keep_action_save_ptr = &keep_action_save.action;
constexpr action_t *keep_action_open_ptr = &keep_action_open.action;
constexpr action_t *keep_action_undo_ptr = &keep_action_undo.action;
constexpr action_t *keep_action_redo_ptr = &keep_action_redo.action;
constexpr action_t *keep_action_undo_key_ptr = &keep_action_undo_key;
void keep_action_undo_key_function(action_t *action_ptr, SDL_Event *event_ptr);
void keep_actions_init(void);

/* The console's combinations. Every button already does something on its
   press (Select clears, Start quits), so no button can be a modifier of its
   own; but the two element buttons, held together, leave the element as it
   was (one steps back, the other forward) and are never both held while
   painting. With both held, the shoulders undo (L) and redo (R), Y saves to
   the slot and B opens it, in place of what they do alone; a button's release
   goes where its press went. */
constexpr int KEEP_CHORD_BUTTONS = 6;

struct keep_chord_action_t {
  action_t action;
  action_t *plain;     /* what the button does alone */
  action_t *chorded;   /* with A and X held; null for A and X themselves */
  uint8_t hold_bit;    /* A's or X's bit of keep_chord_held_bits, or 0 */
  uint8_t routed_flag; /* the last press went to `chorded` */
};

extern keep_chord_action_t keep_chord_actions[KEEP_CHORD_BUTTONS];
extern uint8_t keep_chord_held_bits;
/* Routes a press to `chorded` when A and X are both held, else to `plain`;
   a release to where the press went; anything else to `plain`. */
void keep_chord_action_function(action_t *action_ptr, SDL_Event *event_ptr);
/* Wraps what the six buttons are bound to now in their chord actions and
   binds those instead; call after the buttons' own bindings. */
void keep_chords_map(void);

#endif
