/*
** fpscounter — the frame rate over the durations of the last 20 frames.
**
** Timestamps are microseconds from any origin; they may wrap around, since
** only differences count. Invariant: the ring holds the durations of the
** frames since the last init, samples_filled of them (zeros until 20 have
** passed); a timestamp earlier than the last one is ignored.
*/
#ifndef TUMBLEGRIT_FPSCOUNTER_H
#define TUMBLEGRIT_FPSCOUNTER_H

constexpr int FPS_COUNTER_SAMPLES = 20;
constexpr int FPS_COUNTER_TICKS_PER_SECOND = 1000000; /* timestamps are microseconds */

struct fps_counter_t {
  int sample_index; /* where the next duration goes */
  int last_timestamp;
  int sample_count;
  int samples[FPS_COUNTER_SAMPLES];
  int samples_filled; /* durations measured since init, at most sample_count */
};

extern fps_counter_t fps_counter;

/* Empties the ring and takes `timestamp` as the reference. */
void fps_counter_init(int timestamp);
/* Records the duration since the last timestamp (modulo 2^32, so a clock
   that wraps is fine); a timestamp earlier than the last is ignored. */
void fps_counter_frame_timestamp_push(int timestamp);
/* Frames a second over the measured durations, rounded: 0 before the first
   frame, and at least 1 once a frame has been measured. */
int fps_counter_framerate_get(void);

#endif
