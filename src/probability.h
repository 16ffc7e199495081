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
** draws often keeps one register for it.
*/
constexpr uintptr_t PROB_STREAM_ALIGN = 1024;

struct prob_stream_t {
  const uint32_t *next; /* the next word to draw */
};

/* True when the stream holds no word: its address is on the boundary. */
inline bool prob_stream_dry(const prob_stream_t &stream) {
  return ((uintptr_t)stream.next & (PROB_STREAM_ALIGN - sizeof(uint32_t))) == 0;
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
** the last 31 to the front and makes the next PROB_GENERATOR_LINE behind them
** in one tight loop, so one index reaches both lags and nothing wraps. The
** words made fill a stream block but its first word: they end on the
** boundary and do not start on one.
*/
constexpr int PROB_GENERATOR_WORDS = 31;
constexpr int PROB_GENERATOR_SEPARATION = 3;
constexpr int PROB_GENERATOR_LINE = (int)(PROB_STREAM_ALIGN / sizeof(uint32_t)) - 1; /* 255 */

struct alignas(PROB_STREAM_ALIGN) prob_generator_t {
  /* puts the first word made one word past a boundary */
  uint32_t unused[PROB_STREAM_ALIGN / sizeof(uint32_t) + 1 - PROB_GENERATOR_WORDS];
  uint32_t words[PROB_GENERATOR_WORDS + PROB_GENERATOR_LINE];
  int next; /* the first word not yet handed out; the line's end when all are */
};

static_assert((offsetof(prob_generator_t, words) +
               sizeof(uint32_t) * (PROB_GENERATOR_WORDS + PROB_GENERATOR_LINE)) %
                      PROB_STREAM_ALIGN ==
                  0,
              "the words made end on a stream boundary");

extern prob_generator_t prob_generator;

/* One draw of the shared generator, bypassing the seam and whatever producer
   is behind it. */
int prob_rand_source(void);

/* Seeds the shared generator; the same seed gives the same sequence as
   srand(seed) followed by rand() calls. The producer behind the seam stays. */
void prob_seed(unsigned int seed);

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
inline bool prob_boolean(prob_stream_t &stream, prob_t probability) {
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
