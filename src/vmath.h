/*
** vmath — 2-D integer vectors, passed and returned by value.
** Scalars going in and coordinates coming out are 16-bit; components are ints.
** No operation keeps state or fails, save vdivs by 0, which no caller makes.
*/
#ifndef TUMBLEGRIT_VMATH_H
#define TUMBLEGRIT_VMATH_H

#include <cstdint>

struct vect_t {
  int x;
  int y;
};

inline vect_t vcons(int16_t x, int16_t y) {
  return vect_t{x, y};
}
inline int16_t vcoord_x(vect_t v) {
  return (int16_t)v.x;
}
inline int16_t vcoord_y(vect_t v) {
  return (int16_t)v.y;
}
inline vect_t vneg(vect_t v) {
  return vect_t{-v.x, -v.y};
}
inline vect_t vadd(vect_t a, vect_t b) {
  return vect_t{a.x + b.x, a.y + b.y};
}
inline vect_t vsub(vect_t a, vect_t b) {
  return vect_t{a.x - b.x, a.y - b.y};
}
inline vect_t vadds(vect_t v, int16_t s) {
  return vect_t{v.x + s, v.y + s};
}
inline vect_t vsubs(vect_t v, int16_t s) {
  return vect_t{v.x - s, v.y - s};
}
inline vect_t vmuls(vect_t v, int16_t s) {
  return vect_t{v.x * s, v.y * s};
}
/* Truncates toward zero; no caller divides by 0. */
inline vect_t vdivs(vect_t v, int16_t s) {
  return vect_t{v.x / s, v.y / s};
}
inline int veql(vect_t a, vect_t b) {
  return a.x == b.x && a.y == b.y;
}

#endif
