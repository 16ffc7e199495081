/*
** version — the game's version, as --version prints it, saved pictures and
** replays carry it and the page shows it: the project's, handed in by the
** build, written here and nowhere else.
*/
#ifndef TUMBLEGRIT_VERSION_H
#define TUMBLEGRIT_VERSION_H

#ifndef TUMBLEGRIT_VERSION
#define TUMBLEGRIT_VERSION "development"
#endif

constexpr char game_version[] = TUMBLEGRIT_VERSION;
/* What a saved picture's Software chunk says. */
constexpr char game_software[] = "Tumblegrit " TUMBLEGRIT_VERSION;

#endif
