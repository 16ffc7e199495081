/*
** replay_bench — what recording costs a frame: plays a recorded game
** headless (its real input, frame by frame), recording it again into memory
** with --record, and prints the frames, the bytes recorded and the bytes a
** minute of play (at the replay's pace). scripts/bench-replay runs it under
** callgrind with and without --record, counting game_replay_headless: the
** difference per frame is the recording's cost.
**
**   replay_bench FILE.tgr [--record] [--frames N]
**
** --frames N plays only the first N frames (callgrind is slow).
*/
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game.h"
#include "headless.h"
#include "replay.h"

static uint8_t bench_recorded[REPLAY_FILE_MAX];

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: replay_bench FILE.tgr [--record]\n");
    return 2;
  }
  bool record = false;
  int frames = -1;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--record") == 0)
      record = true;
    else if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
      frames = atoi(argv[++i]);
  }
  headless_start(0); /* the picture and the view; the replay starts its own game */
  char message[REPLAY_MESSAGE_SIZE];
  if (!replay_load_file(argv[1], message, sizeof message)) {
    fprintf(stderr, "%s\n", message);
    return 2;
  }
  static uint8_t start[REPLAY_BOX_CELLS];
  const bool opened = replay_start_box(start);
  if (record)
    replay_record_open_memory(bench_recorded, sizeof bench_recorded, replay_seed(), replay_fps(),
                              opened ? start : nullptr);
  const game_replay_result_t result = game_replay_headless(frames);
  size_t bytes = 0;
  if (record) {
    replay_record_close(result.frames, message, sizeof message);
    bytes = replay_record_size();
  }
  const int fps = replay_fps() > 0 ? replay_fps() : GAME_FPS_DEFAULT;
  const bool whole = result.frames == replay_frames();
  const bool match = !whole || result.hash == replay_final_hash();
  printf("%s: %d frames (%.1f s at %d a second), hash %016" PRIx64 " %s", argv[1], result.frames,
         (double)result.frames / fps, fps, result.hash,
         !whole  ? "(part)"
         : match ? "match"
                 : "MISMATCH");
  if (record)
    printf(", recorded again in %zu bytes (%.0f bytes a minute)", bytes,
           (double)bytes * 60.0 * fps / result.frames);
  printf("\n");
  return match ? 0 : 1;
}
