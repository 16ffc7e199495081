/*
** Fuzz target: the input bytes are a file opened as a box. A file that is
** refused must say why in one line; one that opens must give only element
** indices, and written into the grid it must leave every invariant holding.
** libpng's checksums stay on, so most mutations end at a CRC check: the
** corpus (fuzz/corpus_boxfile, real pictures) gives the fuzzer valid chunks
** to start from, and the CRC-checked paths are what players' files meet.
*/
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boxfile.h"
#include "invariants.h"
#include "sandbox.h"

/* The replay driver's knob for the frame target; nothing here runs frames. */
double fuzz_frame_cpu_limit = 0;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  sandbox_init();
  return 0;
}

static void fuzz_fail(const char *what) {
  fprintf(stderr, "fuzz_boxfile: %s\n", what);
  abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static uint8_t cells[BOXFILE_CELLS];
  char message[BOXFILE_MESSAGE_SIZE];
  message[0] = '\0';
  if (!boxfile_png_decode(data, size, cells, message, sizeof message)) {
    if (!message[0] || strchr(message, '\n'))
      fuzz_fail("a refusal without its one line");
    return 0;
  }
  for (uint8_t cell : cells)
    if (cell >= ELEMENTS_MAX)
      fuzz_fail("a cell outside the element table");
  boxfile_cells_set(cells);
  sandbox_sectors_update();
  if (const char *breach = invariants_field_breach())
    fuzz_fail(breach);
  if (const char *breach = invariants_sectors_breach())
    fuzz_fail(breach);
  return 0;
}
