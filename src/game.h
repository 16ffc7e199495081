/*
** game — the whole game as a host drives it, and what a host is.
**
** The game decides everything the player sees and keeps; it calls no host.
** A host (the desktop's SDL 1.2 window, the page, the libretro core, the
** headless player of tests, the benchmark and --headless) does only this:
**
**   1. Before the first game: hands in its colour mapping (color_map_set),
**      the picture to draw into and the view (sandbox_display_init,
**      display_view_set or display_view_init), and the words of the panel
**      in its font (panel_label_set), where it shows the game's panel.
**   2. Starts a game with a seed (game_init); then binds its own slots and
**      keys: the quit slot is the game's, the resize slot the host's
**      (eventhandler_resize_map), and keys only a host has (F11).
**   3. Hands in every input as it arrives, as SDL 1.2 events in the game's
**      key values (keys.h) and the console's buttons as joystick 0's
**      (eventhandler_event_intake); a button of the page's own toolbar as a
**      click on that control (game_control_click).
**   4. Runs a frame with one call (game_step), giving the frame's number
**      and the time, and does what its answer asks: shows the picture
**      (`screen`), the panel when it changed, the caption when it changed,
**      a new notice its own way, puts the pointer where asked, shows the
**      statistics when due.
**   5. Stops when the answer says done (or a replay has ended): before the
**      next frame.
**
** Invariant: a frame that has begun runs to its end; done_flag, once set by
** the quit action, ends the loop before the next frame. While paused no
** emitter pours and no update pass runs; everything else goes on. Nothing
** here allocates.
*/
#ifndef TUMBLEGRIT_GAME_H
#define TUMBLEGRIT_GAME_H

#include <cstdint>
#include <cstdio>

#include "serial.h"
#include "toolbar.h"

constexpr int GAME_STATISTICS_PERIOD = 50; /* frames between statistics lines */
constexpr int GAME_FPS_DEFAULT = 60;
constexpr int GAME_FPS_MAX = 1000;

/* The seed the game started with. */
extern unsigned int game_seed;

/* Every module in its start state, whatever an earlier game left: the
   random sequence from `seed`, an empty box, the pen, the emitters, the
   history, the bindings (the quit button's where `quit_bound`), the
   toolbar, the caption and notices, the frame counter's reference time
   `now` (microseconds). The picture and the view stay the host's. */
void game_init(unsigned int seed, bool quit_bound, int now);

/* How a host starts a game: from the seed it names, or the clock's; with a
   quit button where there is a menu to go back to; with the emitters on
   or off from the start. */
struct game_start_t {
  bool seed_given;
  unsigned int seed;
  bool quit_bound;
  bool emitters_on;
};
/* Starts a game as `start` says (game_init, at the host's time `now`, then
   the emitters switched off where asked). Returns the seed. */
unsigned int game_start(const game_start_t &start, int now);

/* The part of a frame that takes input: the events (or a replay's), the
   stick's pen and the pen's paint. */
void game_frame_input(void);
/* The part of a frame that needs no input: the emitters in order, one
   update pass and the drawing; while paused (and not stepping), only what
   was painted is recounted before the drawing. The benchmark runs frames
   of exactly this. */
void game_frame_simulate(void);
/* One frame, `frame` counted from 1, at the host's time `now`
   (microseconds): its input and simulation, a recording's checkpoint, the
   pen's outline and the toolbar over the picture. */
void game_frame(int frame, int now);
/* After the frame was shown, at `now`: the frame's time is counted; true
   when its statistics are due (every GAME_STATISTICS_PERIOD-th frame). */
bool game_frame_end(int frame, int now);

/* What a frame asks of its host, all of it. */
struct game_answer_t {
  int ran;             /* 1: a frame ran; 0: none did (a replay paused); -1: the replay
                          has ended, its result in game_replay_result */
  int frame;           /* the frame that ran: the host's count, or the replay's own */
  const char *caption; /* the caption, when it changed; else null */
  const char *notice;  /* a notice set since the last answer, while it shows; else null */
  bool panel_changed;  /* the panel's picture changed (panel_picture) */
  bool pointer_warp;   /* put the pointer on the middle of cell (pointer_x, pointer_y) */
  int pointer_x, pointer_y;
  bool statistics_due; /* every GAME_STATISTICS_PERIOD-th frame */
  bool done;           /* the quit action was taken: no frame follows */
};

/* One frame as every host runs it, at the host's time `now`
   (microseconds): the game's frame `frame` (counted from 1 by the host),
   or, once game_replay_start has started a replay, the replay's next frame
   (game_replay_frame); then what it asks of the host. */
game_answer_t game_step(int frame, int now);

/* A button of a host's own toolbar: the click on that control of the
   panel, taken in as an input of the next frame, kept in a recording as a
   click and played back as one. False when the panel has no such control. */
bool game_control_click(toolbar_kind_t kind, int arg);

/* ---- replays ---- */

/* Starts recording into `path` from the box as it is now, kept as the
   starting box when `opened` (a box was opened at the start), at `fps`.
   False with the reason in `message` (`message_size` bytes). */
bool game_record_open(const char *path, int fps, bool opened, char *message, size_t message_size);
/* Starts recording the loaded replay again into `path` as it plays: its
   seed, pace and starting box, with this build's checkpoints and end. */
bool game_record_replay_open(const char *path, char *message, size_t message_size);
/* Ends the recording after `frames` frames; false, with one line saying
   so in `message` (`message_size` bytes), when it could not be written. */
bool game_record_close(int frames, char *message, size_t message_size);
/* How a replay played: the frames run, the hash at the end, and the
   checkpoints: the first frame whose grid differed from the recorded one
   (0: none) and the last one that matched before it (0: none). */
struct game_replay_result_t {
  int frames;
  uint64_t hash;
  int first_differing;
  int last_matching;
};
extern game_replay_result_t game_replay_result;
/* Starts the loaded replay (replay_load): a game from its seed, its
   starting box opened as the game opened it (a change that can be undone),
   its input standing in for the player's. */
void game_replay_start(void);
/* After frame `frame` of the replay: its checkpoint, if it has one. */
void game_replay_check(int frame);
/* The replay has ended (played out or stopped): its hash is taken now. */
void game_replay_finish(void);
/* Plays the loaded replay as fast as it goes, drawing into the picture the
   host handed in: its start, then its frames' input and update passes as
   game_frame runs them; only the first `frames` when that is 0 or more
   (the benchmark's part). */
game_replay_result_t game_replay_headless(int frames = -1);
/* A replay shown at its pace, frame by frame: the player's input only
   pauses it (p, the stick's press), steps it while paused (n), stops it
   (the window's close request) or lays the window out (the resize slot).
   Returns 1 when a frame of the replay ran (game_frame, at `now`), 0 when
   paused, -1 once it has ended, played out or stopped (its hash taken). */
int game_replay_frame(int now);
/* The replay viewer's own actions, which its bindings take (p and the
   stick's press pause, n steps while paused, the window's close request
   stops) and a host's own buttons may call between frames. */
void game_viewer_pause_toggle(void);
void game_viewer_step(void);

/* How the replay ended, as one line without its newline, into `text_dst`
   (`size` bytes, at least 1; GAME_REPLAY_REPORT_SIZE holds any), cut to
   fit: the final hash, the recorded one, and "match" or "mismatch" with
   the first differing frame. True on a match. */
constexpr size_t GAME_REPLAY_REPORT_SIZE = 192;
bool game_replay_report_text(const game_replay_result_t *result, char *text_dst, size_t size);

/* For a saved state: the seed, and a replay's viewer (paused, stepping,
   frames shown) and how it has played so far (frames, hash, first
   differing and last matching frame). Read back with `apply`, and nothing
   wrong (in->fault), they are the game's. */
using game_state_fields_t = serial_fields_t<uint32_t, uint8_t, uint8_t, uint8_t, int32_t, int32_t,
                                            uint64_t, int32_t, int32_t>;
constexpr size_t GAME_STATE_BYTES = game_state_fields_t::bytes;
void game_state_write(serial_writer_t *out);
void game_state_read(serial_reader_t *in, bool apply);

#endif
