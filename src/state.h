/*
** state — the game saved whole and put back between two frames: everything
** that decides the frames to come (the box, the random sequence, the pen,
** the emitters, the stick, input half-handled, the undo steps, a replay's
** place), as bytes a host keeps: the libretro core's save states and its
** frontend's rewind, which saves one every frame.
**
** A state is a header (STATE_MAGIC, the format's version, the payload's
** size and its CRC-32) and the payload: sections in a fixed order
** (state.cpp's table), each a tag, its size and its fields at fixed widths,
** little-endian, so that a state moves between builds and machines. The
** host's own bytes (its input as it last read it) ride along as the last
** section. The bindings, the picture, the view, the caption and the notices
** are not in it: the host sets up the first alike for every game, and the
** rest only shows what the state holds.
**
** Invariants: state_save then, later, state_load leaves every module as it
** was at the save, as far as any later frame can tell, so a game goes on
** from a state bit for bit as it went on from the save. Loading checks the
** whole state first (header, checksum, every section and field against
** what the game can hold) and changes nothing unless all of it is right.
** Nothing here allocates.
*/
#ifndef TUMBLEGRIT_STATE_H
#define TUMBLEGRIT_STATE_H

#include <cstddef>
#include <cstdint>

/* A state's first bytes, then its format's version. */
inline constexpr char STATE_MAGIC[8] = {'T', 'G', 'R', 'I', 'T', 'S', 'T', '\x1a'};
constexpr uint8_t STATE_VERSION = 2;
/* The header: the magic, the version, three bytes naught, the payload's
   size and its CRC-32 (zlib's), each 32 bits. */
constexpr size_t STATE_HEADER_SIZE = sizeof STATE_MAGIC + 4 + 4 + 4;
/* A section's head: four letters and the size of its fields. */
constexpr size_t STATE_SECTION_HEAD = 8;

constexpr size_t STATE_MESSAGE_SIZE = 160;

/* The most bytes a state with `host_size` bytes of the host's takes: the
   size a host reserves (a state uses less while few undo steps are kept). */
size_t state_size_max(size_t host_size);

/* Saves the game into `dst` (`size` bytes), with the host's `host_size`
   bytes at `host`, and fills the rest of `dst` with zeros (so two saves of
   the same game are the same bytes). Returns the bytes the state takes; 0,
   with why in `message` (`message_size` bytes), when `size` is too small,
   a recording runs, or a test's producer is behind the random seam. Call
   between frames. */
size_t state_save(uint8_t *dst, size_t size, const void *host, size_t host_size, char *message,
                  size_t message_size);

/* Puts back the game saved in `src` (`size` bytes, trailing zeros allowed),
   and the host's bytes into `host_dst` (`host_size`, which must be the
   saved host's). False, with why in `message`, the game and `host_dst`
   untouched, when the state is not this game's (magic, version), is
   damaged or truncated (size, checksum), holds anything the game cannot (a
   field out of range, another replay's place), or, with `host_fits`, the
   host's bytes are not what it can go on from (it says why, or returns
   null when they are). On success the picture is drawn afresh at the next
   frame. Call between frames. */
typedef const char *(*state_host_check_t)(const void *host);
bool state_load(const uint8_t *src, size_t size, void *host_dst, size_t host_size,
                state_host_check_t host_fits, char *message, size_t message_size);

#endif
