/*
** vmath — the 2-D integer vector the movement rules hand cells around in,
** passed and returned by value.
*/
#ifndef TUMBLEGRIT_VMATH_H
#define TUMBLEGRIT_VMATH_H

struct vect_t {
  int x;
  int y;
};

#endif
