/*
** Fuzz target: the libretro core's content, a file handed to retro_load_game
** by its path as a frontend hands it in, a box picture or a replay. The input
** is read as:
**
**   byte 0   bit 0: a replay (its name ends in .tgr), else a box (.png);
**            bit 1: a replay sealed (its end's size and checksum made right,
**            so that the fuzzer reaches the header and the records)
**   then     the file's bytes
**
** Content refused must be said, in one line of the log and the same on
** screen. Content taken must run at a pace of 1 to 1000 frames a second,
** each frame with the box's picture, the sound of its slot and every
** invariant of the box; a restart starts it again, and a box gone at a
** restart is said so and leaves an empty box.
*/
#include <libretro.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec.h"
#include "invariants.h"
#include "particle-counter.h"
#include "replay.h"
#include "sandbox.h"

/* The replay driver's knob for the frame target; no frame here is timed. */
double fuzz_frame_cpu_limit = 0;

/* The core's words are rendered when a core is built; none are needed here. */
void libretro_labels_set(void) {}

namespace {

char folder[64];
char path[96];

/* What the core handed its frontend. */
struct {
  char log[1024];
  int log_lines;
  char message[1024];
  unsigned width, height;
  size_t samples;
} seen;

void fuzz_fail(const char *what, const char *detail = "") {
  fprintf(stderr, "fuzz_content: %s%s\n", what, detail);
  abort();
}

void fe_log(enum retro_log_level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(seen.log, sizeof seen.log, format, args);
  va_end(args);
  seen.log_lines++;
}

bool fe_environment(unsigned command, void *data) {
  switch (command) {
  case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
    return *(const retro_pixel_format *)data == RETRO_PIXEL_FORMAT_RGB565;
  case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
    ((retro_log_callback *)data)->log = fe_log;
    return true;
  case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
    *(unsigned *)data = 1;
    return true;
  case RETRO_ENVIRONMENT_SET_CORE_OPTIONS:
  case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
  case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    return true;
  case RETRO_ENVIRONMENT_GET_VARIABLE: {
    retro_variable *v = (retro_variable *)data;
    v->value = !strcmp(v->key, "tumblegrit_seed")       ? "9"
               : !strcmp(v->key, "tumblegrit_emitters") ? "off"
                                                        : nullptr;
    return v->value != nullptr;
  }
  case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
    *(const char **)data = folder;
    return true;
  case RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION:
    *(unsigned *)data = 1;
    return true;
  case RETRO_ENVIRONMENT_SET_MESSAGE_EXT:
    snprintf(seen.message, sizeof seen.message, "%s", ((const retro_message_ext *)data)->msg);
    return true;
  default:
    return false;
  }
}

void fe_video(const void *, unsigned width, unsigned height, size_t) {
  seen.width = width;
  seen.height = height;
}
size_t fe_audio_batch(const int16_t *, size_t frames) {
  seen.samples += frames;
  return frames;
}
void fe_audio(int16_t, int16_t) {}
void fe_poll(void) {}
int16_t fe_input(unsigned, unsigned, unsigned, unsigned) {
  return 0;
}

/* The core said something went wrong: one line in the log, the same on
   screen, and it names `what`. */
void said(const char *what, const char *when) {
  const size_t n = strlen(seen.log);
  if (seen.log_lines != 1 || n < 2 || seen.log[n - 1] != '\n' || memchr(seen.log, '\n', n - 1))
    fuzz_fail("not one line in the log ", when);
  if (strncmp(seen.message, seen.log, n - 1) != 0 || seen.message[n - 1])
    fuzz_fail("the screen does not say what the log says ", when);
  if (!strstr(seen.log, what))
    fuzz_fail("the log does not name what went wrong: ", seen.log);
}

void hush(void) {
  seen.log[0] = seen.message[0] = '\0';
  seen.log_lines = 0;
}

/* Frames of the content taken: the box's picture, the sound of a slot at
   the pace the frontend was told, every invariant of the box. */
void frames_run(int frames) {
  retro_system_av_info av;
  retro_get_system_av_info(&av);
  if (!replay_fps_valid((int)av.timing.fps) || av.timing.fps != (int)av.timing.fps)
    fuzz_fail("a pace no frontend can run");
  const size_t slot = (size_t)(av.timing.sample_rate / av.timing.fps);
  for (int f = 0; f < frames; f++) {
    seen.width = seen.height = 0;
    seen.samples = 0;
    retro_run();
    if (seen.width != SANDBOX_WIDTH || seen.height != SANDBOX_HEIGHT)
      fuzz_fail("a frame without the box's picture");
    if (seen.samples != slot)
      fuzz_fail("a frame's sound is not its slot's");
    if (const char *breach = invariants_breach())
      fuzz_fail("a frame of the content: ", breach);
  }
}

bool file_put(const uint8_t *bytes, size_t size) {
  FILE *f = fopen(path, "wb");
  const bool written = f && fwrite(bytes, 1, size, f) == size;
  return (!f || fclose(f) == 0) && written;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  snprintf(folder, sizeof folder, "/tmp/tumblegrit-fuzz-content-XXXXXX");
  if (!mkdtemp(folder))
    fuzz_fail("no folder for the content");
  atexit([] { rmdir(folder); }); /* each input's file is removed after it */
  retro_set_environment(fe_environment);
  retro_set_video_refresh(fe_video);
  retro_set_audio_sample(fe_audio);
  retro_set_audio_sample_batch(fe_audio_batch);
  retro_set_input_poll(fe_poll);
  retro_set_input_state(fe_input);
  retro_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!folder[0])
    LLVMFuzzerInitialize(nullptr, nullptr);
  if (size < 1 || size - 1 > REPLAY_FILE_MAX)
    return 0;
  const uint8_t how = data[0];
  const bool replay = how & 1;
  static std::vector<uint8_t> file;
  file.assign(data + 1, data + size);
  if (replay && (how & 2) && file.size() >= 12) {
    uint8_t *end = file.data() + file.size() - 12;
    memcpy(end, "TGRE", 4);
    for (int i = 0; i < 4; i++)
      end[4 + i] = (uint8_t)(file.size() >> (8 * i));
    const uint32_t crc = codec_crc(0, file.data(), file.size() - 4);
    for (int i = 0; i < 4; i++)
      end[8 + i] = (uint8_t)(crc >> (8 * i));
  }
  snprintf(path, sizeof path, "%s/content.%s", folder, replay ? "tgr" : "png");
  if (!file_put(file.data(), file.size()))
    fuzz_fail("the content was not written: ", path);
  hush();
  const retro_game_info game = {path, nullptr, 0, nullptr};
  if (!retro_load_game(&game)) {
    said(path, "when the content was refused");
    remove(path);
    return 0;
  }
  if (seen.log_lines)
    fuzz_fail("content taken with a complaint: ", seen.log);
  frames_run(2);
  /* a restart starts it again, from the file where it is a box (a replay
     that ended meanwhile logged its end) */
  hush();
  retro_reset();
  if (seen.log_lines)
    fuzz_fail("a restart complained: ", seen.log);
  frames_run(1);
  remove(path);
  hush();
  retro_reset();
  if (replay) {
    if (seen.log_lines)
      fuzz_fail("a replay's restart read its file: ", seen.log);
  } else {
    said("starting with an empty box", "when the box had gone");
    hush();
    frames_run(1);
    if (sandbox_particles_count() != 0)
      fuzz_fail("a box gone at a restart left cells");
  }
  retro_unload_game();
  return 0;
}
