#include "probability.h"

#include <cstring>

#include "serial.h"

constexpr int PROB_GENERATOR_END = PROB_GENERATOR_FRONT + PROB_GENERATOR_LINE;

/* The C library's seeding: the words follow r[i] = 16807 * r[i-1] mod
   2147483647 (Schrage's method, so nothing overflows; the seed word itself is
   taken as signed), and the first 310 draws are thrown away to mix them. The
   31 words after that stand at the end of the line, all handed out, so the
   first draw makes the next line from them. */
static constexpr prob_generator_t prob_generator_seeded(unsigned int seed) {
  constexpr int discarded = 10 * PROB_GENERATOR_WORDS;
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
  uint32_t line[PROB_GENERATOR_WORDS + discarded] = {};
  for (int i = 0; i < PROB_GENERATOR_WORDS; i++)
    line[i] = ring[(i + PROB_GENERATOR_SEPARATION) % PROB_GENERATOR_WORDS];
  for (int i = PROB_GENERATOR_WORDS; i < PROB_GENERATOR_WORDS + discarded; i++)
    line[i] = line[i - PROB_GENERATOR_WORDS] + line[i - PROB_GENERATOR_SEPARATION];
  for (int i = 0; i < PROB_GENERATOR_WORDS; i++)
    g.words[PROB_GENERATOR_END - PROB_GENERATOR_WORDS + i] = line[discarded + i];
  g.next = PROB_GENERATOR_END;
  return g;
}

/* Makes the next line of generator g behind the last `carried` words of the
   line before (0..PROB_RESERVE_MAX - 1), which stay to be drawn first: those
   and the last 31, the lags, move to the front, and each new word is the sum
   of the words 31 and 3 places before it. Three words are made a round, so
   the three before are always at hand; on ARM two rounds are a pass of two
   multiple loads, six adds and one multiple store. */
static void prob_generator_refill(prob_generator_t &g, int carried) {
  static_assert(PROB_GENERATOR_LINE % (2 * PROB_GENERATOR_SEPARATION) == 0, "whole passes");
  static_assert(PROB_GENERATOR_SEPARATION == 3, "a round makes three words");
  const int moved = carried > PROB_GENERATOR_WORDS ? carried : PROB_GENERATOR_WORDS;
  memcpy(&g.words[PROB_GENERATOR_FRONT - moved], &g.words[PROB_GENERATOR_END - moved],
         (size_t)moved * sizeof(uint32_t));
  const uint32_t *lag = &g.words[PROB_GENERATOR_FRONT - PROB_GENERATOR_WORDS];
  uint32_t *out = &g.words[PROB_GENERATOR_FRONT];
  uint32_t *const end = &g.words[PROB_GENERATOR_END];
#if defined(__arm__) && !defined(__thumb__)
  /* the multiple store takes its registers in ascending order: the first
     round's words in r4-r6, the second's in r7-r9, which also hold the three
     words before the next pass */
  register uint32_t d asm("r7") = out[-3];
  register uint32_t e asm("r8") = out[-2];
  register uint32_t f asm("r9") = out[-1];
  asm volatile("1:\n\t"
               "ldmia %[lag]!, {r4, r5, r6}\n\t"
               "add r4, r4, %[d]\n\t"
               "add r5, r5, %[e]\n\t"
               "add r6, r6, %[f]\n\t"
               "ldmia %[lag]!, {%[d], %[e], %[f]}\n\t"
               "add %[d], %[d], r4\n\t"
               "add %[e], %[e], r5\n\t"
               "add %[f], %[f], r6\n\t"
               "stmia %[out]!, {r4, r5, r6, %[d], %[e], %[f]}\n\t"
               "cmp %[out], %[end]\n\t"
               "bne 1b"
               : [d] "+r"(d), [e] "+r"(e), [f] "+r"(f), [lag] "+r"(lag), [out] "+r"(out)
               : [end] "r"(end)
               : "r4", "r5", "r6", "cc", "memory");
#else
  uint32_t a = out[-3], b = out[-2], c = out[-1];
  for (; out != end; out += 3, lag += 3) {
    out[0] = a += lag[0];
    out[1] = b += lag[1];
    out[2] = c += lag[2];
  }
#endif
  g.next = PROB_GENERATOR_FRONT - carried;
}

/* Before any prob_seed() the sequence is that of seed 1, as with rand()
   before any srand(). Worked out at compile time. */
prob_generator_t prob_generator = prob_generator_seeded(1);

/* While the generator is behind the seam the stream holds its words not yet
   drawn, and its own `next` stays at the line's end. */
static void prob_generator_produce(void) {
  prob_generator_t &g = prob_generator;
  if (g.next == PROB_GENERATOR_END)
    prob_generator_refill(g, 0);
  prob_stream.next = &g.words[g.next];
  g.next = PROB_GENERATOR_END;
}

const uint32_t *prob_reserve_more(const uint32_t *next) {
  if (prob_producer != prob_generator_produce)
    return nullptr;
  /* the stream's words left are the line's last ones */
  prob_generator_t &g = prob_generator;
  prob_generator_refill(g, (int)prob_stream_room(prob_stream_t{next}));
  next = &g.words[g.next];
  g.next = PROB_GENERATOR_END;
  return next;
}

prob_stream_t prob_stream = {&prob_generator.words[PROB_GENERATOR_END]};
prob_producer_t prob_producer = prob_generator_produce;

void prob_producer_set(prob_producer_t producer) {
  prob_generator_t &g = prob_generator;
  if (!producer)
    producer = prob_generator_produce;
  if (prob_producer == prob_generator_produce) /* take back the words not drawn */
    g.next = (int)(prob_stream.next - g.words);
  prob_producer = producer;
  if (producer == prob_generator_produce) {
    prob_stream.next = &g.words[g.next];
    g.next = PROB_GENERATOR_END;
  } else {
    prob_stream.next = nullptr; /* dry: the first draw calls it */
  }
}

/* One word just short of a boundary: drawing it leaves the stream dry. */
alignas(PROB_STREAM_ALIGN) static uint32_t prob_single_block[PROB_STREAM_ALIGN / sizeof(uint32_t)];

void prob_stream_single(int draw) {
  uint32_t *word = &prob_single_block[PROB_STREAM_ALIGN / sizeof(uint32_t) - 1];
  *word = (uint32_t)draw << 1;
  prob_stream.next = word;
}

int prob_rand_source(void) {
  if (prob_producer == prob_generator_produce)
    return prob_rand();
  prob_generator_t &g = prob_generator;
  if (g.next == PROB_GENERATOR_END)
    prob_generator_refill(g, 0);
  return (int)(g.words[g.next++] >> 1);
}

void prob_seed(unsigned int seed) {
  prob_generator = prob_generator_seeded(seed);
  if (prob_producer == prob_generator_produce)
    prob_stream.next = &prob_generator.words[PROB_GENERATOR_END];
}

bool prob_generator_behind(void) {
  return prob_producer == prob_generator_produce;
}

static_assert(PROB_GENERATOR_END <= 0xffff, "the stream's place in its 16-bit field");

void prob_state_write(serial_writer_t *out) {
  assert(prob_generator_behind());
  out->array(prob_generator.words);
  prob_state_place_t::write(out, prob_stream.next - prob_generator.words);
}

void prob_state_read(serial_reader_t *in, bool apply) {
  const uint8_t *words = in->take(sizeof prob_generator.words);
  const uint32_t place = in->u16();
  /* any place in the line reads only the line; the end is a dry stream */
  in->check(place <= (uint32_t)PROB_GENERATOR_END, "the random sequence stands outside its line");
  if (!apply || !in->ok())
    return;
  assert(prob_generator_behind());
  for (int i = 0; i < PROB_GENERATOR_END; i++)
    prob_generator.words[i] = (uint32_t)words[4 * i] | (uint32_t)words[4 * i + 1] << 8 |
                              (uint32_t)words[4 * i + 2] << 16 | (uint32_t)words[4 * i + 3] << 24;
  prob_generator.next = PROB_GENERATOR_END;
  prob_stream.next = &prob_generator.words[place];
}

/* Taking their addresses here emits one out-of-line definition of each
   operation in this unit, beside the copies expanded in place. */
[[gnu::used]] static prob_t (*const prob_cons_out_of_line)(uint32_t, uint32_t) = prob_cons;
[[gnu::used]] static bool (*const prob_boolean_out_of_line)(prob_t) = prob_boolean;
[[gnu::used]] static prob_t (*const prob_compose_out_of_line)(prob_t, prob_t) = prob_compose;
