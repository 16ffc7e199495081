/*
** utils — clamping to an interval and the coin flip.
** Bounds come first: clip_to_interval(min, max, value). Nothing here keeps
** state; the coin draws from the shared sequence like every other chance.
*/
#ifndef TUMBLEGRIT_UTILS_H
#define TUMBLEGRIT_UTILS_H

#include <cmath>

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

/* floor(sqrt(r2 - d * d)) for d * d <= r2: how far a disc of squared radius
   r2 reaches to each side on the row d rows from its centre. Exact: the
   floating-point root is corrected in integers. */
inline long long disc_half_width(long long r2, long long d) {
  const long long left = r2 - d * d;
  long long w = (long long)std::sqrt((double)left);
  while (w * w > left)
    w--;
  while ((w + 1) * (w + 1) <= left)
    w++;
  return w;
}

/* The lowest bit of one draw from the shared sequence, or from a copy of its
   stream, reserved or not (prob_rand). */
template <typename stream_t> inline int random_boolean(stream_t &stream) {
  return prob_rand(stream) & 1;
}

/* The lowest bit of one draw from the shared sequence. */
inline int random_boolean(void) {
  return random_boolean(prob_stream);
}

#endif
