#include "fpscounter.h"

fps_counter_t fps_counter = {0, 0, FPS_COUNTER_SAMPLES, {0}};

void fps_counter_init(int timestamp) {
  fps_counter.last_timestamp = timestamp;
  fps_counter.sample_index = 0;
  fps_counter.sample_count = FPS_COUNTER_SAMPLES;
  for (int i = 0; i < FPS_COUNTER_SAMPLES; i++)
    fps_counter.samples[i] = 0;
}

void fps_counter_frame_timestamp_push(int timestamp) {
  if (timestamp < fps_counter.last_timestamp)
    return;
  fps_counter.samples[fps_counter.sample_index] = timestamp - fps_counter.last_timestamp;
  fps_counter.last_timestamp = timestamp;
  fps_counter.sample_index = (fps_counter.sample_index + 1) % fps_counter.sample_count;
}

/* The average is truncated before the division; an average of 0 ms reports 0
   rather than dividing by zero. */
int fps_counter_framerate_get(void) {
  int sum = 0;
  for (int i = 0; i < fps_counter.sample_count; i++)
    sum += fps_counter.samples[i];
  const int average = sum / fps_counter.sample_count;
  if (average == 0)
    return 0;
  return 1000 / average;
}
