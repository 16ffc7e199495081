#include "codec.h"

#include <cstring>

#ifndef TUMBLEGRIT_NO_ZLIB
#include <zlib.h>
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop
#endif

#ifndef TUMBLEGRIT_NO_ZLIB

uint32_t codec_crc(uint32_t crc, const uint8_t *bytes, size_t size) {
  return (uint32_t)crc32(crc, bytes, (uInt)size);
}

size_t codec_box_deflate(const uint8_t *packed, uint8_t *data_dst) {
  uLongf size = CODEC_BOX_DATA_MAX;
  if (compress2(data_dst, &size, packed, BOXFILE_PACKED, 9) != Z_OK)
    return 0;
  return size;
}

bool codec_box_inflate(const uint8_t *data, size_t size, uint8_t *packed_dst) {
  uLongf got = BOXFILE_PACKED;
  uLong used = (uLong)size;
  /* one stream and nothing after it, as the browser's build reads it */
  return uncompress2(packed_dst, &got, data, &used) == Z_OK && got == BOXFILE_PACKED &&
         used == (uLong)size;
}

#else

/* zlib's polynomial, reflected, a byte at a time: stb's own CRC-32 starts
   afresh every call, and a recording goes on from the bytes before. */
static constexpr struct codec_crc_table_t {
  uint32_t entry[256];
  constexpr codec_crc_table_t() : entry() {
    for (uint32_t n = 0; n < 256; n++) {
      uint32_t c = n;
      for (int k = 0; k < 8; k++)
        c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      entry[n] = c;
    }
  }
} codec_crc_table;

uint32_t codec_crc(uint32_t crc, const uint8_t *bytes, size_t size) {
  crc = ~crc;
  for (size_t i = 0; i < size; i++)
    crc = codec_crc_table.entry[(crc ^ bytes[i]) & 0xff] ^ crc >> 8;
  return ~crc;
}

size_t codec_box_deflate(const uint8_t *packed, uint8_t *data_dst) {
  int size = 0;
  unsigned char *data = stbi_zlib_compress((unsigned char *)packed, BOXFILE_PACKED, &size, 8);
  if (!data || size <= 0 || (size_t)size > CODEC_BOX_DATA_MAX) {
    STBIW_FREE(data);
    return 0;
  }
  memcpy(data_dst, data, (size_t)size);
  STBIW_FREE(data);
  return (size_t)size;
}

bool codec_box_inflate(const uint8_t *data, size_t size, uint8_t *packed_dst) {
  /* a longer expansion runs out of room and fails */
  if (size < 4 || stbi_zlib_decode_buffer((char *)packed_dst, BOXFILE_PACKED, (const char *)data,
                                          (int)size) != BOXFILE_PACKED)
    return false;
  /* stb reads past the Adler-32 that ends the data; zlib refuses data whose
     sum is not its cells', and so does this build */
  uint32_t a = 1, b = 0;
  for (int i = 0; i < BOXFILE_PACKED; i++) {
    a = (a + packed_dst[i]) % 65521;
    b = (b + a) % 65521;
  }
  const uint8_t *sum = data + size - 4;
  return (b << 16 | a) ==
         ((uint32_t)sum[0] << 24 | (uint32_t)sum[1] << 16 | (uint32_t)sum[2] << 8 | sum[3]);
}

#endif
