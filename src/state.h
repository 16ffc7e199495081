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
** host's own fields (the libretro core's input as it last read it) ride
** along as the last section, HOST, written and read field by field like the
** game's: no section is a copy of a record's bytes. The bindings, the
** picture, the view, the caption and the notices are not in it: the host
** sets up the first alike for every game, and the rest only shows what the
** state holds.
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

struct serial_writer_t;
struct serial_reader_t;

/* A state's first bytes, then its format's version. */
inline constexpr char STATE_MAGIC[8] = {'T', 'G', 'R', 'I', 'T', 'S', 'T', '\x1a'};
constexpr uint8_t STATE_VERSION = 3;
/* The header: the magic, the version, three bytes naught, the payload's
   size and its CRC-32 (zlib's), each 32 bits. */
constexpr size_t STATE_HEADER_SIZE = sizeof STATE_MAGIC + 4 + 4 + 4;
/* A section's head: four letters and the size of its fields. */
constexpr size_t STATE_SECTION_HEAD = 8;

constexpr size_t STATE_MESSAGE_SIZE = 160;

/* A host's own part of a state: `bytes` bytes of fields, always that many
   (the size tells one kind of host's states from another's), written by
   `write` and read by `read` through serial.h. A load reads them twice:
   first to check them (a field the host cannot take is a fault of `in`,
   which refuses the state, and nothing is stored), then, with `apply`, to
   store them. */
struct state_host_t {
  size_t bytes;
  void (*write)(serial_writer_t *out);
  void (*read)(serial_reader_t *in, bool apply);
};

/* The most bytes a state with `host`'s fields takes (null: a host of none):
   the size a host reserves (a state uses less while few undo steps are
   kept). */
size_t state_size_max(const state_host_t *host);

/* Saves the game into `dst` (`size` bytes), with `host`'s fields (null: a
   host of none), and fills the rest of `dst` with zeros (so two saves of
   the same game are the same bytes). Returns the bytes the state takes; 0,
   with why in `message` (`message_size` bytes), when `size` is too small,
   a recording runs, or a test's producer is behind the random seam. Call
   between frames. */
size_t state_save(uint8_t *dst, size_t size, const state_host_t *host, char *message,
                  size_t message_size);

/* Puts back the game saved in `src` (`size` bytes, trailing zeros allowed),
   and `host`'s fields. False, with why in `message`, the game and the
   host's fields untouched, when the state is not this game's (magic,
   version), is damaged or truncated (size, checksum), holds anything the
   game cannot (a field out of range, another replay's place), was saved by
   another kind of host (its fields' size), or holds fields the host cannot
   take. On success the picture is drawn afresh at the next frame. Call
   between frames. */
bool state_load(const uint8_t *src, size_t size, const state_host_t *host, char *message,
                size_t message_size);

#endif
