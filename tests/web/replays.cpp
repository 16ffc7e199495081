/*
** replays — the corpus of recorded games (tests/replays), each played back
** headless and checked against the hash it was recorded with. scripts/web
** --check builds it with the browser build's compiler and runs it under node
** (which hands it the files), so the page plays every recorded game as the
** desktop does; the desktop build and the ARM one run the same program as a
** test.
**
** The renderer draws every frame into a 16-bit picture in plain memory, as
** it does in the page; no window is needed. SDL's events are: the
** keyboard's stand-ins for the console's buttons push their presses onto
** SDL's queue, which SDL runs only with its video (the dummy driver here).
*/
#include <SDL.h>
#include <cstdio>
#include <cstdlib>

#include "display.h"
#include "main.h"
#include "replay.h"
#include "sandbox.h"

int main(int argc, char **argv) {
#ifndef __EMSCRIPTEN__
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    printf("no SDL: %s\n", SDL_GetError());
    return 1;
  }
#endif
  screen = display_picture_plain();
  main_options.quiet_flag = 1;
  int passed = 0, failed = 0;
  for (int i = 1; i < argc; i++) {
    char message[REPLAY_MESSAGE_SIZE];
    if (replay_load_file(argv[i], message) != REPLAY_FINE) {
      printf("%s\n", message);
      failed++;
      continue;
    }
    const main_replay_result_t result = main_replay_headless();
    printf("%s: ", argv[i]);
    (main_replay_report(&result, stdout) == 0 ? passed : failed)++;
  }
  printf("%d passed, %d failed\n", passed, failed);
  return failed || passed == 0 ? 1 : 0;
}
