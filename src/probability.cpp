#include "probability.h"

int (*prob_rand_hook)(void) = nullptr;

/* The C library's seeding: the words follow r[i] = 16807 * r[i-1] mod
   2147483647 (Schrage's method, so nothing overflows; the seed word itself is
   taken as signed), and the first 310 draws are thrown away to mix them. */
static constexpr prob_generator_t prob_generator_seeded(unsigned int seed) {
  prob_generator_t g{};
  if (seed == 0)
    seed = 1;
  int32_t word = (int32_t)seed;
  uint32_t ring[PROB_GENERATOR_WORDS] = {(uint32_t)word};
  for (int i = 1; i < PROB_GENERATOR_WORDS; i++) {
    const int64_t hi = word / 127773;
    const int64_t lo = word % 127773;
    word = (int32_t)(16807 * lo - 2836 * hi);
    if (word < 0)
      word += 2147483647;
    ring[i] = (uint32_t)word;
  }
  /* The library's first draw adds ring word 0 to ring word 3, the next
     word 1 to word 4, and so on around the ring: laid out in a line, the
     words start at ring position 3. */
  for (int i = 0; i < PROB_GENERATOR_WORDS; i++)
    g.words[i] = ring[(i + PROB_GENERATOR_SEPARATION) % PROB_GENERATOR_WORDS];
  g.next = PROB_GENERATOR_WORDS;
  for (int i = 0; i < 10 * PROB_GENERATOR_WORDS; i++)
    prob_generator_next(g);
  return g;
}

/* Before any prob_seed() the sequence is that of seed 1, as with rand()
   before any srand(). Worked out at compile time. */
prob_generator_t prob_generator = prob_generator_seeded(1);

void prob_seed(unsigned int seed) {
  prob_generator = prob_generator_seeded(seed);
}

/* Taking their addresses here emits one out-of-line definition of each
   operation in this unit, beside the copies expanded in place. */
[[gnu::used]] static prob_t (*const prob_cons_out_of_line)(uint32_t, uint32_t) = prob_cons;
[[gnu::used]] static bool (*const prob_boolean_out_of_line)(prob_t) = prob_boolean;
[[gnu::used]] static prob_t (*const prob_compose_out_of_line)(prob_t, prob_t) = prob_compose;
