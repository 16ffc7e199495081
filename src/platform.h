/*
** platform — what the desktop and the browser do differently, behind one set
** of calls: bringing up the video, the window and the box's picture in it,
** showing a frame, taking events in, running the frames with their pacing,
** and where the statistics go. Exactly one implementation is linked:
** platform_desktop.cpp (SDL 1.2 on a desktop or the handheld) or
** platform_web.cpp (Emscripten's SDL on a page's canvas).
**
** main calls everything here but the event intake, which the event handler
** calls. The implementations stand beside main: they use the display, the
** box and the counters, and never call back into main or the input modules
** other than through the functions handed to platform_run; the browser's
** also lets the page's own toolbar (HTML buttons) press the toolbar's
** controls, between frames, and shows it the tools' state.
**
** Invariant: whatever the platform, the game sees SDL 1.2 events (key values
** as keys.h numbers them; the console's buttons as joystick 0's buttons) and
** draws into a 16-bit picture in `screen` that needs no lock.
*/
#ifndef TUMBLEGRIT_PLATFORM_H
#define TUMBLEGRIT_PLATFORM_H

#include <SDL.h>
#include <cstdint>

/* Brings up SDL's video and joystick. On the desktop: the driver that
   SDL_VIDEODRIVER names, or else the X display that DISPLAY names, tried
   again for up to three seconds (an X server may reset after SDL's probe
   and refuse the game for a moment), or else the first driver that shows a
   window or a screen (a text-mode driver only when named); with none, or
   with the X display still refusing, the process ends with a failure
   status. */
void platform_video_init(void);

/* The window's scale when none is asked for: on the desktop the largest that
   fits the desktop as SDL reports it before a mode is set (1 when it reports
   nothing); in the browser 1, since the page scales the canvas itself. */
int platform_scale_default(void);

/* Opens the window (scale trusted, 1..DISPLAY_SCALE_MAX) and hands the
   renderer its 16-bit picture through sandbox_display_init. Returns the
   window, or null when SDL cannot set the mode (SDL_GetError says why). */
SDL_Surface *platform_window_open(int scale, uint8_t fullscreen_flag);

/* Shows the picture as it is now. */
void platform_present(void);

/* Brings what has happened since the last call into the event queue: SDL's
   own pumping; in the browser also the gamepad's changes, as presses and
   releases of the console's buttons. */
void platform_events_pump(void);

/* Moves up to `room` events off the queue into `to`, in order, without
   pumping; returns how many. A key event carries keys.h's value, or KEY_LAST
   for a key that has none. */
int platform_events_take(SDL_Event *to, int room);

/* From now on every event SDL receives from outside goes to `intake` as it
   arrives, inside the pump, before SDL's queue; what intake keeps (returns
   true for) never enters that queue, which therefore cannot overflow
   however many events one pump brings. Null: SDL's queue alone. In the
   browser nothing changes: the page's events wait in a queue without a
   limit, and the take hands them out. */
void platform_events_intake_set(bool (*intake)(const SDL_Event *event_ptr));

/* Shows one statistics line's figures: frames a second and particles. On
   the desktop they are printed on standard output; false when that failed
   (a reader gone, a full disk), and the caller shows no more. */
bool platform_statistics_show(int fps, int particles);

/* Whether the quit button ends the game. On the desktop it does (and hands
   over to the console's menu). A page has nothing to hand over to and is
   left by closing it, so there the quit button is not bound. */
bool platform_quit_bound(void);

/* Hands the machine back to the console's menu program at exit, SDL being
   shut down already: on the desktop the process becomes "/usr/gp2x/gp2xmenu"
   (started in "/usr/gp2x", with SIGPIPE as the game found it). Returns only
   when that fails, where there is no such program (a desktop). A page has
   no menu: there it does nothing. */
void platform_menu_hand_over(void);

/* Runs `frame` over and over until it returns a negative number; a return
   of n >= 0 asks for n microseconds before the next frame. The desktop waits
   them out in short sleeps, calling `between` after each so that events
   keep being taken off SDL's small queue, and returns at the end. The
   browser hands control back after every frame and runs the next at the
   first display refresh whose time has come, so the rate never exceeds the
   one asked for whatever the display's; it does not return. */
void platform_run(int (*frame)(void), void (*between)(void));

#endif
