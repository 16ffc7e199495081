/*
 * Runs the game without a window, on a clock worked out from the number of frames run, so how long
 * a run really takes does not reach the game. headless_start comes before the first
 * headless_frame; a replay sets up only the display here and leaves the game to
 * game_replay_headless.
 */
#include "headless.h"

#include "caption.h"
#include "color.h"
#include "display.h"
#include "game.h"
#include "panel.h"
#include "replay.h"
#include "sandbox.h"

/* Frames run since the start, at 60 a second. */
static int headless_frames = 0;

int headless_clock(void) {
  // Worked out from the whole count, so rounding does not add up: frame 1 is at 16666, frame 3 at
  // 50000. The product needs long long, as it passes 32 bits from frame 2148 on.
  return (int)((long long)headless_frames * 1000000 / GAME_FPS_DEFAULT);
}

/* The picture and the view, as the handheld's own screen. */
static void headless_init(void) {
  color_map_set(nullptr);
  sandbox_display_init(nullptr, 0, SANDBOX_WIDTH, SANDBOX_HEIGHT);
  display_view_init(1);
}

void headless_start(unsigned int seed) {
  headless_init();
  headless_frames = 0;
  game_init(seed, true, headless_clock());
}

void headless_frame(int frame) {
  headless_frames++;
  game_step(frame, headless_clock()); /* a host that shows nothing */
}

int headless_replay_run(const char *record_file, FILE *out, FILE *err) {
  headless_init();
  char message[REPLAY_MESSAGE_SIZE];
  if (record_file && !game_record_replay_open(record_file, message, sizeof message)) {
    fprintf(err, "tumblegrit: cannot record: %s\n", message);
    return 2;
  }
  const game_replay_result_t result = game_replay_headless();
  if (record_file)
    headless_record_close(result.frames, err);
  return headless_replay_report(&result, out);
}

int headless_replay_report(const game_replay_result_t *result, FILE *out) {
  char text[GAME_REPLAY_REPORT_SIZE];
  const bool match = game_replay_report_text(result, text, sizeof text);
  fprintf(out, "%s\n", text);
  fflush(out);
  return match ? 0 : 1;
}

bool headless_record_close(int frames, FILE *err) {
  char message[REPLAY_MESSAGE_SIZE];
  if (game_record_close(frames, message, sizeof message))
    return true;
  fprintf(err, "tumblegrit: %s\n", message);
  return false;
}
