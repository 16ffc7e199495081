#include "keep.h"

/* paths and messages are cut to their buffers on purpose */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif

#include <SDL.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display.h"
#include "eventhandler.h"
#include "gp2xbuttons.h"
#include "history.h"
#include "replay.h"

action_plain_t keep_action_save;
action_plain_t keep_action_open;
action_plain_t keep_action_undo;
action_plain_t keep_action_redo;
action_t keep_action_undo_key;

static uint8_t keep_cells[BOXFILE_CELLS];
static char keep_notice_text[BOXFILE_MESSAGE_SIZE + 16];
static Uint32 keep_notice_since = 0;
static bool keep_notice_shown = false;

#if defined(__arm__)
/* The handheld: beside the game's binary. */
bool keep_directory(char *dst, size_t size) {
  char exe[KEEP_PATH_SIZE];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0)
    return snprintf(dst, size, ".") < (int)size;
  exe[n] = '\0';
  char *slash = strrchr(exe, '/');
  if (slash)
    *slash = '\0';
  return snprintf(dst, size, "%s", slash ? exe : ".") < (int)size;
}
static const bool keep_slot_flag = true;
#else
bool keep_directory(char *dst, size_t size) {
  const char *data = getenv("XDG_DATA_HOME");
  int n;
  if (data && data[0] == '/') /* a relative one is to be ignored */
    n = snprintf(dst, size, "%s/tumblegrit", data);
  else if (const char *home = getenv("HOME"); home && *home)
    n = snprintf(dst, size, "%s/.local/share/tumblegrit", home);
  else
    return false;
  return n > 0 && (size_t)n < size;
}
static const bool keep_slot_flag = false;
#endif

/* The folder, made with its missing parents (mode 0700); false with the
   reason. */
static bool keep_directory_make(char *dir, char *message) {
  if (!keep_directory(dir, KEEP_PATH_SIZE)) {
    snprintf(message, BOXFILE_MESSAGE_SIZE, "no folder to keep boxes in (HOME is not set)");
    return false;
  }
  for (char *p = dir + 1;; p++) {
    if (*p != '/' && *p != '\0')
      continue;
    const char saved = *p;
    *p = '\0';
    if (mkdir(dir, 0700) != 0 && errno != EEXIST) {
      snprintf(message, BOXFILE_MESSAGE_SIZE, "%s: %s", dir, strerror(errno));
      *p = saved;
      return false;
    }
    *p = saved;
    if (!saved)
      return true;
  }
}

bool keep_save(int scale, char *message) {
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory_make(dir, message))
    return false;
  char path[KEEP_PATH_SIZE];
  if (keep_slot_flag) {
    snprintf(path, sizeof path, "%s/slot.png", dir);
    if (!boxfile_write(path, scale, true, message))
      return false;
    snprintf(message, BOXFILE_MESSAGE_SIZE, "%s", path);
    return true;
  }
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  for (int suffix = 1; suffix < 100; suffix++) {
    if (suffix == 1)
      snprintf(path, sizeof path, "%s/box-%s.png", dir, stamp);
    else
      snprintf(path, sizeof path, "%s/box-%s-%d.png", dir, stamp, suffix);
    if (boxfile_write(path, scale, false, message)) {
      snprintf(message, BOXFILE_MESSAGE_SIZE, "%s", path);
      return true;
    }
    if (errno != EEXIST && access(path, F_OK) != 0)
      return false; /* another failure than a name taken */
  }
  return false;
}

/* The newest box-*.png of the folder (the slot on the handheld) into
   `path`; false with the reason. */
static bool keep_latest_find(char *path, char *message) {
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory(dir, sizeof dir)) {
    snprintf(message, BOXFILE_MESSAGE_SIZE, "no folder to keep boxes in (HOME is not set)");
    return false;
  }
  if (keep_slot_flag) {
    snprintf(path, KEEP_PATH_SIZE, "%s/slot.png", dir);
    return true;
  }
  DIR *listing = opendir(dir);
  if (!listing) {
    snprintf(message, BOXFILE_MESSAGE_SIZE, "no saved box yet (%s: %s)", dir, strerror(errno));
    return false;
  }
  char best[256] = "";
  time_t best_time = 0;
  long best_nsec = 0;
  while (const struct dirent *entry = readdir(listing)) {
    const char *name = entry->d_name;
    const size_t length = strlen(name);
    if (strncmp(name, "box-", 4) != 0 || length < 8 || length >= sizeof best ||
        strcmp(name + length - 4, ".png") != 0)
      continue;
    char candidate[KEEP_PATH_SIZE];
    snprintf(candidate, sizeof candidate, "%s/%s", dir, name);
    struct stat info;
    if (stat(candidate, &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    const bool newer = !best[0] || info.st_mtim.tv_sec > best_time ||
                       (info.st_mtim.tv_sec == best_time &&
                        (info.st_mtim.tv_nsec > best_nsec ||
                         (info.st_mtim.tv_nsec == best_nsec && strcmp(name, best) > 0)));
    if (newer) {
      snprintf(best, sizeof best, "%s", name);
      best_time = info.st_mtim.tv_sec;
      best_nsec = info.st_mtim.tv_nsec;
    }
  }
  closedir(listing);
  if (!best[0]) {
    snprintf(message, BOXFILE_MESSAGE_SIZE, "no saved box yet in %s", dir);
    return false;
  }
  snprintf(path, KEEP_PATH_SIZE, "%s/%s", dir, best);
  return true;
}

bool keep_open_latest(char *message) {
  char path[KEEP_PATH_SIZE];
  if (!keep_latest_find(path, message))
    return false;
  if (!boxfile_read(path, keep_cells, message))
    return false;
  keep_start_apply();
  snprintf(message, BOXFILE_MESSAGE_SIZE, "%s", path);
  return true;
}

bool keep_start_read(const char *path, char *message) {
  return boxfile_read(path, keep_cells, message);
}

void keep_start_apply(void) {
  history_record();
  boxfile_cells_set(keep_cells);
}

bool keep_last_path(char *dst, size_t size) {
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory(dir, sizeof dir))
    return false;
  const int n = snprintf(dst, size, "%s/last.png", dir);
  return n > 0 && (size_t)n < size;
}

bool keep_last_save(char *message) {
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory_make(dir, message))
    return false;
  char path[KEEP_PATH_SIZE], temporary[KEEP_PATH_SIZE + 8];
  snprintf(path, sizeof path, "%s/last.png", dir);
  snprintf(temporary, sizeof temporary, "%s.new", path);
  if (!boxfile_write(temporary, 1, true, message))
    return false;
  if (rename(temporary, path) != 0) {
    snprintf(message, BOXFILE_MESSAGE_SIZE, "%s: %s", path, strerror(errno));
    unlink(temporary);
    return false;
  }
  return true;
}

const char *keep_notice(void) {
  if (!keep_notice_shown)
    return nullptr;
  if (SDL_GetTicks() - keep_notice_since >= KEEP_NOTICE_MS) {
    keep_notice_shown = false;
    return nullptr;
  }
  return keep_notice_text;
}

void keep_notice_set(const char *text) {
  snprintf(keep_notice_text, sizeof keep_notice_text, "%s", text);
  keep_notice_since = SDL_GetTicks();
  keep_notice_shown = true;
}

static void keep_save_plain(void) {
  if (replay_playing_flag)
    return; /* a replay writes no files */
  char message[BOXFILE_MESSAGE_SIZE], notice[BOXFILE_MESSAGE_SIZE + 16];
  if (keep_save(display_scale, message)) {
    printf("Saved %s\n", message);
    fflush(stdout);
    snprintf(notice, sizeof notice, "saved %s", message);
  } else {
    fprintf(stderr, "tumblegrit: %s\n", message);
    snprintf(notice, sizeof notice, "not saved: %s", message);
  }
  keep_notice_set(notice);
}

static void keep_open_plain(void) {
  char message[BOXFILE_MESSAGE_SIZE], notice[BOXFILE_MESSAGE_SIZE + 16];
  if (replay_playing_flag) {
    /* the box the game opened here, kept in the replay; none if it failed */
    if (replay_next_box(keep_cells)) {
      replay_record_box(replay_frame, keep_cells);
      keep_start_apply();
    }
    return;
  }
  if (keep_open_latest(message)) {
    replay_record_box(replay_frame, keep_cells);
    printf("Opened %s\n", message);
    fflush(stdout);
    snprintf(notice, sizeof notice, "opened %s", message);
  } else {
    fprintf(stderr, "tumblegrit: %s\n", message);
    snprintf(notice, sizeof notice, "not opened: %s", message);
  }
  keep_notice_set(notice);
}

/* Undo and redo say in the caption what they did, since the box alone may
   not show it (a step that changed little, or none left). */
static void keep_undo_plain(void) {
  char notice[64];
  if (history_undo())
    snprintf(notice, sizeof notice, "undone, %d more to undo", history_undo_count());
  else
    snprintf(notice, sizeof notice, "nothing to undo");
  keep_notice_set(notice);
}

static void keep_redo_plain(void) {
  char notice[64];
  if (history_redo())
    snprintf(notice, sizeof notice, "redone, %d more to redo", history_redo_count());
  else
    snprintf(notice, sizeof notice, "nothing to redo");
  keep_notice_set(notice);
}

void keep_action_undo_key_function(action_t *, SDL_Event *event_ptr) {
  if (event_trigger_state(event_ptr) != EVENT_TRIGGER_STATE_PRESSED)
    return;
  if (event_ptr->type == SDL_KEYDOWN && (event_ptr->key.keysym.mod & KMOD_SHIFT))
    keep_redo_plain();
  else
    keep_undo_plain();
}

void keep_actions_init(void) {
  action_plain_init(&keep_action_save, keep_save_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&keep_action_open, keep_open_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&keep_action_undo, keep_undo_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&keep_action_redo, keep_redo_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_init(&keep_action_undo_key, keep_action_undo_key_function);
  keep_notice_shown = false;
}

/* ---- the console's combinations ---- */

keep_chord_action_t keep_chord_actions[KEEP_CHORD_BUTTONS];
uint8_t keep_chord_held_bits = 0;
constexpr uint8_t KEEP_CHORD_A = 1, KEEP_CHORD_X = 2;

void keep_chord_action_function(action_t *action_ptr, SDL_Event *event_ptr) {
  keep_chord_action_t *chord = (keep_chord_action_t *)action_ptr;
  const event_trigger_state_t state = event_trigger_state(event_ptr);
  if (state == EVENT_TRIGGER_STATE_PRESSED) {
    keep_chord_held_bits |= chord->hold_bit;
    chord->routed_flag =
        chord->chorded && keep_chord_held_bits == (KEEP_CHORD_A | KEEP_CHORD_X) ? 1 : 0;
  } else if (state == EVENT_TRIGGER_STATE_RELEASED) {
    keep_chord_held_bits &= (uint8_t)~chord->hold_bit;
  } else {
    action_invoke(chord->plain, event_ptr);
    return;
  }
  action_invoke(chord->routed_flag ? chord->chorded : chord->plain, event_ptr);
}

void keep_chords_map(void) {
  const struct {
    int button;
    action_t *chorded;
    uint8_t hold_bit;
  } chords[KEEP_CHORD_BUTTONS] = {
      {GP2X_BUTTON_A, nullptr, KEEP_CHORD_A},   {GP2X_BUTTON_X, nullptr, KEEP_CHORD_X},
      {GP2X_BUTTON_L, keep_action_undo_ptr, 0}, {GP2X_BUTTON_R, keep_action_redo_ptr, 0},
      {GP2X_BUTTON_Y, keep_action_save_ptr, 0}, {GP2X_BUTTON_B, keep_action_open_ptr, 0},
  };
  keep_chord_held_bits = 0;
  for (int i = 0; i < KEEP_CHORD_BUTTONS; i++) {
    keep_chord_action_t *chord = &keep_chord_actions[i];
    action_init(&chord->action, keep_chord_action_function);
    chord->plain = map_joybutton[chords[i].button];
    chord->chorded = chords[i].chorded;
    chord->hold_bit = chords[i].hold_bit;
    chord->routed_flag = 0;
    eventhandler_joybutton_map(chords[i].button, &chord->action);
  }
}
