/*
** state_grid — the box in a saved state of the game, read as another
** program reads it: the GRID section found by its tag, each cell's byte
** made its word again, and the grid hash of the game's harness over them
** (FNV-1a over every word's four little-endian bytes). For the libretro
** tests, which see the game only through the states the core saves.
*/
#ifndef TUMBLEGRIT_TESTS_STATE_GRID_H
#define TUMBLEGRIT_TESTS_STATE_GRID_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sandbox.h"
#include "state.h"

/* The game's state in a file a frontend wrote, which may wrap it in its own
   container (RetroArch's "RASTATE" blocks): where the game's magic begins,
   or null. */
inline const uint8_t *state_find(const uint8_t *bytes, size_t size, size_t *size_dst) {
  for (size_t at = 0; at + sizeof STATE_MAGIC <= size; at++)
    if (!memcmp(bytes + at, STATE_MAGIC, sizeof STATE_MAGIC)) {
      *size_dst = size - at;
      return bytes + at;
    }
  return nullptr;
}

/* The fields of the section tagged `tag` in a state of `size` bytes, and
   their size into *length; null when it has none. */
inline const uint8_t *state_section(const uint8_t *state, size_t size, const char *tag,
                                    size_t *length) {
  size_t at = STATE_HEADER_SIZE;
  while (at + STATE_SECTION_HEAD <= size) {
    const uint32_t n =
        state[at + 4] | state[at + 5] << 8 | state[at + 6] << 16 | (uint32_t)state[at + 7] << 24;
    if (at + STATE_SECTION_HEAD + n > size)
      return nullptr;
    if (!memcmp(state + at, tag, 4)) {
      *length = n;
      return state + at + STATE_SECTION_HEAD;
    }
    at += STATE_SECTION_HEAD + n;
  }
  return nullptr;
}

/* The GRID section's cells (SANDBOX_CELLS bytes), or null when it has none. */
inline const uint8_t *state_grid_cells(const uint8_t *state, size_t size) {
  size_t length = 0;
  const uint8_t *cells = state_section(state, size, "GRID", &length);
  return cells && length >= (size_t)SANDBOX_CELLS ? cells : nullptr;
}

/* The grid hash of those cells. */
inline uint64_t state_grid_hash(const uint8_t *cells) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < SANDBOX_CELLS; i++) {
    const uint32_t word = (uint32_t)(cells[i] & 0x0f) | (cells[i] & 0x40 ? 1u << 30 : 0) |
                          (cells[i] & 0x80 ? 1u << 31 : 0);
    for (int b = 0; b < 4; b++) {
      h ^= (word >> (8 * b)) & 0xffu;
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

#endif
