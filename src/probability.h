/*
** probability — chances as integers on the scale of the random generator.
**
** A probability value v in 0..PROB_CERTAIN stands for v / 2147483647 and is
** tested against one draw with a single comparison. PROB_CERTAIN draws
** nothing. Every random number of the program comes from prob_rand(), the
** one seam through which the shared sequence flows: tests can put a scripted
** or counting source behind it with prob_rand_hook.
**
** Invariant: every test against a value other than PROB_CERTAIN draws
** exactly one number from the one sequence the whole program shares.
*/
#ifndef TUMBLEGRIT_PROBABILITY_H
#define TUMBLEGRIT_PROBABILITY_H

#include <cassert>
#include <cstdint>
#include <cstdlib>

typedef uint32_t prob_t;

constexpr prob_t PROB_CERTAIN = 2147483647u;

/* When set, every draw comes from this function instead of the generator. */
extern int (*prob_rand_hook)(void);

/*
** The shared generator: the C library's srand()/rand() sequence (an additive
** feedback generator, r[i] = r[i-31] + r[i-3] mod 2^32, each draw being the
** new word shifted right by one), reproduced here because the library's
** rand() takes a lock on every call. The words lie in a line rather than a
** ring, so one index reaches both lags and no draw has to wrap: when the
** line is full its last 31 words move to the front (prob_generator_rewind).
*/
constexpr int PROB_GENERATOR_WORDS = 31;
constexpr int PROB_GENERATOR_SEPARATION = 3;
constexpr int PROB_GENERATOR_LINE = 1024; /* draws between two rewinds */

struct prob_generator_t {
  uint32_t words[PROB_GENERATOR_WORDS + PROB_GENERATOR_LINE];
  int next; /* index of the word the next draw writes */
};

extern prob_generator_t prob_generator;

constexpr void prob_generator_rewind(prob_generator_t &g) {
  for (int i = 0; i < PROB_GENERATOR_WORDS; i++)
    g.words[i] = g.words[PROB_GENERATOR_LINE + i];
  g.next = PROB_GENERATOR_WORDS;
}

/* One draw of generator g: 0..2147483647. */
constexpr int prob_generator_next(prob_generator_t &g) {
  if (g.next == PROB_GENERATOR_WORDS + PROB_GENERATOR_LINE)
    prob_generator_rewind(g);
  const uint32_t word =
      g.words[g.next - PROB_GENERATOR_WORDS] + g.words[g.next - PROB_GENERATOR_SEPARATION];
  g.words[g.next++] = word;
  return (int)(word >> 1);
}

/* The shared generator itself, bypassing the hook. */
inline int prob_rand_source(void) {
  return prob_generator_next(prob_generator);
}

/* Seeds the shared generator; the same seed gives the same sequence as
   srand(seed) followed by rand() calls. */
void prob_seed(unsigned int seed);

/* One number 0..2147483647 from the shared sequence. */
inline int prob_rand(void) {
  if (prob_rand_hook)
    return prob_rand_hook();
  return prob_rand_source();
}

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
inline bool prob_boolean(prob_t probability) {
  if (probability == PROB_CERTAIN)
    return true;
  return (uint32_t)prob_rand() < probability;
}

/* Both of two independent chances: the product over 2^31, so composing with
   PROB_CERTAIN takes one off. */
inline prob_t prob_compose(prob_t a, prob_t b) {
  return (prob_t)(((uint64_t)a * b) >> 31);
}

#endif
