/*
** notice — what the game says for a while after a save, an open, an undo or
** a redo ("saved PATH", "undone, 3 more to undo", "not opened: why"), shown
** by the host its own way: in the window's caption, on the page, as the
** frontend's on-screen message.
**
** Time is the host's, in milliseconds, handed in before each frame
** (notice_clock_set); a notice lasts NOTICE_MS from the frame it was set in.
**
** What the game has to say for the record (a file saved, why a recording
** stopped) goes to the host's log (notice_log_set): the desktop's standard
** output and error, the frontend's log. The game itself prints nothing.
**
** Invariant: notice_text always holds a terminated line; notice_serial
** changes with every notice set, so a host can tell a new one from the last.
*/
#ifndef TUMBLEGRIT_NOTICE_H
#define TUMBLEGRIT_NOTICE_H

#include <cstdint>

constexpr uint32_t NOTICE_MS = 4000;
constexpr int NOTICE_SIZE = 320; /* room for a saved file's path */

/* The host's clock now, in milliseconds; it may wrap around. */
void notice_clock_set(uint32_t now_ms);
/* Shows `text` (cut to NOTICE_SIZE - 1 bytes) from now for NOTICE_MS. */
void notice_set(const char *text);
/* The notice shown now, or null when none is. */
const char *notice_get(void);
/* Changes whenever a notice is set. */
uint32_t notice_serial(void);
/* No notice. */
void notice_init(void);

/* A line for the record: news (a file saved or opened), or a failure the
   player should hear of. */
enum notice_level_t : uint8_t { NOTICE_NEWS, NOTICE_FAILURE };
typedef void (*notice_log_t)(notice_level_t level, const char *line);
/* Where the lines go from now on; null (the start) drops them. */
void notice_log_set(notice_log_t log);
/* Writes one line (printf's format, cut to NOTICE_SIZE - 1 bytes) to the
   host's log, if it keeps one. */
[[gnu::format(printf, 2, 3)]] void notice_log(notice_level_t level, const char *format, ...);

#endif
