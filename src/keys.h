/*
** keys — the key values the game's key table is indexed by, and the mouse's
** buttons: SDL 1.2's.
**
** A key that types a character has that character's code in every SDL, so
** the game calls it by SDL's own name (SDLK_a, SDLK_SPACE, SDLK_EQUALS). The
** keys without a character are named here instead: an SDL of another version
** (the browser's) numbers them otherwise, and its platform file maps its
** values onto these before the game sees a key event.
**
** The mouse's buttons are numbered as SDL 1.2 numbers them, the wheel's two
** turns among them (4 and 5): every host hands the game those numbers, and a
** replay keeps them. SDL 1.2 names them all; the browser's SDL names none
** above the right button.
**
** Invariant: every key value is below KEY_LAST, the size of the key table;
** every button is 1 to MOUSE_BUTTONS; with SDL 1.2 each equals SDL's value
** of the same name.
*/
#ifndef TUMBLEGRIT_KEYS_H
#define TUMBLEGRIT_KEYS_H

#include <SDL.h>

constexpr int KEY_KP0 = 256; /* KEY_KP0 + n is the keypad's n */
constexpr int KEY_KP1 = 257;
constexpr int KEY_KP2 = 258;
constexpr int KEY_KP3 = 259;
constexpr int KEY_KP4 = 260;
constexpr int KEY_KP5 = 261;
constexpr int KEY_KP6 = 262;
constexpr int KEY_KP7 = 263;
constexpr int KEY_KP8 = 264;
constexpr int KEY_KP9 = 265;
constexpr int KEY_KP_PERIOD = 266;
constexpr int KEY_KP_DIVIDE = 267;
constexpr int KEY_KP_MULTIPLY = 268;
constexpr int KEY_KP_MINUS = 269;
constexpr int KEY_KP_PLUS = 270;
constexpr int KEY_KP_ENTER = 271;
constexpr int KEY_KP_EQUALS = 272;
constexpr int KEY_UP = 273;
constexpr int KEY_DOWN = 274;
constexpr int KEY_RIGHT = 275;
constexpr int KEY_LEFT = 276;
constexpr int KEY_INSERT = 277;
constexpr int KEY_HOME = 278;
constexpr int KEY_END = 279;
constexpr int KEY_PAGEUP = 280;
constexpr int KEY_PAGEDOWN = 281;
constexpr int KEY_F1 = 282; /* KEY_F1 + n - 1 is Fn, up to F15 */
constexpr int KEY_F11 = 292;
constexpr int KEY_F15 = 296;
constexpr int KEY_RSHIFT = 303;
constexpr int KEY_LSHIFT = 304;
constexpr int KEY_RCTRL = 305;
constexpr int KEY_LCTRL = 306;
constexpr int KEY_LAST = 323; /* one past the last key value */

constexpr int MOUSE_LEFT = 1;
constexpr int MOUSE_MIDDLE = 2;
constexpr int MOUSE_RIGHT = 3;
constexpr int MOUSE_WHEEL_UP = 4;
constexpr int MOUSE_WHEEL_DOWN = 5;
constexpr int MOUSE_BUTTONS = 7; /* the last, the second side button */

#if SDL_MAJOR_VERSION == 1 && SDL_MINOR_VERSION == 2
static_assert(KEY_KP0 == SDLK_KP0 && KEY_KP1 == SDLK_KP1 && KEY_KP2 == SDLK_KP2 &&
                  KEY_KP3 == SDLK_KP3 && KEY_KP4 == SDLK_KP4 && KEY_KP5 == SDLK_KP5 &&
                  KEY_KP6 == SDLK_KP6 && KEY_KP7 == SDLK_KP7 && KEY_KP8 == SDLK_KP8 &&
                  KEY_KP9 == SDLK_KP9,
              "the keypad's digits");
static_assert(KEY_KP_PERIOD == SDLK_KP_PERIOD && KEY_KP_DIVIDE == SDLK_KP_DIVIDE &&
                  KEY_KP_MULTIPLY == SDLK_KP_MULTIPLY && KEY_KP_MINUS == SDLK_KP_MINUS &&
                  KEY_KP_PLUS == SDLK_KP_PLUS && KEY_KP_ENTER == SDLK_KP_ENTER &&
                  KEY_KP_EQUALS == SDLK_KP_EQUALS,
              "the keypad's other keys");
static_assert(KEY_UP == SDLK_UP && KEY_DOWN == SDLK_DOWN && KEY_RIGHT == SDLK_RIGHT &&
                  KEY_LEFT == SDLK_LEFT && KEY_INSERT == SDLK_INSERT && KEY_HOME == SDLK_HOME &&
                  KEY_END == SDLK_END && KEY_PAGEUP == SDLK_PAGEUP && KEY_PAGEDOWN == SDLK_PAGEDOWN,
              "the arrows and the keys above them");
static_assert(KEY_F1 == SDLK_F1 && KEY_F11 == SDLK_F11 && KEY_F15 == SDLK_F15 &&
                  KEY_F15 - KEY_F1 == SDLK_F15 - SDLK_F1,
              "the function keys");
static_assert(KEY_LAST == SDLK_LAST, "the size of the key table");
static_assert(MOUSE_LEFT == SDL_BUTTON_LEFT && MOUSE_MIDDLE == SDL_BUTTON_MIDDLE &&
                  MOUSE_RIGHT == SDL_BUTTON_RIGHT && MOUSE_WHEEL_UP == SDL_BUTTON_WHEELUP &&
                  MOUSE_WHEEL_DOWN == SDL_BUTTON_WHEELDOWN && MOUSE_BUTTONS == SDL_BUTTON_X2,
              "the mouse's buttons");
#endif

#endif
