#include "notice.h"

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
