/* Prints where the toolbar's controls sit in the game's window at a scale,
   as the game itself lays the window out: one line a control, "KIND ARG X Y",
   the kind by name and (X, Y) the window position of the control's middle.
   The corpus recorder (tests/replays/record) clicks them there.

       tumblegrit_layout [SCALE]     (default 2)

   Status 1, with a line why, when the window cannot be had at that scale or
   a control's middle does not land on that control. */
#include <SDL.h>
#include <cstdio>
#include <cstdlib>

#include "display.h"
#include "toolbar.h"
#include "window.h"

/* The kinds by name, in the enum's order. */
static const char *const KIND_NAMES[] = {
    "element",      "radius", "radius_down", "radius_up",  "emitter",    "emitter_less",
    "emitter_more", "pause",  "step",        "clear",      "help",       "save",
    "open",         "undo",   "redo",        "tool",       "copy",       "cut",
    "paste",        "holes",  "magnifier",   "stamp_save", "stamp_open",
};
static_assert(sizeof KIND_NAMES / sizeof KIND_NAMES[0] == TOOLBAR_KINDS, "a name for every kind");

int main(int argc, char **argv) {
  const int scale = argc > 1 ? atoi(argv[1]) : 2;
  if (scale < 2 || scale > DISPLAY_SCALE_MAX) {
    fprintf(stderr, "tumblegrit_layout: the panel is beside the box from scale 2 to %d\n",
            DISPLAY_SCALE_MAX);
    return 1;
  }
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0 || !window_open(scale, 0) || display_scale != scale) {
    fprintf(stderr, "tumblegrit_layout: no window at scale %d: %s\n", scale, SDL_GetError());
    return 1;
  }
  for (int i = 0; i < TOOLBAR_CONTROLS; i++) {
    const toolbar_control_t &c = toolbar_controls[i];
    const int x = display_panel_x + (c.x + c.w / 2) * display_panel_scale;
    const int y = display_panel_y + (c.y + c.h / 2) * display_panel_scale;
    if (toolbar_mouse_place(x, y) != i) {
      fprintf(stderr, "tumblegrit_layout: (%d, %d) is not on control %d\n", x, y, i);
      return 1;
    }
    printf("%s %d %d %d\n", KIND_NAMES[c.kind], c.arg, x, y);
  }
  SDL_Quit();
  return 0;
}
