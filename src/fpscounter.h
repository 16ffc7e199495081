/*
** fpscounter — the frame rate over the durations of the last 20 frames.
**
** Invariant: the ring holds the durations, in milliseconds, of the frames
** since the last init (zeros until 20 have passed); a timestamp earlier than
** the last one is ignored.
*/
#ifndef TUMBLEGRIT_FPSCOUNTER_H
#define TUMBLEGRIT_FPSCOUNTER_H

constexpr int FPS_COUNTER_SAMPLES = 20;

struct fps_counter_t {
  int sample_index; /* where the next duration goes */
  int last_timestamp;
  int sample_count;
  int samples[FPS_COUNTER_SAMPLES];
};

extern fps_counter_t fps_counter;

/* Empties the ring and takes `timestamp` as the reference. */
void fps_counter_init(int timestamp);
/* Records the duration since the last timestamp; an earlier one is ignored. */
void fps_counter_frame_timestamp_push(int timestamp);
/* 1000 over the truncated average duration; 0 when the average is 0 ms. */
int fps_counter_framerate_get(void);

#endif
