/*
** replays — the corpus of recorded games (tests/replays), each played back
** headless and checked against the hash it was recorded with. scripts/web
** --check builds it with the browser build's compiler and runs it under node
** (which hands it the files), so the page plays every recorded game as the
** desktop does; the desktop build and the ARM one run the same program as a
** test.
**
** It plays them on the headless host, as --headless does: the game's own
** picture, no window, no SDL.
*/
#include <cstdio>

#include "headless.h"
#include "replay.h"

int main(int argc, char **argv) {
  int passed = 0, failed = 0;
  for (int i = 1; i < argc; i++) {
    char message[REPLAY_MESSAGE_SIZE];
    if (!replay_load_file(argv[i], message, sizeof message)) {
      printf("%s\n", message);
      failed++;
      continue;
    }
    printf("%s: ", argv[i]);
    fflush(stdout);
    (headless_replay_run(nullptr, stdout, stderr) == 0 ? passed : failed)++;
  }
  printf("%d passed, %d failed\n", passed, failed);
  return failed || passed == 0 ? 1 : 0;
}
