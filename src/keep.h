/*
** keep — the player's boxes kept as files: saving the box, opening the last
** saved one, a box named on the command line, and the box on screen at exit
** kept for --resume.
**
** The folder: on the desktop $XDG_DATA_HOME/tumblegrit (~/.local/share/
** tumblegrit when unset), made with mode 0700 when missing; on the handheld
** (the ARM build) the game's own directory; where a host names one, there
** (the libretro core's: tumblegrit/ in its frontend's save folder). A
** desktop save gets a new date-and-time name (box-2026-12-16-163501.png, a
** suffix -2, -3 ... when taken) and never overwrites; so does a save in a
** folder a host named; the handheld has one slot, slot.png. The box
** at exit goes to last.png at scale 1, through a temporary file renamed over
** it, so a failed write leaves the old one.
**
** Stamps (tools.h) are kept the same way in the folder's stamps/: a save
** gets a new stamp-DATE.png name at the window's scale; an open takes the
** newest picture there, any picture, by the box file's rules for stamps.
** The handheld keeps one, stamps/stamp.png, as it keeps one box.
**
** Invariant: a failed open leaves the box and the undo steps as they were; a
** successful one is a change that can be undone (history_box_apply), kept
** in a replay as its box. Saving and opening happen in event handling,
** between frames' simulation; the codec may allocate there (see
** boxfile.h).
*/
#ifndef TUMBLEGRIT_KEEP_H
#define TUMBLEGRIT_KEEP_H

#include <cstddef>
#include <cstdint>

#include "action.h"
#include "boxfile.h"

constexpr int KEEP_PATH_SIZE = 1024;

/* The folder's path into `dst`; false when it cannot be named (no HOME). */
bool keep_directory(char *dst, size_t size);
/* The folder a host names for the boxes in place of the platform's (the
   libretro core: in its frontend's save folder), with dated names as on
   the desktop, never the handheld's slot; "" names none, so saving and
   opening fail saying so; null gives the platform's back. */
void keep_place_set(const char *directory);

/* Each of these fails the same way: false, with one line saying why in
   `message` (`message_size` bytes, cut to fit). */

/* Saves the box at `scale` into the folder (made when missing); the path
   into `message`. */
bool keep_save(int scale, char *message, size_t message_size);
/* Opens the most recently saved box (by modification time, then name), as
   a change; false with the reason when there is none or it is bad. */
bool keep_open_latest(char *message, size_t message_size);
/* Reads a file for the start into a buffer of its own without touching
   the grid; false with the reason. */
bool keep_start_read(const char *path, char *message, size_t message_size);
/* The path of last.png into `dst`; false when the folder has no name. */
bool keep_last_path(char *dst, size_t size);
/* Writes what keep_start_read read into the grid, as a change that can be
   undone. */
void keep_start_apply(void);
/* Keeps the box as last.png; false with the reason. */
bool keep_last_save(char *message, size_t message_size);

/* A box handed in by a host without files (the page's picture, opened by
   the player): the next open takes it instead of the newest file. */
void keep_box_stage(const uint8_t *cells);

/* Saves the stamp at `scale` into the stamps folder (made when missing);
   the path into `message`. */
bool keep_stamp_save(int scale, char *message, size_t message_size);
/* Opens the newest picture of the stamps folder as the stamp; the path
   into `message`. */
bool keep_stamp_open_latest(char *message, size_t message_size);
/* A stamp handed in by a host without files (the page's dropped picture):
   the next stamp open takes it (w x h cells, rows of SANDBOX_WIDTH). */
void keep_stamp_stage(const uint8_t *cells, int w, int h);

/* On a press: save at the window's scale (the path on standard output and
   in a notice, or why not on standard error and in a notice), and open
   the box staged or else saved last (the same). While a replay plays no
   file is written or read: an open takes the replay's next box. */
extern action_plain_t keep_action_save;
extern action_plain_t keep_action_open;
constexpr action_t *keep_action_save_ptr = &keep_action_save.action;
constexpr action_t *keep_action_open_ptr = &keep_action_open.action;
/* The same for the stamp; an opened stamp is pasted at once. */
extern action_plain_t keep_action_stamp_save;
extern action_plain_t keep_action_stamp_open;
constexpr action_t *keep_action_stamp_save_ptr = &keep_action_stamp_save.action;
constexpr action_t *keep_action_stamp_open_ptr = &keep_action_stamp_open.action;
/* Sets up the two actions; nothing staged. */
void keep_actions_init(void);

struct serial_writer_t;
struct serial_reader_t;
/* For a saved state: the box staged for the next open, and the stamp
   staged for the next stamp open, if one is. Read back, a staged cell
   naming no element, or a stamp larger than the box, is a fault
   (in->fault); with `apply`, and nothing wrong, they are staged again (or
   nothing is). */
constexpr size_t KEEP_STATE_BYTES = 1 + BOXFILE_PACKED + 1 + 4 + BOXFILE_CELLS;
void keep_state_write(serial_writer_t *out);
void keep_state_read(serial_reader_t *in, bool apply);

#endif
