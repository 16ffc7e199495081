#include "fpscounter.h"

#include <cstdint>

fps_counter_t fps_counter = {0, 0, FPS_COUNTER_SAMPLES, {0}, 0};

void fps_counter_init(int timestamp) {
  fps_counter.last_timestamp = timestamp;
  fps_counter.sample_index = 0;
  fps_counter.sample_count = FPS_COUNTER_SAMPLES;
  for (int i = 0; i < FPS_COUNTER_SAMPLES; i++)
    fps_counter.samples[i] = 0;
  fps_counter.samples_filled = 0;
}

void fps_counter_frame_timestamp_push(int timestamp) {
  /* a microsecond clock wraps a 32-bit int in 36 minutes; the difference
     taken modulo 2^32 stays right across the wrap */
  const int32_t elapsed = (int32_t)((uint32_t)timestamp - (uint32_t)fps_counter.last_timestamp);
  if (elapsed < 0)
    return;
  fps_counter.samples[fps_counter.sample_index] = elapsed;
  fps_counter.last_timestamp = timestamp;
  fps_counter.sample_index = (fps_counter.sample_index + 1) % fps_counter.sample_count;
  if (fps_counter.samples_filled < fps_counter.sample_count)
    fps_counter.samples_filled++;
}

/* Frames over the time they took, not over a truncated average duration:
   whole milliseconds made a frame under 1 ms read as 0 frames a second. */
int fps_counter_framerate_get(void) {
  if (fps_counter.samples_filled == 0)
    return 0;
  int64_t sum = 0;
  for (int i = 0; i < fps_counter.sample_count; i++)
    sum += fps_counter.samples[i];
  if (sum < 1)
    sum = 1; /* every frame within one tick: as fast as can be told */
  const int64_t rate =
      ((int64_t)FPS_COUNTER_TICKS_PER_SECOND * fps_counter.samples_filled + sum / 2) / sum;
  return rate < 1 ? 1 : (int)rate;
}
