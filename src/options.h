/*
** options — the desktop game's command line: what it asks for, read once
** before anything starts.
*/
#ifndef TUMBLEGRIT_OPTIONS_H
#define TUMBLEGRIT_OPTIONS_H

#include <cstdint>
#include <cstdio>

#include "game.h"

struct options_t {
  int scale;               /* cells' side in pixels; 0: the largest that fits */
  int fps;                 /* frames a second at most; 0: as fast as it goes */
  uint8_t fullscreen_flag; /* start in full screen */
  uint8_t seed_flag;       /* seed given, in place of the clock */
  unsigned int seed;
  uint8_t quiet_flag;      /* no statistics lines */
  const char *file;        /* a box to open at the start, or null */
  uint8_t resume_flag;     /* start from the box kept at the last exit */
  uint8_t fps_flag;        /* fps given */
  const char *record_file; /* the replay to record the game into, or null */
  const char *replay_file; /* a replay to play instead of a game, or null */
  uint8_t headless_flag;   /* play the replay without a window, as fast as it goes */
};

constexpr options_t OPTIONS_DEFAULT = {0, GAME_FPS_DEFAULT, 0,       0, 0, 0, nullptr, 0,
                                       0, nullptr,          nullptr, 0};

extern options_t options;

/* Reads argv into *options_dst (which keeps its values for what is not
   given); one FILE argument at most. True to go on and play; false when the
   program is to end with *status_dst: 0 after printing --help or --version
   on `out`, 2 after a bad option or value, having printed one line naming
   it and then "Try 'tumblegrit --help'." on `err`. */
bool options_parse(int argc, char **argv, options_t *options_dst, FILE *out, FILE *err,
                   int *status_dst);

#endif
