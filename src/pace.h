/*
** pace — the frames' pacing for a host that keeps time itself (the desktop,
** the page): frames have slots of 1/fps seconds, one after another, and the
** host waits out what is left of a frame's slot after it.
**
** Invariant: slot ends are whole seconds apart plus frames/fps of one,
** counted from their start, so the rate does not drift; times are
** microseconds of a clock that may wrap around in 32 bits.
*/
#ifndef TUMBLEGRIT_PACE_H
#define TUMBLEGRIT_PACE_H

struct pace_t {
  int fps;    /* 0: unpaced */
  int start;  /* when the current second of slots began */
  int frames; /* slots of that second ended so far, below fps */
};

/* Slots of 1/fps seconds from `now` (fps 0: none). */
void pace_init(pace_t *pace_ptr, int fps, int now);
/* After a frame that ended at `now`: the microseconds to wait until its slot
   ends. A frame that ends after its slot waits nothing and starts the slots
   afresh from `now`, so late frames are not made up for by racing.
   Unpaced: always 0. */
int pace_wait(pace_t *pace_ptr, int now);

#endif
