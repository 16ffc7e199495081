#include "probability.h"

int (*prob_rand_hook)(void) = nullptr;

int prob_rand_source(void) { return rand(); }

void prob_seed(unsigned int seed) { srand(seed); }

/* Taking their addresses here emits one out-of-line definition of each
   operation in this unit, beside the copies expanded in place. */
[[gnu::used]] static prob_t (*const prob_cons_out_of_line)(uint32_t, uint32_t) = prob_cons;
[[gnu::used]] static bool (*const prob_boolean_out_of_line)(prob_t) = prob_boolean;
[[gnu::used]] static prob_t (*const prob_compose_out_of_line)(prob_t, prob_t) = prob_compose;
