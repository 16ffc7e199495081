#include "caption.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "emitter.h"
#include "notice.h"
#include "pause.h"
#include "pen.h"
#include "sandbox.h"
#include "view.h"

static char caption_shown[CAPTION_SIZE];
static bool caption_shown_valid = false;

/* Appends formatted text at *used in dst (size bytes, at least 1): what does
   not fit is cut, the text stays terminated and *used never passes size - 1,
   so later appends add nothing rather than write past the end. */
[[gnu::format(printf, 4, 5)]] static void caption_append(char *dst, size_t size, size_t *used,
                                                         const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(dst + *used, size - *used, format, args);
  va_end(args);
  if (n > 0)
    *used = *used + (size_t)n < size ? *used + (size_t)n : size - 1;
}

int caption_parts(char (*parts_dst)[CAPTION_SIZE]) {
  const view_t v = view_get();
  int n = 0;
  snprintf(parts_dst[n++], CAPTION_SIZE, "%s, radius %d",
           sandbox_element_name(&elements[v.element]), v.radius);
  if (v.emitter >= 0)
    snprintf(parts_dst[n++], CAPTION_SIZE, "%s emitter %s, flow %.2f",
             sandbox_element_name(emitter_placements[v.emitter].element_ptr),
             v.enabled[v.emitter] ? "on" : "off", (double)v.flow[v.emitter]);
  if (v.paused)
    snprintf(parts_dst[n++], CAPTION_SIZE, "paused");
  if (const char *notice = notice_get())
    snprintf(parts_dst[n++], CAPTION_SIZE, "%s", notice);
  return n;
}

size_t caption_format(char *caption_dst, size_t size) {
  char parts[CAPTION_PARTS][CAPTION_SIZE];
  const int n = caption_parts(parts);
  size_t used = 0;
  caption_dst[0] = '\0';
  caption_append(caption_dst, size, &used, "%s", CAPTION_NAME);
  for (int i = 0; i < n; i++)
    caption_append(caption_dst, size, &used, CAPTION_SEPARATOR "%s", parts[i]);
  return used;
}

/* What the caption says, without the words: formatting them is most of a
   caption's cost, and a frame that changed none of these needs none. */
struct caption_said_t {
  uint8_t element;
  int radius;
  int emitter;
  uint8_t enabled;
  float flow;
  uint8_t paused;
  bool noticed;
  uint32_t notice;
  bool operator==(const caption_said_t &o) const {
    return element == o.element && radius == o.radius && emitter == o.emitter &&
           enabled == o.enabled && flow == o.flow && paused == o.paused && noticed == o.noticed &&
           notice == o.notice;
  }
};
static caption_said_t caption_said;

const char *caption_update(void) {
  const view_t v = view_get();
  const bool chosen = v.emitter >= 0;
  const caption_said_t said = {v.element,
                               v.radius,
                               v.emitter,
                               chosen ? v.enabled[v.emitter] : (uint8_t)0,
                               chosen ? v.flow[v.emitter] : 0.0f,
                               v.paused,
                               notice_get() != nullptr,
                               notice_serial()};
  if (caption_shown_valid && said == caption_said)
    return nullptr;
  caption_said = said;
  static char caption[CAPTION_SIZE];
  caption_format(caption, sizeof caption);
  if (caption_shown_valid && strcmp(caption, caption_shown) == 0)
    return nullptr;
  memcpy(caption_shown, caption, sizeof caption);
  caption_shown_valid = true;
  return caption;
}

void caption_init(void) {
  caption_shown_valid = false;
}
