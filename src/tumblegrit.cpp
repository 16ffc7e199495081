/* The entry point: read the command line, open a box if one is asked for,
   start up, play until quit (recording the game when asked), keep the box
   for --resume, hand over to the menu; or play a replay instead, in the
   window or headless. */
#include <cstdio>
#include <cstdlib>

#include "desktop.h"
#include "game.h"
#include "headless.h"
#include "keep.h"
#include "options.h"
#include "replay.h"

/* --replay FILE: a bad file is one line on `err` and status 2; headless it
   plays without a window, as fast as it goes. */
static int replay_main(void) {
  char message[REPLAY_MESSAGE_SIZE];
  if (!replay_load_file(options.replay_file, message, sizeof message)) {
    fprintf(stderr, "tumblegrit: %s\n", message);
    return 2;
  }
  if (options.headless_flag)
    return headless_replay_run(options.record_file, stdout, stderr);
  return desktop_replay_run(options.record_file, stdout, stderr);
}

int main(int argc, char **argv) {
  int status = 0;
  if (!options_parse(argc, argv, &options, stdout, stderr, &status))
    return status; /* help, version, or a bad option: no window opens */
  desktop_places_set();
  if (options.replay_file)
    return replay_main();
  char message[BOXFILE_MESSAGE_SIZE];
  bool opened = false;
  if (options.file) {
    /* a file the player named and cannot have: refused like a bad option */
    if (!keep_start_read(options.file, message, sizeof message)) {
      fprintf(stderr, "tumblegrit: %s\nTry 'tumblegrit --help'.\n", message);
      return 2;
    }
    opened = true;
  } else if (options.resume_flag) {
    /* nothing kept yet, or a kept box spoilt: an empty box and a line why */
    char path[KEEP_PATH_SIZE];
    if (keep_last_path(path, sizeof path) &&
        !(opened = keep_start_read(path, message, sizeof message)))
      fprintf(stderr, "tumblegrit: starting with an empty box: %s\n", message);
  }
  if (!desktop_init({options.seed_flag != 0, options.seed, true, true}))
    return EXIT_FAILURE; /* said why */
  if (opened)
    keep_start_apply();
  if (options.record_file &&
      !game_record_open(options.record_file, options.fps, opened, message, sizeof message)) {
    fprintf(stderr, "tumblegrit: cannot record: %s\n", message);
    desktop_quit();
    return 2;
  }
  const int frames = desktop_loop();
  if (options.record_file && headless_record_close(frames, stderr)) {
    printf("Recorded %d frames in %s\n", frames, options.record_file);
    fflush(stdout);
  }
  if (!keep_last_save(message, sizeof message))
    fprintf(stderr, "tumblegrit: the box was not kept for --resume: %s\n", message);
  desktop_cleanup();
  return 0; /* the menu program could not be started */
}
