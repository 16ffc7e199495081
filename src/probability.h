/*
** probability — chances as integers on the scale of the random generator.
**
** A probability value v in 0..PROB_CERTAIN stands for v / 2147483647 and is
** tested against one draw with a single comparison. PROB_CERTAIN draws
** nothing. Every random number of the program comes from prob_rand(), the
** one seam through which the shared sequence flows: tests can put a scripted
** or counting producer behind it with prob_producer_set.
**
** Invariant: every test against a value other than PROB_CERTAIN draws
** exactly one number from the one sequence the whole program shares.
*/
#ifndef TUMBLEGRIT_PROBABILITY_H
#define TUMBLEGRIT_PROBABILITY_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "serial.h"

typedef uint32_t prob_t;

constexpr prob_t PROB_CERTAIN = 2147483647u;

/*
** The seam: every draw is the next word of the stream, taken with a load and
** an increment. When the stream runs dry its producer makes more. The
** producer is the shared generator, which makes its words a line at a time;
** a test can put its own producer behind the seam instead (prob_producer_set),
** one that hands out a single word per call, so it sees and counts every draw.
** A draw is the word shifted right by one: 0..2147483647.
**
** A stream is a single pointer: every producer lays its words out to end
** where the address reaches a multiple of PROB_STREAM_ALIGN, and none starts
** on one, so running dry is a test of a few address bits and a loop that
** draws often keeps one register for it. The words left are the distance to
** that boundary, so a loop that knows how many draws a stretch of its work
** can take at most reserves them once (prob_reserve) and then draws without
** testing (prob_reserved_t).
*/
constexpr uintptr_t PROB_STREAM_ALIGN = 4096;

/* The most words one reservation may ask for. */
constexpr int PROB_RESERVE_MAX = 352;

struct prob_stream_t {
  const uint32_t *next; /* the next word to draw */
};

/* On ARM the address bits below the boundary are moved to the top of a
   32-bit word: a shift that sets the flags is the whole test there, where a
   mask this wide would have to be loaded. Elsewhere a mask is one
   instruction. */
constexpr int PROB_STREAM_SHIFT = 32 - 12;
static_assert(PROB_STREAM_ALIGN == (uintptr_t)1 << (32 - PROB_STREAM_SHIFT), "shift fits align");

/* True when the stream holds no word: its address is on the boundary. */
inline bool prob_stream_dry(const prob_stream_t &stream) {
#if defined(__arm__)
  return (uint32_t)(uintptr_t)stream.next << PROB_STREAM_SHIFT == 0;
#else
  return ((uintptr_t)stream.next & (PROB_STREAM_ALIGN - sizeof(uint32_t))) == 0;
#endif
}

/* The words the stream holds before it runs dry. */
inline uint32_t prob_stream_room(const prob_stream_t &stream) {
  return (uint32_t)(((0 - (uintptr_t)stream.next) & (PROB_STREAM_ALIGN - 1)) / sizeof(uint32_t));
}

/* Whether the stream holds at least `count` words, 1..PROB_RESERVE_MAX. */
inline bool prob_stream_holds(const prob_stream_t &stream, int count) {
  return (uint32_t)(0 - (uintptr_t)stream.next) << PROB_STREAM_SHIFT >=
         (uint32_t)count * sizeof(uint32_t) << PROB_STREAM_SHIFT;
}

typedef void (*prob_producer_t)(void);

extern prob_stream_t prob_stream;
/* Called when the stream is dry; leaves at least one word in it. */
extern prob_producer_t prob_producer;

/* One number 0..2147483647 from `stream`: the shared stream itself, or a
   copy a busy loop holds in a register (prob_stream_t draws = prob_stream;
   ... prob_stream = draws;), refilled through the same producer. While a copy
   is out, nothing may draw from the shared stream. */
inline int prob_rand(prob_stream_t &stream) {
  if (prob_stream_dry(stream)) {
    prob_stream = stream;
    prob_producer();
    stream = prob_stream;
  }
  return (int)(*stream.next++ >> 1);
}

/* Consumes `count` draws of `stream` whose values cannot matter: the sequence
   moves on exactly as if they had been drawn and looked at. */
inline void prob_skip(prob_stream_t &stream, int count) {
  for (int i = 0; i < count; i++)
    (void)prob_rand(stream);
}

/* The slow half of prob_reserve: has the generator make its next line behind
   the words still in a stream that stands at `next`, and returns where the
   stream stands then; null when another producer is behind the seam. Taking
   and giving the pointer by value lets a caller keep its stream in a
   register. */
const uint32_t *prob_reserve_more(const uint32_t *next);

/* Makes sure `stream` (the shared one or a copy, as for prob_rand) holds at
   least `count` words, 1..PROB_RESERVE_MAX (not checked), without changing
   the sequence. False when that cannot be: another producer than the
   generator is behind the seam (a test's, which hands out one word a call);
   the caller then draws with tests as usual. */
inline bool prob_reserve(prob_stream_t &stream, int count) {
  if (prob_stream_holds(stream, count))
    return true;
  const uint32_t *next = prob_reserve_more(stream.next);
  if (!next)
    return false;
  stream.next = next;
  return true;
}

/* A stream whose words have been reserved: a draw is a load and an increment
   and tests nothing. Made from a stream after prob_reserve said yes, drawn
   from at most as often as reserved, and handed back (stream.next =
   reserved.next) before the stream is used again. */
struct prob_reserved_t {
  const uint32_t *next;
};

inline int prob_rand(prob_reserved_t &stream) {
  return (int)(*stream.next++ >> 1);
}

inline void prob_skip(prob_reserved_t &stream, int count) {
  stream.next += count;
}

/* One number 0..2147483647 from the shared sequence. */
inline int prob_rand(void) {
  return prob_rand(prob_stream);
}

/* Puts `producer` behind the seam, or the generator again for nullptr. The
   generator keeps the words it has made but not handed out, so its sequence
   goes on where it stopped when it comes back. */
void prob_producer_set(prob_producer_t producer);

/* For a producer other than the generator: makes `draw` (0..2147483647) the
   stream's only word, so the producer is called again for the next draw. */
void prob_stream_single(int draw);

/*
** The shared generator: the C library's srand()/rand() sequence (an additive
** feedback generator, r[i] = r[i-31] + r[i-3] mod 2^32, each draw being the
** new word shifted right by one), reproduced here because the library's
** rand() takes a lock on every call. The words lie in a line: a refill moves
** the last 31 to just before the line (and with them any words not yet
** drawn, up to PROB_RESERVE_MAX - 1, that a reservation carries over) and
** makes the next PROB_GENERATOR_LINE behind them in one tight loop, so one
** index reaches both lags and nothing wraps. The line ends on the boundary,
** and the words carried over in front of it never reach back to the one
** before.
*/
constexpr int PROB_GENERATOR_WORDS = 31;
constexpr int PROB_GENERATOR_SEPARATION = 3;
constexpr int PROB_GENERATOR_FRONT = PROB_RESERVE_MAX + 6; /* lag and carried words */
constexpr int PROB_GENERATOR_LINE =
    (int)(PROB_STREAM_ALIGN / sizeof(uint32_t)) - PROB_GENERATOR_FRONT; /* 666 */

struct alignas(PROB_STREAM_ALIGN) prob_generator_t {
  uint32_t words[PROB_GENERATOR_FRONT + PROB_GENERATOR_LINE];
  int next; /* the first word not yet handed out; the line's end when all are */
};

static_assert(sizeof(uint32_t) * (PROB_GENERATOR_FRONT + PROB_GENERATOR_LINE) == PROB_STREAM_ALIGN,
              "the line ends on a stream boundary");
static_assert(PROB_GENERATOR_FRONT >= PROB_GENERATOR_WORDS &&
                  PROB_GENERATOR_FRONT > PROB_RESERVE_MAX - 1,
              "the lag and the carried words fit in front of the line, off the boundary");

extern prob_generator_t prob_generator;

/* One draw of the shared generator, bypassing the seam and whatever producer
   is behind it. */
int prob_rand_source(void);

/* Seeds the shared generator; the same seed gives the same sequence as
   srand(seed) followed by rand() calls. The producer behind the seam stays. */
void prob_seed(unsigned int seed);

/* Whether the shared generator is behind the seam (no test's producer). */
bool prob_generator_behind(void);

/* The sequence from here on, for a saved state: the generator's line, a
   word each, and where the stream stands in it. Only while the generator is
   behind the seam (prob_generator_behind, asserted "prob_generator_behind()"). */
using prob_state_place_t = serial_fields_t<uint16_t>;
constexpr size_t PROB_STATE_BYTES = sizeof prob_generator.words + prob_state_place_t::bytes;
void prob_state_write(serial_writer_t *out);
/* Reads what prob_state_write wrote; with `apply`, and when nothing read
   was wrong, the sequence goes on from there. A place outside the line is
   a fault (in->fault). Asserts "prob_generator_behind()" when applying. */
void prob_state_read(serial_reader_t *in, bool apply);

/* numerator / denominator on the scale; asserts "numerator <= denominator".
   A constant expression where the arguments are, so tables can hold it. */
constexpr prob_t prob_cons(uint32_t numerator, uint32_t denominator) {
  assert(numerator <= denominator);
  if (numerator == 0)
    return 0;
  return (prob_t)((uint64_t)PROB_CERTAIN * numerator / denominator);
}

/* Whether the chance comes true this time: PROB_CERTAIN without a draw,
   otherwise a draw below the value. */
template <typename stream_t> inline bool prob_boolean(stream_t &stream, prob_t probability) {
  if (probability == PROB_CERTAIN)
    return true;
  return (uint32_t)prob_rand(stream) < probability;
}

inline bool prob_boolean(prob_t probability) {
  return prob_boolean(prob_stream, probability);
}

/* Both of two independent chances: the product over 2^31, so composing with
   PROB_CERTAIN takes one off. */
inline prob_t prob_compose(prob_t a, prob_t b) {
  return (prob_t)(((uint64_t)a * b) >> 31);
}

#endif
