/* The codec: zlib's CRC-32 and a box's packed cells as zlib data. Built
   twice, as the game's (zlib) and as the browser's (stb headers, the
   tumblegrit_codec_stb_tests binary), each checked against zlib itself, so
   that either build reads what the other wrote. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <zlib.h>

#include "codec.h"

namespace {

std::vector<uint8_t> random_bytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t &b : bytes)
    b = (uint8_t)random();
  return bytes;
}

/* zlib's own data for `bytes`, at `level`. */
std::vector<uint8_t> zlib_compress(const std::vector<uint8_t> &bytes, int level) {
  uLongf size = compressBound((uLong)bytes.size());
  std::vector<uint8_t> data(size);
  EXPECT_EQ(compress2(data.data(), &size, bytes.data(), (uLong)bytes.size(), level), Z_OK);
  data.resize(size);
  return data;
}

/* Boxes as the game packs them: empty, a few regions, noise of every nibble. */
std::vector<std::vector<uint8_t>> boxes(void) {
  std::vector<uint8_t> empty(BOXFILE_PACKED, 0), regions(BOXFILE_PACKED, 0);
  for (int i = 0; i < BOXFILE_PACKED; i++)
    regions[i] = boxfile_pair_pack((uint32_t)(i / 4000 % ELEMENTS_MAX), (uint32_t)(i / 7 % 3));
  return {empty, regions, random_bytes(BOXFILE_PACKED, 7)};
}

TEST(Codec, TheChecksumIsZlibsCrc32) {
  EXPECT_EQ(codec_crc(0, (const uint8_t *)"123456789", 9), 0xcbf43926u);
  EXPECT_EQ(codec_crc(0, nullptr, 0), 0u);
  for (size_t size : {1, 3, 64, 1000, 65537}) {
    const std::vector<uint8_t> bytes = random_bytes(size, (uint32_t)size);
    EXPECT_EQ(codec_crc(0, bytes.data(), size), (uint32_t)crc32(0, bytes.data(), (uInt)size))
        << size << " bytes";
  }
}

/* A recording checksums its file a buffer at a time. */
TEST(Codec, TheChecksumGoesOnFromTheBytesBefore) {
  const std::vector<uint8_t> bytes = random_bytes(5000, 1);
  const uint32_t whole = codec_crc(0, bytes.data(), bytes.size());
  for (size_t split : {0, 1, 17, 4096, 4999, 5000}) {
    const uint32_t first = codec_crc(0, bytes.data(), split);
    EXPECT_EQ(codec_crc(first, bytes.data() + split, bytes.size() - split), whole)
        << "split at " << split;
  }
}

TEST(Codec, ABoxComesBackAsItWentAndZlibReadsIt) {
  static uint8_t data[CODEC_BOX_DATA_MAX], back[BOXFILE_PACKED];
  for (const std::vector<uint8_t> &box : boxes()) {
    const size_t size = codec_box_deflate(box.data(), data);
    ASSERT_GT(size, 0u);
    ASSERT_LE(size, CODEC_BOX_DATA_MAX);
    ASSERT_TRUE(codec_box_inflate(data, size, back));
    EXPECT_EQ(memcmp(back, box.data(), BOXFILE_PACKED), 0);
    uLongf got = BOXFILE_PACKED;
    ASSERT_EQ(uncompress(back, &got, data, (uLong)size), Z_OK);
    EXPECT_EQ(got, (uLongf)BOXFILE_PACKED);
    EXPECT_EQ(memcmp(back, box.data(), BOXFILE_PACKED), 0);
  }
}

TEST(Codec, ZlibsDataAtAnyLevelExpands) {
  static uint8_t back[BOXFILE_PACKED];
  for (const std::vector<uint8_t> &box : boxes())
    for (int level : {0, 1, 6, 9}) {
      const std::vector<uint8_t> data = zlib_compress(box, level);
      ASSERT_TRUE(codec_box_inflate(data.data(), data.size(), back)) << "level " << level;
      EXPECT_EQ(memcmp(back, box.data(), BOXFILE_PACKED), 0) << "level " << level;
    }
}

/* Only zlib data of exactly one packed box expands, checked as zlib checks
   it (a changed cell, a wrong sum) and whole (nothing after the stream), in
   both builds alike. */
TEST(Codec, DataThatIsNotOneBoxIsRefused) {
  static uint8_t back[BOXFILE_PACKED];
  const std::vector<uint8_t> box = boxes()[2];
  const std::vector<uint8_t> good = zlib_compress(box, 9);
  std::vector<uint8_t> longer = box, shorter = box;
  longer.push_back(0);
  shorter.pop_back();
  std::vector<uint8_t> spoilt = good, sum = good, followed = good;
  spoilt[spoilt.size() / 2] ^= 0x55;
  sum.back() ^= 1;
  followed.push_back(0);
  const struct {
    const char *name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"a byte longer", zlib_compress(longer, 9)},
      {"a byte shorter", zlib_compress(shorter, 9)},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 10)},
      {"a byte changed", spoilt},
      {"its Adler-32 wrong", sum},
      {"a byte after it", followed},
      {"not zlib data", random_bytes(2000, 3)},
      {"nothing", {}},
  };
  for (const auto &c : cases)
    EXPECT_FALSE(codec_box_inflate(c.data.data(), c.data.size(), back)) << c.name;
}

} // namespace
