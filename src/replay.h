/*
** replay — a game kept as its input: the replay file, written while a game
** is recorded and read back to play it again, bit for bit.
**
** The file: the magic word "TGREPLAY", the format's version (one byte), the
** game's version (a length byte and its text), the seed and the frames a
** second asked for, and the starting box when one was opened (its cells
** packed two to a byte, as zlib data). Then records in frame order, each a
** tag byte (its kind in the low 3 bits, the frames since the record before in
** the high 5, 31 meaning a varint of the rest follows) and its fields:
** a key pressed or released with its key value and modifiers; a console
** button; the pointer moved, as a cell (varint differences from the last
** pointer cell: the window's scale never enters); a mouse button with its
** cell and where it landed (the box, the panel, or a control by its kind and
** argument, so a layout that differs does not matter); a box opened during
** the game; a stamp opened from a picture (its width and height, then its
** cells laid in a box, as a box's data); a checkpoint (a hash of the grid after the frame, every
** REPLAY_CHECKPOINT_FRAMES frames). Last the end: the number of frames, the
** final grid hash (replay_grid_hash) and a CRC-32 of every byte before it.
** A frame without input costs nothing; an input record 2 to 5 bytes.
**
** Recording appends into a static buffer and writes it out between frames;
** only opening a box (compressing it) may allocate, as the codecs do. Reading
** takes a whole file into a static buffer and checks all of it (checksum,
** every record in range, every box unpacked) before anything is played.
** The boxes' zlib data and the file's CRC-32 are the codec module's, which
** the build gives zlib or, in the browser, Debian's stb headers.
**
** A file is read as the game writes it: the records in frame order, frames
** from 1, a checkpoint every REPLAY_CHECKPOINT_FRAMES frames up to the end,
** the end record last; anything else is out of range.
**
** Invariants: one recording and one loaded replay at a time; the playback
** cursors only move forward; a loaded replay has passed every check, so
** playing it never meets a record out of range.
*/
#ifndef TUMBLEGRIT_REPLAY_H
#define TUMBLEGRIT_REPLAY_H

#include <cstddef>
#include <cstdint>

#include "boxfile.h"
#include "keys.h"
#include "sandbox.h"
#include "serial.h"
#include "toolbar.h"

constexpr char REPLAY_MAGIC[] = "TGREPLAY"; /* 8 bytes, no terminator in the file */
constexpr int REPLAY_MAGIC_SIZE = 8;
constexpr uint8_t REPLAY_FORMAT_VERSION = 1;
constexpr int REPLAY_CHECKPOINT_FRAMES = 32;
constexpr int REPLAY_BOX_CELLS = BOXFILE_CELLS;
constexpr int REPLAY_BOX_PACKED = BOXFILE_PACKED;
/* The pace a replay is played at, in frames a second, one rule for its
   writer and every reader: a file keeps 1 to REPLAY_FPS_MAX (any other is
   refused), and a game played unpaced (--fps 0) is kept at
   REPLAY_FPS_DEFAULT, as the hosts that play it need a frame's length. */
constexpr int REPLAY_FPS_MAX = 1000;
constexpr int REPLAY_FPS_DEFAULT = 60;
constexpr bool replay_fps_valid(int fps) {
  return fps >= 1 && fps <= REPLAY_FPS_MAX;
}
/* A replay read whole: about 50 minutes of busy play. */
constexpr size_t REPLAY_FILE_MAX = 1024 * 1024;
/* Pending bytes of a recording; written out once half is used. */
constexpr size_t REPLAY_RECORD_BUFFER = 128 * 1024;
constexpr int REPLAY_MESSAGE_SIZE = 256;
/* A pointer cell further off the box than this is out of range: SDL 1.2's
   pointer positions are 16-bit, a cell at most one per pixel. */
constexpr int REPLAY_CELL_RANGE = 1 << 17;
/* What an input record may hold, taken from those who own the numbers: a
   count copied here once fell behind the toolbar and the game refused its
   own replays. */
constexpr int REPLAY_KEYS = KEY_LAST;               /* the key table's values */
constexpr int REPLAY_MOUSE_BUTTONS = MOUSE_BUTTONS; /* 1 to 7, the wheel's among them */
constexpr int REPLAY_CONTROL_KINDS = TOOLBAR_KINDS; /* the toolbar's kinds of control */

/* A kind of record; also the low 3 bits of its tag. */
enum replay_kind_t : uint8_t {
  REPLAY_KEY = 0,
  REPLAY_BUTTON = 1, /* a console (joystick) button */
  REPLAY_MOTION = 2,
  REPLAY_MOUSE = 3,
  REPLAY_BOX = 4,
  REPLAY_CHECKPOINT = 5,
  REPLAY_END = 6,
  REPLAY_STAMP = 7, /* a stamp opened from a picture: its size, then its cells as a box's */
};

/* Where a mouse button landed. */
enum replay_place_t : uint8_t {
  REPLAY_PLACE_BOX = 0,     /* the box, or outside both */
  REPLAY_PLACE_PANEL = 1,   /* the toolbar's panel, on no control */
  REPLAY_PLACE_CONTROL = 2, /* a control: control_kind, control_arg */
};

/* One input of a frame, as it reached the event handler. */
struct replay_event_t {
  replay_kind_t kind; /* KEY, BUTTON, MOTION or MOUSE */
  int frame;          /* from 1 */
  uint8_t down_flag;  /* KEY, BUTTON, MOUSE: pressed */
  uint16_t sym;       /* KEY: key value, below REPLAY_KEYS */
  uint16_t mod;       /* KEY: SDL's modifiers */
  uint8_t button;     /* BUTTON: 0..255; MOUSE: 1..7 */
  int cell_x, cell_y; /* MOTION, MOUSE: the cell under the pointer, from the box's corner */
  replay_place_t place;
  uint8_t control_kind, control_arg; /* MOUSE on a control */
};

/* The grid hash of the tests' harness: FNV-1a over every byte of every cell
   of the bordered grid, marks included. */
uint64_t replay_grid_hash(void);
/* A cheaper hash of the same cells for the checkpoints (pairs of cells mixed
   in 64 bits, folded to 32). */
uint32_t replay_checkpoint_hash(void);

/* The frame that runs now, from 1; game_frame sets it as each frame begins, and
   the records made meanwhile belong to it. */
extern int replay_frame;
/* Set while a loaded replay is played: its input stands in for the
   player's, and nothing is saved or opened from files. */
extern bool replay_playing_flag;

/* ---- recording ---- */

/* Starts a recording into `path` (created or replaced): writes the header
   with the seed, the pace (REPLAY_FPS_DEFAULT for one no replay keeps, 0
   among them) and, when `start_cells` is not null, that box
   (REPLAY_BOX_CELLS element indices). False with the reason in `message`
   when the file cannot be written; nothing is recorded then. */
bool replay_record_open(const char *path, uint32_t seed, int fps, const uint8_t *start_cells,
                        char *message, size_t message_size);
/* Whether a recording is going on. */
bool replay_recording(void);
/* Appends one input of `frame` (frames never go back). Allocates nothing. */
void replay_record_event(const replay_event_t *event_ptr);
/* Appends a box opened during `frame` (REPLAY_BOX_CELLS indices). */
void replay_record_box(int frame, const uint8_t *cells);
/* Appends a stamp opened during `frame`: w x h cells in rows of
   SANDBOX_WIDTH (REPLAY_BOX_CELLS bytes at `cells`, indices). */
void replay_record_stamp(int frame, const uint8_t *cells, int w, int h);
/* After `frame` has run: a checkpoint on every REPLAY_CHECKPOINT_FRAMES-th
   frame, and the buffer written out once it is half full. A failed write
   ends the recording with one line on standard error. */
void replay_record_frame_end(int frame);
/* Ends the file: frames run, the final grid hash, the checksum. False with
   the reason in `message` when it could not be written. */
bool replay_record_close(int frames, char *message, size_t message_size);
/* Builds a replay in memory instead of a file (the tests, the page): the
   bytes go to `dst` (at most `size`). Once less than a quarter of it is
   left after a frame, the recording ends there, whole, with a line on
   standard error; replay_record_close then returns true for it. False from
   replay_record_close when the bytes did not fit even so (a frame's input
   larger than that quarter); replay_record_size says how many were written. */
bool replay_record_open_memory(uint8_t *dst, size_t size, uint32_t seed, int fps,
                               const uint8_t *start_cells);
size_t replay_record_size(void);

/* ---- reading ---- */

/* Checks `size` bytes as a replay and keeps a copy for playing. False, with
   one line saying what is wrong in `message` (`message_size` bytes, cut to
   fit) and nothing loaded, for a bad file. */
bool replay_load(const uint8_t *bytes, size_t size, char *message, size_t message_size);
/* The same from a file (the line begins with its path). */
bool replay_load_file(const char *path, char *message, size_t message_size);
/* Whether a replay is loaded (the last load passed its checks). */
bool replay_loaded(void);
/* The loaded replay's header and end; its pace is always valid
   (replay_fps_valid), REPLAY_FPS_DEFAULT when none is loaded. */
uint32_t replay_seed(void);
int replay_fps(void);
int replay_frames(void);
uint64_t replay_final_hash(void);
/* The starting box into `cells_dst` (REPLAY_BOX_CELLS); false when none. */
bool replay_start_box(uint8_t *cells_dst);

/* ---- playing ---- */

/* Back to the first record. */
void replay_rewind(void);
/* The next input of `frame` into *event_dst; false when that frame has no
   more. Boxes and checkpoints are passed over. */
bool replay_next_event(int frame, replay_event_t *event_dst);
/* The next box opened in the game (in order), into `cells_dst`; false
   when there is none. */
bool replay_next_box(uint8_t *cells_dst);
/* The next stamp opened in the game (in order): its cells into
   `cells_dst` (REPLAY_BOX_CELLS) and its size; false when there is none. */
bool replay_next_stamp(uint8_t *cells_dst, int *w_dst, int *h_dst);
/* The checkpoint hash recorded after `frame` into *hash_dst; false when
   that frame has none. Call once per frame, in order. */
bool replay_checkpoint(int frame, uint32_t *hash_dst);

/* For a saved state: whether a replay plays, the frame, which replay (its
   size and checksum) and where its four readers stand. Read back, a
   replay playing that is not the one loaded now, or a reader outside its
   records, is a fault (in->fault); with `apply`, and nothing wrong, the
   replay goes on from there. A recording is not in it (a state is not
   saved while one runs). */
constexpr int REPLAY_READERS = 4; /* events, boxes, stamps, checkpoints */
/* playing, the frame, the replay's size and checksum; then each reader's
   place, frame and pointer cell */
using replay_state_fields_t = serial_fields_t<uint8_t, int32_t, uint32_t, uint32_t>;
using replay_state_reader_t = serial_fields_t<uint32_t, int32_t, int32_t, int32_t>;
constexpr size_t REPLAY_STATE_BYTES =
    replay_state_fields_t::bytes + REPLAY_READERS * replay_state_reader_t::bytes;
void replay_state_write(serial_writer_t *out);
void replay_state_read(serial_reader_t *in, bool apply);

#endif
