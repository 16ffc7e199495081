/*
** main — the command line, start-up, the frame loop with its pacing, pause
** and step, the window's caption, the quit action, the default bindings, and
** the shutdown before the platform's hand-over to the console's menu.
**
** Invariant: a frame that has begun runs to its end; done_flag, once set by
** the quit action, ends the loop before the next frame. While paused no
** emitter pours and no update pass runs; everything else goes on.
*/
#ifndef TUMBLEGRIT_MAIN_H
#define TUMBLEGRIT_MAIN_H

#include <cstdint>
#include <cstdio>

#include "action.h"

constexpr int MAIN_STATISTICS_PERIOD = 50; /* frames between statistics lines */
constexpr int MAIN_FPS_DEFAULT = 60;
constexpr int MAIN_FPS_MAX = 1000;

/* What the command line asks for; main_options holds it for start-up. */
struct main_options_t {
  int scale;               /* cells' side in pixels; 0: the largest that fits */
  int fps;                 /* frames a second at most; 0: as fast as it goes */
  uint8_t fullscreen_flag; /* start in full screen */
  uint8_t seed_flag;       /* seed given, in place of the clock */
  unsigned int seed;
  uint8_t quiet_flag;      /* no statistics lines */
  const char *file;        /* a box to open at the start, or null */
  uint8_t resume_flag;     /* start from the box kept at the last exit */
  uint8_t fps_flag;        /* fps given */
  const char *record_file; /* the replay to record the game into, or null */
  const char *replay_file; /* a replay to play instead of a game, or null */
  uint8_t headless_flag;   /* play the replay without a window, as fast as it goes */
};

constexpr main_options_t MAIN_OPTIONS_DEFAULT = {0, MAIN_FPS_DEFAULT, 0,       0, 0, 0, nullptr, 0,
                                                 0, nullptr,          nullptr, 0};

extern main_options_t main_options;

/* The program's version, as --version prints it. */
extern const char main_version[];

/* Reads argv into *options_dst (which keeps its values for what is not
   given); one FILE argument at most. Returns -1 to go on and play; 0 after printing --help or
   --version on `out`; 2 after a bad option or value, having printed one
   line naming it and then "Try 'tumblegrit --help'." on `err`. */
int main_options_parse(int argc, char **argv, main_options_t *options_dst, FILE *out, FILE *err);

/* The loop's pacing: frames have slots of 1/fps seconds, one after another,
   and the loop waits out what is left of a frame's slot after it. */
struct main_pace_t {
  int fps;    /* 0: unpaced */
  int start;  /* when the current second of slots began (main_clock_microseconds) */
  int frames; /* slots of that second ended so far, below fps */
};

extern main_pace_t main_pace;

/* Slots of 1/fps seconds from `now` (fps 0: none). */
void main_pace_init(main_pace_t *pace_ptr, int fps, int now);
/* After a frame that ended at `now`: the microseconds to wait until its slot
   ends. Slots are counted from their start, so the rate does not drift; a
   frame that ends after its slot waits nothing and starts the slots afresh
   from `now`, so late frames are not made up for by racing. Unpaced: always
   0. Clock wrap-around is fine. */
int main_pace_wait(main_pace_t *pace_ptr, int now);

extern uint8_t done_flag;
extern action_t action_quit;
/* Statistics lines are printed while set; a failed write clears it. */
extern uint8_t main_statistics_flag;
/* Paused: frames draw but neither pour nor advance, but for a step. */
extern uint8_t main_paused_flag;
/* One frame's pouring and update pass asked for while paused. */
extern uint8_t main_step_flag;

/* Pauses or resumes, on a press (p, the stick press). */
extern action_plain_t main_action_pause_toggle;
constexpr action_t *main_action_pause_toggle_ptr = &main_action_pause_toggle.action;
/* While paused, runs the next frame's pouring and update pass, on a press (n). */
extern action_plain_t main_action_step;
constexpr action_t *main_action_step_ptr = &main_action_step.action;
void main_pause_toggle(void);
void main_step(void);

/* The seed the game started with: --seed's, or else the clock's. */
extern unsigned int main_seed;

/* Sets done_flag, whatever the event. */
void action_quit_function(action_t *action_ptr, SDL_Event *event_ptr);

/* Brings up SDL and every module in order, as main_options asks: closed
   standard streams opened on /dev/null first, SIGPIPE ignored, no SDL crash
   handler, the window at its scale. Ends the process with a failure status
   when there is no display (a text-mode driver is used only when
   SDL_VIDEODRIVER names it) or no video mode. */
void init(void);
/* A monotonic clock in microseconds, wrapping around in 32 bits. */
int main_clock_microseconds(void);
/* Start-up from the seeding on, every module in its order, over the video
   surface already in `screen`: every module in its start state, whatever an
   earlier game left, so headless runs start the game through here. */
void init_modules(unsigned int seed);
/* The part of a frame that needs no input: the emitters in order, one
   update pass and the drawing; while paused (and not stepping), only what
   was painted is recounted before the drawing. The benchmark runs frames
   of exactly this. */
void main_frame_simulate(void);
/* Between the caption's parts. Plain ASCII, as all of the caption: both SDLs
   write WM_NAME as a Latin-1 STRING through the C locale the game runs in;
   SDL 1.2 drops what ASCII lacks from it and sdl12-compat stores such bytes
   unconverted, and neither then updates the UTF-8 _NET_WM_NAME. ASCII
   reaches both properties intact on both SDLs, whatever the locale. */
#define MAIN_CAPTION_SEPARATOR " - "
/* Writes what the player changes but cannot see otherwise (paint element,
   radius, the selected emitter, pause) as the caption, for example
   "Tumblegrit - sand, radius 4 - sand emitter on, flow 0.30 - paused",
   into caption_dst (size bytes, at least 1): cut to fit, always
   terminated. Returns the length written. */
size_t main_caption_format(char *caption_dst, size_t size);
/* Sets the window's caption (main_caption_format) only when it differs
   from the last one set. */
void main_caption_update(void);
/* The part of a frame that takes input: the events (or a replay's), the
   stick's pen and the pen's paint. */
void main_frame_input(void);
/* One frame, shown in the window; frame counts from 1. While a recording
   runs, its input is kept and, after the update pass, its checkpoint. */
void main_frame(int frame);

/* ---- replays ---- */

/* Starts recording into main_options.record_file, the box as it is now kept
   as the starting box when `opened` (a box was opened at the start). False
   with the reason in `message` (REPLAY_MESSAGE_SIZE bytes). */
bool main_record_open(bool opened, char *message);
/* Ends the recording after `frames` frames; false with the reason. */
bool main_record_close(int frames, char *message);
/* How a replay played: the frames run, the hash at the end, and the
   checkpoints: the first frame whose grid differed from the recorded one
   (0: none) and the last one that matched before it (0: none). */
struct main_replay_result_t {
  int frames;
  uint64_t hash;
  int first_differing;
  int last_matching;
};
/* Plays the loaded replay (replay_load) over the video surface already in
   `screen`, as fast as it goes and showing nothing: the start-up from its
   seed, its starting box, then its frames' input through the event handler
   and the frames' input and update passes, as main_frame runs them; only
   the first `frames` when that is 0 or more (the benchmark's part). */
main_replay_result_t main_replay_headless(int frames = -1);
/* Prints how the replay ended on `out`: the final hash, the recorded one,
   and "match" or "mismatch" with the first differing frame. Returns the
   exit status: 0 on a match, 1 otherwise. */
int main_replay_report(const main_replay_result_t *result, FILE *out);
/* The command line's --replay: loads main_options.replay_file (a bad file:
   one line on `err`, status 2, nothing else), then plays it headless
   (--headless, no window) or in the window at its recorded pace (or --fps),
   where p pauses and n steps the replay and other input is ignored; closing
   the window stops it (status 1). With main_options.record_file, records it
   again there as it plays. Returns the exit status. In the browser the
   page has handed the replay in before main (it has no files; none: status
   2), and the report is printed when the frames end, after main returned. */
int main_replay_run(FILE *out, FILE *err);
/* Runs frames until the quit flag is set, each followed by its pacing wait
   (platform_run), taking events in during the waits; returns the number of
   frames run. In the browser the frames go on after it has handed them to
   the page, and it does not return. */
int main_loop(void);
/* Shuts SDL down and hands over to the console's menu program
   (platform_menu_hand_over); returns only if that fails. */
void cleanup(void);
/* The default bindings: the console's buttons beside the stick's
   directions, the stick, the keyboard's stand-ins, full screen (F11), the
   step (n), the elements by number (1 wall ... 9 fire, 0 nothing) and the
   help (F1, ?; Escape closes it); with Ctrl: save (S), open the latest
   (O), undo (Z), redo (Y, Shift+Z). A button or key named twice in these
   tables, or a desktop key that a stand-in uses, stops the build. */
void controls_map(void);

#endif
