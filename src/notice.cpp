/*
 * Keeps one notice and its start time, letting it expire when it is next read, and separately
 * formats log lines for a sink the host installs.
 */
#include "notice.h"

#include <cstdarg>
#include <cstdio>

static char notice_text[NOTICE_SIZE];
static uint32_t notice_now = 0, notice_since = 0, notice_count = 0;
static bool notice_shown = false;

void notice_clock_set(uint32_t now_ms) {
  notice_now = now_ms;
}

void notice_set(const char *text) {
  snprintf(notice_text, sizeof notice_text, "%s", text);
  notice_since = notice_now;
  notice_shown = true;
  notice_count++;
}

const char *notice_get(void) {
  // Unsigned subtraction survives the clock's wrap: set at 4294967000 and read at 704, the age is
  // 1000 ms.
  if (notice_shown && notice_now - notice_since >= NOTICE_MS)
    notice_shown = false;
  return notice_shown ? notice_text : nullptr;
}

uint32_t notice_serial(void) {
  return notice_count;
}

void notice_init(void) {
  notice_shown = false;
  notice_text[0] = '\0';
}

static notice_log_t notice_log_sink = nullptr;

void notice_log_set(notice_log_t log) {
  notice_log_sink = log;
}

void notice_log(notice_level_t level, const char *format, ...) {
  if (!notice_log_sink)
    return;
  // Lives on the stack, so the sink must copy a line it wants to keep.
  char line[NOTICE_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  notice_log_sink(level, line);
}
