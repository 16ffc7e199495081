/*
** Fuzz target: the input bytes are a file opened as a replay, twice: as they
** are (mostly refused at the checksum, as a damaged file is), and with their
** end's size and checksum made right, so that the fuzzer reaches the header
** and record parser behind them. A refused file must say why in one line and
** leave nothing loaded; a loaded one must play through its records with every
** input in range, its boxes unpacking to elements, and its cursors ending.
*/
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "replay.h"
#include "sandbox.h"

/* The replay driver's knob for the frame target; nothing here runs frames. */
double fuzz_frame_cpu_limit = 0;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  return 0;
}

static void fuzz_fail(const char *what) {
  fprintf(stderr, "fuzz_replay: %s\n", what);
  abort();
}

static void fuzz_load(const uint8_t *data, size_t size) {
  char message[REPLAY_MESSAGE_SIZE];
  message[0] = '\0';
  if (!replay_load(data, size, message, sizeof message)) {
    if (!message[0] || strchr(message, '\n'))
      fuzz_fail("a refusal without its one line");
    replay_event_t e;
    if (replay_next_event(0x7fffffff, &e))
      fuzz_fail("a refused file left something loaded");
    return;
  }
  static uint8_t cells[REPLAY_BOX_CELLS];
  if (replay_start_box(cells))
    for (uint8_t cell : cells)
      if (cell >= ELEMENTS_MAX)
        fuzz_fail("a starting cell out of range");
  /* every input in order, in range, within the frames */
  replay_event_t e;
  int last = 1;
  while (replay_next_event(replay_frames(), &e)) {
    if (e.frame < last || e.frame > replay_frames())
      fuzz_fail("an input out of order");
    last = e.frame;
    if ((e.kind == REPLAY_KEY && e.sym >= REPLAY_KEYS) ||
        (e.kind == REPLAY_MOUSE && (e.button < 1 || e.button > REPLAY_MOUSE_BUTTONS)) ||
        e.cell_x < -REPLAY_CELL_RANGE || e.cell_x > REPLAY_CELL_RANGE ||
        e.cell_y < -REPLAY_CELL_RANGE || e.cell_y > REPLAY_CELL_RANGE)
      fuzz_fail("an input out of range");
  }
  while (replay_next_box(cells))
    for (uint8_t cell : cells)
      if (cell >= ELEMENTS_MAX)
        fuzz_fail("a box's cell out of range");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_load(data, size);
  if (size < 12 || size > REPLAY_FILE_MAX)
    return 0;
  /* sealed: the end's size and checksum as a writer would leave them */
  static std::vector<uint8_t> sealed;
  sealed.assign(data, data + size);
  uint8_t *end = sealed.data() + size - 12;
  memcpy(end, "TGRE", 4);
  for (int i = 0; i < 4; i++)
    end[4 + i] = (uint8_t)(size >> (8 * i));
  const uint32_t crc = (uint32_t)crc32(0, sealed.data(), (uInt)(size - 4));
  for (int i = 0; i < 4; i++)
    end[8 + i] = (uint8_t)(crc >> (8 * i));
  fuzz_load(sealed.data(), size);
  return 0;
}
