/*
** utils — clamping to an interval and the coin flip.
** Bounds come first: clip_to_interval(min, max, value). Nothing here keeps
** state; the coin draws from the shared sequence like every other chance.
*/
#ifndef TUMBLEGRIT_UTILS_H
#define TUMBLEGRIT_UTILS_H

#include "probability.h"

/* min when value <= min, max when value >= max, else value. */
inline int clip_to_interval(int min, int max, int value) {
  if (value <= min)
    return min;
  if (value < max)
    return value;
  return max;
}

/* A NaN fails both tests and so yields max. */
inline float clip_to_intervalf(float min, float max, float value) {
  if (value <= min)
    return min;
  if (value <= max)
    return value;
  return max;
}

/* The lowest bit of one draw from the shared sequence, or from a copy of its
   stream (prob_rand). */
inline int random_boolean(prob_stream_t &stream) {
  return prob_rand(stream) & 1;
}

inline int random_boolean(void) {
  return random_boolean(prob_stream);
}

#endif
