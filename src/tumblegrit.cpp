/* The entry point: read the command line, open a box if one is asked for,
   start up, play until quit (recording the game when asked), keep the box
   for --resume, hand over to the menu; or play a replay instead. */
#include <SDL.h>
#include <cstdio>

#include "keep.h"
#include "main.h"

int main(int argc, char **argv) {
  const int status = main_options_parse(argc, argv, &main_options, stdout, stderr);
  if (status >= 0)
    return status; /* help, version, or a bad option: no window opens */
  if (main_options.replay_file)
    return main_replay_run(stdout, stderr);
  char message[BOXFILE_MESSAGE_SIZE];
  bool opened = false;
  if (main_options.file) {
    /* a file the player named and cannot have: refused like a bad option */
    if (!keep_start_read(main_options.file, message)) {
      fprintf(stderr, "tumblegrit: %s\nTry 'tumblegrit --help'.\n", message);
      return 2;
    }
    opened = true;
  } else if (main_options.resume_flag) {
    /* nothing kept yet, or a kept box spoilt: an empty box and a line why */
    char path[KEEP_PATH_SIZE];
    if (keep_last_path(path, sizeof path) && !(opened = keep_start_read(path, message)))
      fprintf(stderr, "tumblegrit: starting with an empty box: %s\n", message);
  }
  init();
  if (opened)
    keep_start_apply();
  if (main_options.record_file && !main_record_open(opened, message)) {
    fprintf(stderr, "tumblegrit: cannot record: %s\n", message);
    SDL_Quit();
    return 2;
  }
  const int frames = main_loop();
  if (main_options.record_file) {
    if (main_record_close(frames, message))
      printf("Recorded %d frames in %s\n", frames, main_options.record_file);
    else
      fprintf(stderr, "tumblegrit: the replay was not written: %s\n", message);
    fflush(stdout);
  }
  if (!keep_last_save(message))
    fprintf(stderr, "tumblegrit: the box was not kept for --resume: %s\n", message);
  cleanup();
  return 0; /* the menu program could not be started */
}
