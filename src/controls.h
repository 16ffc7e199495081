/*
** controls — the default bindings, and the console's combinations.
**
** The bindings are controls.cpp's tables: the console's buttons beside the
** stick's directions, the stick, the keyboard's stand-ins (gp2xkeyboard.h),
** the desktop's own keys and those held with Ctrl, and what the toolbar's
** commands run. What each key does is said there and only there; the
** help, --help and the manual page say it in words, which a test reads and
** checks against these tables. A button or key named twice in these
** tables, or a desktop key that a stand-in uses, stops the build.
**
** The console's combinations. Every button already does something on its
** press (Select clears, Start quits), so no button can be a modifier of its
** own; but the two element buttons, held together, leave the element as it
** was (one steps back, the other forward) and are never both held while
** painting. With both held, each other button of the combinations' table
** does its combination's action in place of its own; a button's release
** goes where its press went.
**
** Invariant: the bindings are made once a game starts (controls_map), after
** every action they name has been set up.
*/
#ifndef TUMBLEGRIT_CONTROLS_H
#define TUMBLEGRIT_CONTROLS_H

#include <cstdint>

#include "action.h"

/* Makes every default binding; the quit button's only where `quit_bound`
   (a page has no menu to go back to). */
void controls_map(bool quit_bound);

/* Escape, on a press: closes the help when it shows, else cancels a drag,
   a paste or a selection (tools_cancel). */
extern action_plain_t controls_action_escape;
constexpr action_t *controls_action_escape_ptr = &controls_action_escape.action;

constexpr int CONTROLS_CHORD_BUTTONS = 10;

struct controls_chord_action_t {
  action_t action;
  action_t *plain;     /* what the button does alone */
  action_t *chorded;   /* with A and X held; null for A and X themselves */
  uint8_t hold_bit;    /* A's or X's bit of controls_chord_held_bits, or 0 */
  uint8_t routed_flag; /* the last press went to `chorded` */
};

/* The bits of controls_chord_held_bits: A held, X held. */
constexpr uint8_t CONTROLS_CHORD_A = 1, CONTROLS_CHORD_X = 2;
constexpr uint8_t CONTROLS_CHORD_BOTH = CONTROLS_CHORD_A | CONTROLS_CHORD_X;

extern controls_chord_action_t controls_chord_actions[CONTROLS_CHORD_BUTTONS];
extern uint8_t controls_chord_held_bits;
/* Routes a press to `chorded` when A and X are both held, else to `plain`;
   a release to where the press went; anything else to `plain`. */
void controls_chord_action_function(action_t *action_ptr, SDL_Event *event_ptr);

#endif
