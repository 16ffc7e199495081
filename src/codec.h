/*
** codec — the checksum and the compression the game's files and states
** share: zlib's CRC-32, and a box's packed cells (BOXFILE_PACKED bytes) as
** zlib data.
**
** The build chooses the codec: Debian's zlib on the desktop, the handheld
** and in the libretro cores; in the browser's build (TUMBLEGRIT_NO_ZLIB: no
** zlib there without a download) Debian's stb headers, whose PNG writer and
** reader carry a zlib encoder and decoder, and a CRC-32 of this module's
** own. Either build reads the other's data and computes the same checksum;
** only the compressed bytes may differ.
**
** Compressing may allocate, as the codecs do: between frames, never inside
** one. Checksums and expanding allocate nothing.
*/
#ifndef TUMBLEGRIT_CODEC_H
#define TUMBLEGRIT_CODEC_H

#include <cstddef>
#include <cstdint>

#include "boxfile.h"

/* Room for a box's zlib data, which can be a little larger than the box. */
constexpr size_t CODEC_BOX_DATA_MAX = BOXFILE_PACKED + BOXFILE_PACKED / 100 + 1024;

/* The CRC-32 of `size` bytes following those whose CRC-32 is `crc` (0 for
   none before them), as zlib's crc32 gives it. */
uint32_t codec_crc(uint32_t crc, const uint8_t *bytes, size_t size);

/* A box's packed cells (BOXFILE_PACKED bytes) as zlib data into `data_dst`
   (CODEC_BOX_DATA_MAX bytes); its size, or 0 when the codec failed. */
size_t codec_box_deflate(const uint8_t *packed, uint8_t *data_dst);

/* zlib data back into a box's packed cells (`packed_dst`, BOXFILE_PACKED
   bytes); false unless all `size` bytes are one zlib stream of exactly that
   many bytes with its Adler-32 right, with `packed_dst` then partly
   written. */
bool codec_box_inflate(const uint8_t *data, size_t size, uint8_t *packed_dst);

#endif
