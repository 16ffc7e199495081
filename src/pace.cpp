#include "pace.h"

#include <cstdint>

#include "fpscounter.h"

void pace_init(pace_t *pace_ptr, int fps, int now) {
  pace_ptr->fps = fps;
  pace_ptr->start = now;
  pace_ptr->frames = 0;
}

int pace_wait(pace_t *pace_ptr, int now) {
  if (pace_ptr->fps <= 0)
    return 0;
  /* slot ends are whole seconds apart plus frames/fps of one, exactly */
  if (++pace_ptr->frames == pace_ptr->fps) {
    pace_ptr->start = (int)((uint32_t)pace_ptr->start + (uint32_t)FPS_COUNTER_TICKS_PER_SECOND);
    pace_ptr->frames = 0;
  }
  const uint32_t offset =
      (uint32_t)((int64_t)pace_ptr->frames * FPS_COUNTER_TICKS_PER_SECOND / pace_ptr->fps);
  /* differences modulo 2^32: the microsecond clock wraps */
  const int32_t left = (int32_t)((uint32_t)pace_ptr->start + offset - (uint32_t)now);
  if (left <= 0) {
    pace_init(pace_ptr, pace_ptr->fps, now);
    return 0;
  }
  return left;
}
