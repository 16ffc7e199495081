/*
** fpscounter — the frame rate over the durations of the last 20 frames.
** Durations go into a ring; a timestamp earlier than the last one is ignored.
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

void fps_counter_init(int timestamp);
void fps_counter_frame_timestamp_push(int timestamp);
int fps_counter_framerate_get(void);

#endif
