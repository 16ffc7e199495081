/* The state's byte writer: a section's fields listed once by their types,
   written at those widths, the room counted from the same list. */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "serial.h"

namespace {

std::vector<uint8_t> written(void (*write)(serial_writer_t *out), size_t room) {
  std::vector<uint8_t> bytes(room + 8, 0xee);
  serial_writer_t out{bytes.data(), bytes.data() + room, false};
  write(&out);
  EXPECT_FALSE(out.full);
  bytes.resize((size_t)(out.at - bytes.data()));
  return bytes;
}

/* Each value at its field's width, little-endian: an integer's low bytes
   (a negative one in two's complement), a float's bits. */
TEST(SerialFields, EachValueAtItsFieldsWidthLittleEndian) {
  using fields_t =
      serial_fields_t<uint8_t, int8_t, uint16_t, int16_t, uint32_t, int32_t, uint64_t, float>;
  EXPECT_EQ(fields_t::bytes, 1u + 1 + 2 + 2 + 4 + 4 + 8 + 4);
  const std::vector<uint8_t> bytes = written(
      [](serial_writer_t *out) {
        fields_t::write(out, 0x1ab, -2, 0x12345, -3, 0x89abcdefu, -4, 0x0102030405060708ull, 1.0f);
      },
      fields_t::bytes);
  const std::vector<uint8_t> expected = {
      0xab,                                           /* 0x1ab's low byte */
      0xfe,                                           /* -2 */
      0x45, 0x23,                                     /* 0x12345's low 16 bits */
      0xfd, 0xff,                                     /* -3 */
      0xef, 0xcd, 0xab, 0x89,                         /* 0x89abcdef */
      0xfc, 0xff, 0xff, 0xff,                         /* -4 */
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, /* the 64 bits */
      0x00, 0x00, 0x80, 0x3f,                         /* 1.0f's bits */
  };
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes.size(), fields_t::bytes);
}

/* An array takes the room of its elements, each at its own width. */
TEST(SerialFields, AnArrayAtItsElementsWidth) {
  static const int16_t values[3] = {1, -1, 0x1234};
  const std::vector<uint8_t> bytes =
      written([](serial_writer_t *out) { out->array(values); }, sizeof values);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 0x00, 0xff, 0xff, 0x34, 0x12}));
}

/* A run that does not fit is dropped from where it stops, as any write. */
TEST(SerialFields, ARunPastTheEndMarksTheWriterFull) {
  uint8_t bytes[5] = {};
  serial_writer_t out{bytes, bytes + sizeof bytes, false};
  serial_fields_t<uint32_t, uint16_t>::write(&out, 0x04030201u, 0x0605);
  EXPECT_TRUE(out.full);
  EXPECT_EQ(out.at, bytes + 4);
  EXPECT_EQ(bytes[3], 0x04);
  EXPECT_EQ(bytes[4], 0x00);
}

} // namespace
