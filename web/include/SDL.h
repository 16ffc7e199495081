/*
** SDL.h of the browser build: Emscripten's own, with SDL 1.2's answer to
** SDL_MUSTLOCK.
**
** Emscripten's surfaces all live in a canvas, so its header says that every
** surface must be locked. The game's picture in the browser is plain memory
** that the platform file converts onto the canvas, and the renderer asks
** SDL_MUSTLOCK before writing it: SDL 1.2's test of the surface's flags
** lets it write straight into memory, as on the desktop. scripts/web puts
** this directory ahead of Emscripten's headers.
*/
#ifndef TUMBLEGRIT_WEB_SDL_H
#define TUMBLEGRIT_WEB_SDL_H

#include_next <SDL.h>

#undef SDL_MUSTLOCK
#define SDL_MUSTLOCK(surface) (((surface)->flags & (SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_RLEACCEL)) != 0)

#endif
