/*
** serial — a bounded little-endian byte writer and reader, for the game's
** states: every field is written at a fixed width, whatever the machine, so
** a state saved on one build loads on another.
**
** The writer stops at its end: a write past it is dropped and marks it
** full. The reader never reads past its end: a read past it gives 0 and
** marks it short. A reader also carries the first fault a caller found in
** what it read (serial_reader_t::check), so a module reads its fields,
** checks them, and only then, on a pass that applies, stores them.
**
** A section's fields are listed once by their types (serial_fields_t): its
** writer writes them by that list and the room it reserves is counted from
** it, so a field added to the one is in the other when the game compiles.
**
** Invariant: nothing here allocates or reads outside the bytes handed in.
*/
#ifndef TUMBLEGRIT_SERIAL_H
#define TUMBLEGRIT_SERIAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct serial_writer_t {
  uint8_t *at;
  uint8_t *end;
  bool full; /* a write did not fit */

  void bytes(const void *source, size_t size) {
    if (full || (size_t)(end - at) < size) {
      full = true;
      return;
    }
    if (size) /* no bytes may come from nowhere (a host of none) */
      memcpy(at, source, size);
    at += size;
  }
  /* `size` bytes the caller fills itself; null (and full) when they do not
     fit. */
  uint8_t *reserve(size_t size) {
    if (full || (size_t)(end - at) < size) {
      full = true;
      return nullptr;
    }
    uint8_t *place = at;
    at += size;
    return place;
  }
  void le(uint64_t value, int width) {
    uint8_t out[8];
    for (int i = 0; i < width; i++)
      out[i] = (uint8_t)(value >> (8 * i));
    bytes(out, (size_t)width);
  }
  void u8(uint32_t value) { le(value, 1); }
  void u16(uint32_t value) { le(value, 2); }
  void u32(uint32_t value) { le(value, 4); }
  void u64(uint64_t value) { le(value, 8); }
  void i32(int32_t value) { le((uint32_t)value, 4); }
  void f32(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    u32(bits);
  }
  /* `value` at the width of T: a float's bits, an integer's low bytes. */
  template <typename T, typename V> void field(V value) {
    static_assert(std::is_same_v<T, float> || (std::is_integral_v<T> && sizeof(T) <= 8),
                  "a field is a float or an integer of up to 8 bytes");
    if constexpr (std::is_same_v<T, float>)
      f32((float)value);
    else
      le((uint64_t)(std::make_unsigned_t<T>)(T)value, (int)sizeof(T));
  }
  /* Every value of an array at its own width. */
  template <typename T, size_t N> void array(const T (&values)[N]) {
    for (const T &value : values)
      field<T>(value);
  }
};

/* A run of fields at the widths of `Fields` (see field), their room in
   `bytes`; write takes a value for each, in order. */
template <typename... Fields> struct serial_fields_t {
  static constexpr size_t bytes = (sizeof(Fields) + ... + 0);
  template <typename... Values> static void write(serial_writer_t *out, Values... values) {
    static_assert(sizeof...(Values) == sizeof...(Fields), "a value for every field");
    (out->field<Fields>(values), ...);
  }
};

struct serial_reader_t {
  const uint8_t *at;
  const uint8_t *end;
  const char *fault; /* the first thing found wrong; null while all is well */

  bool ok() const { return fault == nullptr; }
  /* Notes `why` as the fault unless `holds` (the first fault stays);
     returns whether all is still well. */
  bool check(bool holds, const char *why) {
    if (!holds && !fault)
      fault = why;
    return ok();
  }
  /* The next `size` bytes in place; null (and a fault) past the end. */
  const uint8_t *take(size_t size) {
    if ((size_t)(end - at) < size) {
      check(false, "it ends too soon");
      at = end;
      return nullptr;
    }
    const uint8_t *place = at;
    at += size;
    return place;
  }
  uint64_t le(int width) {
    const uint8_t *in = take((size_t)width);
    uint64_t value = 0;
    for (int i = 0; in && i < width; i++)
      value |= (uint64_t)in[i] << (8 * i);
    return value;
  }
  uint8_t u8() { return (uint8_t)le(1); }
  uint16_t u16() { return (uint16_t)le(2); }
  uint32_t u32() { return (uint32_t)le(4); }
  uint64_t u64() { return le(8); }
  int32_t i32() { return (int32_t)(uint32_t)le(4); }
  float f32() {
    const uint32_t bits = u32();
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
  }
  /* A byte that counts or names something of `most` + 1 values (0 to
     `most`, the same name the game's writer keeps its value under);
     anything above a fault. */
  uint8_t upto(uint32_t most, const char *why) {
    const uint8_t value = u8();
    check(value <= most, why);
    return value;
  }
  /* A flag byte: 0 or 1, anything else a fault. */
  uint8_t flag(const char *why) { return upto(1, why); }
};

#endif
