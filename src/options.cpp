/*
 * Turns the command line into an options_t and checks that the choices go together. options_parse
 * walks the words with getopt_long, passes numeric values through option_number and stores each
 * accepted choice at once; leftover words and conflicts are judged after the walk. Complaints go
 * through option_error, which sets the status and hands back false for the caller to return. The
 * scan uses getopt's global state, so two parses must not overlap.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <getopt.h>

#include "display.h"
#include "game.h"
#include "version.h"

// Parsing sets flags but does not clear them, so a fresh read needs OPTIONS_DEFAULT put back
// first.
options_t options = OPTIONS_DEFAULT;

// Kept by hand beside the option table and the checked ranges; a new option or limit has to be
// written here too.
static const char OPTIONS_USAGE[] =
    "Usage: tumblegrit [OPTION]... [FILE.png]\n"
    "A falling-sand toy: paint sand, water, oil, salt, plants and fire into a box\n"
    "and watch them fall, flow, dissolve and burn.\n"
    "\n"
    "  --scale N      show each cell as N x N pixels, 1 to 8 (default: the largest\n"
    "                 that fits the desktop; a scale larger than the screen is\n"
    "                 lowered to the largest that fits, with a note)\n"
    "  --fps N        at most N frames a second, 1 to 1000; 0 runs as fast as the\n"
    "                 machine allows (default 60)\n"
    "  --fullscreen   start in full screen (F11 switches while playing)\n"
    "  --seed N       start the random sequence from N instead of the clock, so a\n"
    "                 game can be replayed\n"
    "  --quiet        print no frame rate and particle count lines\n"
    "  --resume       start from the box on screen when the game last ended\n"
    "  --record FILE  keep the game in FILE as a replay: its seed, its opened box\n"
    "                 and every key, button and pointer cell, frame by frame\n"
    "  --replay FILE  play the replay in FILE at its pace (p pauses, n steps);\n"
    "                 at the end print its final hash and whether it matches\n"
    "                 (status 0 when it does, 1 when not, 2 for a bad file)\n"
    "  --headless     play the replay without a window, as fast as it goes;\n"
    "                 with --record FILE, it is recorded again into FILE\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Keys: mouse or keypad/arrows move the pen, the left button or d paints,\n"
    "the right button erases, the middle one picks the element under it, the\n"
    "wheel sizes the pen; 1..9 and 0 choose wall..fire and nothing, w/a\n"
    "next/previous element, e/q bigger/smaller pen, s switches the selected\n"
    "emitter, +/- its flow, Space clears, p pauses, n steps, F1 or ? help,\n"
    "F11 full screen, Return quits. The toolbar beside the box does the same\n"
    "by clicks. Ctrl+S saves the box as a picture in ~/.local/share/tumblegrit\n"
    "($XDG_DATA_HOME/tumblegrit), Ctrl+O opens the last one saved, Ctrl+Z undoes,\n"
    "Ctrl+Y or Ctrl+Shift+Z redoes. FILE.png opens a box saved before or any\n"
    "picture.\n"
    "\n"
    "Drawing tools: t the next; b pen, l line, r rectangle (again: filled),\n"
    "f fill, m select. Drag to draw, drawn at the release (a rectangle dragged\n"
    "past the box's edge has no wall there); Shift or Ctrl held while dragging\n"
    "draws a line or a rectangle, Escape cancels. Ctrl+C and Ctrl+X copy and\n"
    "cut the selection as a stamp, Ctrl+V pastes it where a click lays it, h\n"
    "lets a stamp's nothing leave the box as it is or not, Ctrl+E saves the\n"
    "stamp in the stamps folder, Ctrl+I opens the newest picture there as a\n"
    "stamp; z shows the magnifier.\n";

/* A whole number from min to max, all of the text; false otherwise. Wider
   than long, which has 32 bits on the handheld. */
static bool option_number(const char *text, long long min, long long max, long long *value_dst) {
  char *end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would make
  // a good number fail.
  errno = 0;
  const long long value = strtoll(text, &end, 10);
  // Empty text needs its own test, since the scan then stops at the terminator just as after a
  // good number. "12x" leaves end at the x and is refused; "99999999999999999999" overflows and is
  // caught by errno. The destination is written only on success.
  if (!*text || *end || errno || value < min || value > max)
    return false;
  *value_dst = value;
  return true;
}

/* One line naming what was wrong, then the usual pointer to --help. */
static bool option_error(FILE *err, int *status_dst, const char *format, const char *what,
                         const char *value) {
  fprintf(err, "tumblegrit: ");
  // The format must take exactly two strings, what first: "--scale" and "abc" give "--scale wants
  // a whole number from 1 to 8, not 'abc'".
  fprintf(err, format, what, value);
  fprintf(err, "\nTry 'tumblegrit --help'.\n");
  *status_dst = 2;
  return false;
}

// On false, *options_dst may already hold choices read before the stop. Its file names point into
// argv, uncopied, so argv's strings must outlive them.
bool options_parse(int argc, char **argv, options_t *options_dst, FILE *out, FILE *err,
                   int *status_dst) {
  // Numbered from 256, above any one-byte character code, so these cannot be mistaken for 'h' or
  // for the ':' and '?' that getopt_long returns on errors.
  enum {
    OPTION_SCALE = 256,
    OPTION_FPS,
    OPTION_FULLSCREEN,
    OPTION_SEED,
    OPTION_VERSION,
    OPTION_QUIET,
    OPTION_RESUME,
    OPTION_RECORD,
    OPTION_REPLAY,
    OPTION_HEADLESS
  };
  // With a null flag pointer getopt_long returns the last column, which the switch tests; the zero
  // row ends the table.
  static const struct option options[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, OPTION_VERSION},
      {"scale", required_argument, nullptr, OPTION_SCALE},
      {"fps", required_argument, nullptr, OPTION_FPS},
      {"fullscreen", no_argument, nullptr, OPTION_FULLSCREEN},
      {"seed", required_argument, nullptr, OPTION_SEED},
      {"quiet", no_argument, nullptr, OPTION_QUIET},
      {"resume", no_argument, nullptr, OPTION_RESUME},
      {"record", required_argument, nullptr, OPTION_RECORD},
      {"replay", required_argument, nullptr, OPTION_REPLAY},
      {"headless", no_argument, nullptr, OPTION_HEADLESS},
      {nullptr, 0, nullptr, 0},
  };
  optind = 0; /* a fresh scan, also when called again */
  opterr = 0; /* the messages are ours */
  long long value = 0;
  for (;;) {
    const int previous = optind > 0 ? optind : 1; /* 0 only before the first call */
    // The leading colon makes a missing value come back as ':' instead of '?', so it gets its own
    // message. Unambiguous shortened names work too: --full is --fullscreen, while --re fits three
    // options and ends in the default case.
    const int option = getopt_long(argc, argv, ":h", options, nullptr);
    if (option == -1)
      break;
    /* the word that was being read, for the messages */
    const char *word = previous < argc ? argv[previous] : "";
    switch (option) {
    case 'h':
      // Ends the scan at once: words after --help are not looked at, while a bad option before it
      // has already failed.
      fputs(OPTIONS_USAGE, out);
      *status_dst = 0;
      return false;
    case OPTION_VERSION:
      fprintf(out, "tumblegrit %s\n", game_version);
      *status_dst = 0;
      return false;
    case OPTION_SCALE:
      if (!option_number(optarg, 1, DISPLAY_SCALE_MAX, &value))
        return option_error(err, status_dst, "%s wants a whole number from 1 to 8, not '%s'",
                            "--scale", optarg);
      options_dst->scale = (int)value;
      break;
    case OPTION_FPS:
      if (!option_number(optarg, 0, GAME_FPS_MAX, &value))
        return option_error(err, status_dst, "%s wants a whole number from 0 to 1000, not '%s'",
                            "--fps", optarg);
      options_dst->fps = (int)value;
      // 0 is a valid rate, so this flag is what tells a given rate from the default.
      options_dst->fps_flag = 1;
      break;
    case OPTION_FULLSCREEN:
      options_dst->fullscreen_flag = 1;
      break;
    case OPTION_QUIET:
      options_dst->quiet_flag = 1;
      break;
    case OPTION_SEED:
      // The limit is 2^32 - 1, the largest 32-bit unsigned value, so the cast below loses nothing.
      if (!option_number(optarg, 0, 4294967295LL, &value))
        return option_error(err, status_dst,
                            "%s wants a whole number from 0 to 4294967295, not '%s'", "--seed",
                            optarg);
      // Needed because 0 is both a valid seed and the default.
      options_dst->seed_flag = 1;
      options_dst->seed = (unsigned int)value;
      break;
    case OPTION_RESUME:
      options_dst->resume_flag = 1;
      break;
    case OPTION_RECORD:
      options_dst->record_file = optarg;
      break;
    case OPTION_REPLAY:
      options_dst->replay_file = optarg;
      break;
    case OPTION_HEADLESS:
      options_dst->headless_flag = 1;
      break;
    case ':':
      return option_error(err, status_dst, "option '%s' needs a value%s", word, "");
    default:
      return option_error(err, status_dst, "unknown option '%s'%s", word, "");
    }
  }
  // Words that are not options start at optind once the scan ends. Given "a.png b.png", stepping
  // past a.png leaves b.png for the next test, which refuses it.
  if (optind < argc)
    options_dst->file = argv[optind++];
  if (optind < argc)
    return option_error(err, status_dst, "unexpected argument '%s'%s", argv[optind], "");
  /* a replay brings its own start and input (and may be recorded again) */
  if (options_dst->replay_file &&
      (options_dst->file || options_dst->resume_flag || options_dst->seed_flag))
    return option_error(err, status_dst, "%s plays a replay as it was recorded; it takes no %s",
                        "--replay",
                        options_dst->file          ? "FILE.png"
                        : options_dst->resume_flag ? "--resume"
                                                   : "--seed");
  // Checked after the scan because --headless may come before --replay.
  if (options_dst->headless_flag && !options_dst->replay_file)
    return option_error(err, status_dst, "%s plays a replay; give it one with %s", "--headless",
                        "--replay");
  return true;
}
