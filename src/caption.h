/*
** caption — what the player changes but cannot see otherwise, as one line
** for the window's caption: the paint element, the radius, the selected
** emitter, pause, and the notice of the moment, for example
** "Tumblegrit - sand, radius 4 - sand emitter on, flow 0.30 - paused".
**
** Plain ASCII, as all of the caption: both SDLs write WM_NAME as a Latin-1
** STRING through the C locale the game runs in; SDL 1.2 drops what ASCII
** lacks from it and sdl12-compat stores such bytes unconverted, and neither
** then updates the UTF-8 _NET_WM_NAME. ASCII reaches both properties intact
** on both SDLs, whatever the locale.
**
** Invariant: caption_update hands out each caption once, when it differs
** from the last one handed out since caption_init.
*/
#ifndef TUMBLEGRIT_CAPTION_H
#define TUMBLEGRIT_CAPTION_H

#include <cstddef>

/* The caption's first part, then between the parts. */
#define CAPTION_NAME "Tumblegrit"
#define CAPTION_SEPARATOR " - "
constexpr int CAPTION_SIZE = 320; /* room for a saved file's path */
constexpr int CAPTION_PARTS = 4;  /* after the name: the pen, the emitter, pause, a notice */

/* The caption's parts after the game's name, each a line of `parts_dst`
   (cut to fit): the element and the radius, the selected emitter, "paused",
   the notice of the moment, those that apply. Returns how many: 1 to
   CAPTION_PARTS. For a host that shows them its own way (the page's state
   line, the frontend's message). */
int caption_parts(char (*parts_dst)[CAPTION_SIZE]);
/* Writes the caption into caption_dst (size bytes, at least 1): cut to fit,
   always terminated. Returns the length written. */
size_t caption_format(char *caption_dst, size_t size);
/* The caption when it differs from the last one this handed out, else null;
   the text stays until the next call. */
const char *caption_update(void);
/* Nothing handed out yet: the next caption_update hands the caption out. */
void caption_init(void);

#endif
