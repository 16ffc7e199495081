/*
** keep — the player's boxes kept as files: saving the box, opening the last
** saved one, a box named on the command line, and the box on screen at exit
** kept for --resume.
**
** The folder and its rule are the host's choice (keep_place_set), one of
** the rows of keep_folder_t: the desktop's data folder on every processor,
** $XDG_DATA_HOME/tumblegrit (~/.local/share/tumblegrit when unset); the
** handheld build's own directory, beside its binary; or a folder the host
** names (the libretro core's: tumblegrit/ in its frontend's save folder).
** It is made with mode 0700 when missing. Where names are dated, a save
** gets a new date-and-time name (box-2026-12-16-163501.png, a suffix -2,
** -3 ... when taken) and never overwrites; the handheld has one slot,
** slot.png, saved over. The box at exit goes to last.png at scale 1,
** through a temporary file renamed over it, so a failed write leaves the
** old one.
**
** Stamps (tools.h) are kept by the same rule in the folder's stamps/: a
** save gets a new stamp-DATE.png name at the window's scale (the handheld
** one, stamps/stamp.png); an open takes the newest picture there, any
** picture, by the box file's rules for stamps.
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
#include "serial.h"

constexpr int KEEP_PATH_SIZE = 1024;

/* Where a host keeps the player's boxes and stamps, and how. */
enum keep_folder_t : uint8_t {
  KEEP_FOLDER_DATA_HOME,     /* the desktop's on every processor; dated names */
  KEEP_FOLDER_BESIDE_BINARY, /* the handheld build's, named by its host; one slot */
  KEEP_FOLDER_NAMED,         /* a folder the host names (the libretro core's); dated names */
  KEEP_FOLDERS
};

/* Keeps boxes and stamps in `folder` from now on: the data folder, found
   afresh at each use from the environment, or `directory` for the others
   ("" or null names none: saving and opening then fail saying why). Until
   a host sets one, the data folder. */
void keep_place_set(keep_folder_t folder, const char *directory);
/* Whether the place keeps one slot for a box and one for a stamp, saved
   over, rather than dated names. */
bool keep_one_slot(void);
/* The folder's path into `dst`; false when it cannot be named. */
bool keep_directory(char *dst, size_t size);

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

/* On a press: save at the window's scale (the path in a notice and the
   host's log, or why not), and open the box staged or else saved last
   (the same). While a replay plays no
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

/* For a saved state: the box staged for the next open (a flag, and when
   set the box packed), and the stamp staged for the next stamp open (a
   flag, and when set its width, height and cells), if one is. Read back, a staged cell
   naming no element, or a stamp larger than the box, is a fault
   (in->fault); with `apply`, and nothing wrong, they are staged again (or
   nothing is). */
using keep_state_flag_t = serial_fields_t<uint8_t>;
using keep_state_stamp_size_t = serial_fields_t<uint16_t, uint16_t>;
constexpr size_t KEEP_STATE_BYTES = keep_state_flag_t::bytes + BOXFILE_PACKED +
                                    keep_state_flag_t::bytes + keep_state_stamp_size_t::bytes +
                                    BOXFILE_CELLS;
void keep_state_write(serial_writer_t *out);
void keep_state_read(serial_reader_t *in, bool apply);

#endif
