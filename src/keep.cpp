/*
 * Saves boxes and stamps as picture files and opens them again, in a folder that depends on the
 * host. Opening has two halves: cells from a file, a staging call or a replay land in a static
 * buffer, and a second step hands them to the history or the tools. The actions add notices and
 * recording to this. While a replay plays, the save actions write nothing and the open actions
 * take their cells from the replay, which holds the cells themselves, so that playing it needs
 * none of the files.
 */
#include "keep.h"

/* paths and messages are cut to their buffers on purpose */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "display.h"
#include "history.h"
#include "notice.h"
#include "replay.h"
#include "serial.h"
#include "tools.h"

action_plain_t keep_action_save;
action_plain_t keep_action_open;
action_plain_t keep_action_stamp_save;
action_plain_t keep_action_stamp_open;

// One buffer for a box read from a file, staged, or taken from a replay, so each overwrites the
// one before. keep_staged tells that it holds a staged box still waiting for the open action.
static uint8_t keep_cells[BOXFILE_CELLS];
static bool keep_staged = false;
/* A stamp read or staged, before it becomes the stamp. */
static uint8_t keep_stamp_cells[BOXFILE_CELLS];
// The stamp's size in cells. Its rows lie SANDBOX_WIDTH apart in keep_stamp_cells, however narrow
// the stamp is.
static int keep_stamp_w = 0, keep_stamp_h = 0;
static bool keep_stamp_staged = false;

/* The data folder: $XDG_DATA_HOME/tumblegrit, or ~/.local/share/tumblegrit. */
static bool keep_data_home(char *dst, size_t size) {
  const char *data = getenv("XDG_DATA_HOME");
  int n;
  if (data && data[0] == '/') /* a relative one is to be ignored */
    n = snprintf(dst, size, "%s/tumblegrit", data);
  else if (const char *home = getenv("HOME"); home && *home)
    n = snprintf(dst, size, "%s/.local/share/tumblegrit", home);
  else
    return false;
  // snprintf returns the length the whole text needs, so n >= size means the path was cut and
  // would name another folder.
  return n > 0 && (size_t)n < size;
}

// How the kinds of folder differ. The table is indexed by keep_folder_t, so its rows must stay in
// the order of that enum.
struct keep_folder_row_t {
  bool from_environment; /* found afresh at each use, else the host's directory */
  bool one_slot;
  const char *missing; /* why no folder can be named */
};

// clang-format off
static constexpr keep_folder_row_t keep_folder_rows[KEEP_FOLDERS] = {
  /* KEEP_FOLDER_DATA_HOME */     {true,  false, "no folder to keep boxes in (HOME is not set)"},
  /* KEEP_FOLDER_BESIDE_BINARY */ {false, true,  "no folder to keep boxes in (the game's own is not known)"},
  /* KEEP_FOLDER_NAMED */         {false, false, "no folder to keep boxes in (the frontend names no save folder)"},
};
// clang-format on

static keep_folder_t keep_folder = KEEP_FOLDER_DATA_HOME;
static char keep_place[KEEP_PATH_SIZE];

void keep_place_set(keep_folder_t folder, const char *directory) {
  assert(folder < KEEP_FOLDERS);
  keep_folder = folder;
  // A null directory is kept as empty text, which keep_directory reports as no folder. The text is
  // copied, so the caller's need not outlive the call.
  snprintf(keep_place, sizeof keep_place, "%s", directory ? directory : "");
}

bool keep_one_slot(void) {
  return keep_folder_rows[keep_folder].one_slot;
}

/* Why the folder has no name. */
static const char *keep_directory_missing(void) {
  return keep_folder_rows[keep_folder].missing;
}

bool keep_directory(char *dst, size_t size) {
  if (keep_folder_rows[keep_folder].from_environment)
    return keep_data_home(dst, size);
  return keep_place[0] && snprintf(dst, size, "%s", keep_place) < (int)size;
}

/* The folder, made with its missing parents (mode 0700); false with the
   reason. */
static bool keep_directory_make(char *dir, char *message, size_t message_size,
                                bool stamps = false) {
  if (!keep_directory(dir, KEEP_PATH_SIZE)) {
    snprintf(message, message_size, "%s", keep_directory_missing());
    return false;
  }
  // sizeof counts the ending null too, 8 bytes in all, so a name that passes leaves just enough
  // room for the strcat below.
  if (stamps && strlen(dir) + sizeof "/stamps" > KEEP_PATH_SIZE) {
    snprintf(message, message_size, "the folder's name is too long");
    return false;
  }
  if (stamps)
    strcat(dir, "/stamps");
  // Ends the path at each slash in turn and makes that much of it: /a/b/c is made as /a, then
  // /a/b, then /a/b/c. Starting at dir + 1 steps over the leading slash, which would give an empty
  // name.
  for (char *p = dir + 1;; p++) {
    if (*p != '/' && *p != '\0')
      continue;
    const char saved = *p;
    *p = '\0';
    // A folder that is already there is no failure. The message is written while the path is still
    // cut, so it names the very parent that failed; only then is the character put back.
    if (mkdir(dir, 0700) != 0 && errno != EEXIST) {
      snprintf(message, message_size, "%s: %s", dir, strerror(errno));
      *p = saved;
      return false;
    }
    *p = saved;
    // The saved character is null only at the end of the path, when the folder itself has just
    // been made.
    if (!saved)
      return true;
  }
}

// On success message holds the path written, on failure the reason; the callers build their
// notices from it either way. keep_open_latest and the stamp functions use message the same way.
bool keep_save(int scale, char *message, size_t message_size) {
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory_make(dir, message, message_size))
    return false;
  char path[KEEP_PATH_SIZE];
  if (keep_one_slot()) {
    snprintf(path, sizeof path, "%s/slot.png", dir);
    if (!boxfile_write(path, scale, true, message, message_size))
      return false;
    snprintf(message, message_size, "%s", path);
    return true;
  }
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  // Two saves within one second get the same time in their names, so a taken name moves on to the
  // next suffix: box-T.png, then box-T-2.png, up to box-T-99.png.
  for (int suffix = 1; suffix < 100; suffix++) {
    if (suffix == 1)
      snprintf(path, sizeof path, "%s/box-%s.png", dir, stamp);
    else
      snprintf(path, sizeof path, "%s/box-%s-%d.png", dir, stamp, suffix);
    if (boxfile_write(path, scale, false, message, message_size)) {
      snprintf(message, message_size, "%s", path);
      return true;
    }
    // A file found at the path counts as a taken name even when errno holds something else by now.
    if (errno != EEXIST && access(path, F_OK) != 0)
      return false; /* another failure than a name taken */
  }
  return false;
}

/* The newest box-*.png of the folder (the slot on the handheld) into
   `path`; false with the reason. */
static bool keep_latest_find(char *path, char *message, size_t message_size) {
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory(dir, sizeof dir)) {
    snprintf(message, message_size, "%s", keep_directory_missing());
    return false;
  }
  // The slot is named without a look at whether it exists; that is left for boxfile_read to find
  // out.
  if (keep_one_slot()) {
    snprintf(path, KEEP_PATH_SIZE, "%s/slot.png", dir);
    return true;
  }
  DIR *listing = opendir(dir);
  if (!listing) {
    snprintf(message, message_size, "no saved box yet (%s: %s)", dir, strerror(errno));
    return false;
  }
  char best[256] = "";
  time_t best_time = 0;
  long best_nsec = 0;
  while (const struct dirent *entry = readdir(listing)) {
    const char *name = entry->d_name;
    const size_t length = strlen(name);
    // Eight characters are the prefix and the ending without overlap, and also keep name + length
    // - 4 inside the name. A name too long for best is passed over, as a cut one would open
    // nothing. The prefix keeps out last.png, which keep_last_save writes to the same folder.
    if (strncmp(name, "box-", 4) != 0 || length < 8 || length >= sizeof best ||
        strcmp(name + length - 4, ".png") != 0)
      continue;
    char candidate[KEEP_PATH_SIZE];
    snprintf(candidate, sizeof candidate, "%s/%s", dir, name);
    struct stat info;
    if (stat(candidate, &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    // readdir promises no order, so the choice rests on the file alone: seconds, then nanoseconds,
    // then the greater name. An empty best means that no file has been taken yet, and the first
    // one wins whatever its time.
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
    snprintf(message, message_size, "no saved box yet in %s", dir);
    return false;
  }
  snprintf(path, KEEP_PATH_SIZE, "%s/%s", dir, best);
  return true;
}

bool keep_open_latest(char *message, size_t message_size) {
  char path[KEEP_PATH_SIZE];
  if (!keep_latest_find(path, message, message_size))
    return false;
  // The box in play changes only after the read has succeeded; a failed one leaves it, and the
  // undo steps, as they were.
  if (!boxfile_read(path, keep_cells, message, message_size))
    return false;
  keep_start_apply();
  snprintf(message, message_size, "%s", path);
  return true;
}

// Fills only the buffer; the box waits for keep_start_apply. No other open or staging may come
// between the two, because they write to the same cells.
bool keep_start_read(const char *path, char *message, size_t message_size) {
  return boxfile_read(path, keep_cells, message, message_size);
}

void keep_start_apply(void) {
  history_box_apply(keep_cells);
}

// Only names the file: it makes no folder and does not check that the file is there. It fails when
// no folder is known or the path does not fit.
bool keep_last_path(char *dst, size_t size) {
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory(dir, sizeof dir))
    return false;
  const int n = snprintf(dst, size, "%s/last.png", dir);
  return n > 0 && (size_t)n < size;
}

bool keep_last_save(char *message, size_t message_size) {
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory_make(dir, message, message_size))
    return false;
  // The 8 further bytes hold ".new", so the temporary name is not cut even when path fills its
  // buffer. A cut name could be last.png itself.
  char path[KEEP_PATH_SIZE], temporary[KEEP_PATH_SIZE + 8];
  snprintf(path, sizeof path, "%s/last.png", dir);
  snprintf(temporary, sizeof temporary, "%s.new", path);
  if (!boxfile_write(temporary, 1, true, message, message_size))
    return false;
  // rename replaces last.png in one step, so a write that fails halfway leaves the earlier file
  // whole. Both names are in one folder because rename does not work across file systems.
  if (rename(temporary, path) != 0) {
    // The message comes before unlink, which may change errno.
    snprintf(message, message_size, "%s: %s", path, strerror(errno));
    unlink(temporary);
    return false;
  }
  return true;
}

/* ---- stamps ---- */

bool keep_stamp_save(int scale, char *message, size_t message_size) {
  // A size of 0 either way means that there is no stamp.
  if (tools.stamp_w < 1 || tools.stamp_h < 1) {
    snprintf(message, message_size, "no stamp to save: select cells and copy them first");
    return false;
  }
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory_make(dir, message, message_size, true))
    return false;
  char path[KEEP_PATH_SIZE];
  if (keep_one_slot()) {
    /* the handheld's one stamp, as its one box */
    snprintf(path, sizeof path, "%s/stamp.png", dir);
    // boxfile_stamp_write takes no flag for replacing a file, and the loop below counts on it
    // failing when the name is taken, so the old stamp has to go first. The result is not looked
    // at, since having no old stamp is fine.
    unlink(path);
    if (!boxfile_stamp_write(path, &tools_stamp[0][0], tools.stamp_w, tools.stamp_h, scale, message,
                             message_size))
      return false;
    snprintf(message, message_size, "%s", path);
    return true;
  }
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  // The same search for a free name as in keep_save.
  for (int suffix = 1; suffix < 100; suffix++) {
    if (suffix == 1)
      snprintf(path, sizeof path, "%s/stamp-%s.png", dir, stamp);
    else
      snprintf(path, sizeof path, "%s/stamp-%s-%d.png", dir, stamp, suffix);
    if (boxfile_stamp_write(path, &tools_stamp[0][0], tools.stamp_w, tools.stamp_h, scale, message,
                            message_size)) {
      snprintf(message, message_size, "%s", path);
      return true;
    }
    if (errno != EEXIST && access(path, F_OK) != 0)
      return false;
  }
  return false;
}

bool keep_stamp_open_latest(char *message, size_t message_size) {
  char dir[KEEP_PATH_SIZE];
  // Unlike saving, opening makes no folder. The length test leaves room for the strcat that
  // follows.
  if (!keep_directory(dir, sizeof dir) || strlen(dir) + sizeof "/stamps" > sizeof dir) {
    snprintf(message, message_size, "%s", keep_directory_missing());
    return false;
  }
  strcat(dir, "/stamps");
  char path[KEEP_PATH_SIZE];
  if (keep_one_slot()) {
    snprintf(path, sizeof path, "%s/stamp.png", dir);
    if (!boxfile_stamp_read(path, keep_stamp_cells, &keep_stamp_w, &keep_stamp_h, message,
                            message_size))
      return false;
    snprintf(message, message_size, "%s", path);
    return true;
  }
  DIR *listing = opendir(dir);
  if (!listing) {
    snprintf(message, message_size, "no stamp saved yet (%s: %s)", dir, strerror(errno));
    return false;
  }
  /* the newest picture, by modification time, then name */
  char best[256] = "";
  struct timespec best_time = {0, 0};
  while (const struct dirent *entry = readdir(listing)) {
    const char *name = entry->d_name;
    const size_t length = strlen(name);
    // No prefix is asked for and the ending may be in either case, unlike for boxes, so a picture
    // put into the folder under a name of its own can be opened too. At least one character has to
    // stand before the ending.
    if (length < 5 || length >= sizeof best || strcasecmp(name + length - 4, ".png") != 0)
      continue;
    char candidate[KEEP_PATH_SIZE];
    snprintf(candidate, sizeof candidate, "%s/%s", dir, name);
    struct stat info;
    if (stat(candidate, &info) != 0 || !S_ISREG(info.st_mode))
      continue;
    const struct timespec t = info.st_mtim;
    if (!best[0] || t.tv_sec > best_time.tv_sec ||
        (t.tv_sec == best_time.tv_sec &&
         (t.tv_nsec > best_time.tv_nsec ||
          (t.tv_nsec == best_time.tv_nsec && strcmp(name, best) > 0)))) {
      snprintf(best, sizeof best, "%s", name);
      best_time = t;
    }
  }
  closedir(listing);
  if (!best[0]) {
    snprintf(message, message_size, "no stamp saved yet in %s", dir);
    return false;
  }
  snprintf(path, sizeof path, "%s/%s", dir, best);
  if (!boxfile_stamp_read(path, keep_stamp_cells, &keep_stamp_w, &keep_stamp_h, message,
                          message_size))
    return false;
  snprintf(message, message_size, "%s", path);
  return true;
}

// Keeps the stamp until the open action takes it. The whole buffer is copied, so cells must have
// BOXFILE_CELLS bytes even for a small stamp, with its rows SANDBOX_WIDTH apart.
void keep_stamp_stage(const uint8_t *cells, int w, int h) {
  memcpy(keep_stamp_cells, cells, sizeof keep_stamp_cells);
  keep_stamp_w = w;
  keep_stamp_h = h;
  keep_stamp_staged = true;
}

/* The stamp read or staged becomes the stamp, kept in a recording, and is
   pasted at once. */
static void keep_stamp_take(void) {
  replay_record_stamp(replay_frame, keep_stamp_cells, keep_stamp_w, keep_stamp_h);
  tools_stamp_set(keep_stamp_cells, keep_stamp_w, keep_stamp_h);
  // The toggle would switch off a paste that is already on.
  if (!tools.paste_flag)
    tools_paste_toggle();
}

static void keep_stamp_save_plain(void) {
  if (replay_playing_flag)
    return; /* a replay writes no files */
  char message[BOXFILE_MESSAGE_SIZE], notice[BOXFILE_MESSAGE_SIZE + 24];
  if (keep_stamp_save(display_scale, message, sizeof message)) {
    notice_log(NOTICE_NEWS, "Saved the stamp %s", message);
    snprintf(notice, sizeof notice, "saved the stamp %s", message);
  } else {
    notice_log(NOTICE_FAILURE, "%s", message);
    snprintf(notice, sizeof notice, "stamp not saved: %s", message);
  }
  notice_set(notice);
}

static void keep_stamp_open_plain(void) {
  if (replay_playing_flag) {
    /* the stamp the game opened here, kept in the replay */
    if (replay_next_stamp(keep_stamp_cells, &keep_stamp_w, &keep_stamp_h))
      keep_stamp_take();
    // Returns also when the replay has no stamp to give, so a file of this machine does not stand
    // in for it.
    return;
  }
  // The longest words put before a message, "stamp not opened: ", are 18 characters, so a message
  // that fills its buffer still fits the notice.
  char message[BOXFILE_MESSAGE_SIZE], notice[BOXFILE_MESSAGE_SIZE + 24];
  if (keep_stamp_staged) {
    // Cleared so that a staged stamp is taken once; the next open looks in the folder again.
    keep_stamp_staged = false;
    keep_stamp_take();
    snprintf(notice, sizeof notice, "opened a stamp of %d x %d cells: a click places it",
             keep_stamp_w, keep_stamp_h);
  } else if (keep_stamp_open_latest(message, sizeof message)) {
    keep_stamp_take();
    notice_log(NOTICE_NEWS, "Opened the stamp %s", message);
    snprintf(notice, sizeof notice, "opened the stamp %s", message);
  } else {
    notice_log(NOTICE_FAILURE, "%s", message);
    snprintf(notice, sizeof notice, "stamp not opened: %s", message);
  }
  notice_set(notice);
}

// Staging does not touch the box. The open action applies it, so that the change falls on a frame
// the recording can name.
void keep_box_stage(const uint8_t *cells) {
  memcpy(keep_cells, cells, sizeof keep_cells);
  keep_staged = true;
}

static void keep_save_plain(void) {
  if (replay_playing_flag)
    return; /* a replay writes no files */
  char message[BOXFILE_MESSAGE_SIZE], notice[BOXFILE_MESSAGE_SIZE + 16];
  if (keep_save(display_scale, message, sizeof message)) {
    notice_log(NOTICE_NEWS, "Saved %s", message);
    snprintf(notice, sizeof notice, "saved %s", message);
  } else {
    notice_log(NOTICE_FAILURE, "%s", message);
    snprintf(notice, sizeof notice, "not saved: %s", message);
  }
  notice_set(notice);
}

static void keep_open_plain(void) {
  char message[BOXFILE_MESSAGE_SIZE], notice[BOXFILE_MESSAGE_SIZE + 16];
  if (replay_playing_flag) {
    /* the box the game opened here, kept in the replay; none if it failed */
    if (replay_next_box(keep_cells)) {
      // A replay can itself be recorded, as headless_replay_run does with a record file, so the
      // box has to go into the new recording as well.
      replay_record_box(replay_frame, keep_cells);
      keep_start_apply();
    }
    return;
  }
  // A staged box goes before the files in the folder and is used up by one open. This way out sets
  // no notice.
  if (keep_staged) {
    keep_staged = false;
    replay_record_box(replay_frame, keep_cells);
    keep_start_apply();
    return;
  }
  if (keep_open_latest(message, sizeof message)) {
    // keep_open_latest has already applied the box, but keep_cells still holds the same cells to
    // record. A failed open records nothing.
    replay_record_box(replay_frame, keep_cells);
    notice_log(NOTICE_NEWS, "Opened %s", message);
    snprintf(notice, sizeof notice, "opened %s", message);
  } else {
    notice_log(NOTICE_FAILURE, "%s", message);
    snprintf(notice, sizeof notice, "not opened: %s", message);
  }
  notice_set(notice);
}

void keep_actions_init(void) {
  action_plain_init(&keep_action_save, keep_save_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&keep_action_open, keep_open_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&keep_action_stamp_save, keep_stamp_save_plain, EVENT_TRIGGER_STATE_PRESSED);
  action_plain_init(&keep_action_stamp_open, keep_stamp_open_plain, EVENT_TRIGGER_STATE_PRESSED);
  // Whatever was staged before this call is dropped.
  keep_staged = false;
  keep_stamp_staged = false;
}

// Staged cells belong to the state because the next open action would take them. A flag stands
// before each part, and the part follows only when its flag is on; keep_state_read has to take
// them in the same order.
void keep_state_write(serial_writer_t *out) {
  keep_state_flag_t::write(out, keep_staged);
  if (uint8_t *packed = keep_staged ? out->reserve(BOXFILE_PACKED) : nullptr)
    boxfile_cells_pack(keep_cells, packed);
  keep_state_flag_t::write(out, keep_stamp_staged);
  if (keep_stamp_staged) {
    keep_state_stamp_size_t::write(out, keep_stamp_w, keep_stamp_h);
    /* rows of the box's width, as staged, of which the stamp's count */
    for (int y = 0; y < keep_stamp_h; y++)
      out->bytes(keep_stamp_cells + (size_t)y * SANDBOX_WIDTH, (size_t)keep_stamp_w);
  }
}

// Everything is read and checked before any static changes, so a fault, or a pass without apply,
// leaves what is staged as it was.
void keep_state_read(serial_reader_t *in, bool apply) {
  const bool staged = in->flag("the staged box's flag is neither on nor off");
  const uint8_t *packed = staged ? in->take(BOXFILE_PACKED) : nullptr;
  in->check(!packed || boxfile_packed_named(packed, BOXFILE_PACKED),
            "a cell of the staged box names no element");
  const bool stamp = in->flag("the staged stamp's flag is neither on nor off");
  // The two initialisers run from left to right, so the width is read before the height, as
  // written.
  const int w = stamp ? in->u16() : 0, h = stamp ? in->u16() : 0;
  // A staged stamp needs at least one cell; without one, w and h are both 0 and pass.
  in->check(w <= SANDBOX_WIDTH && h <= SANDBOX_HEIGHT && (!stamp || (w > 0 && h > 0)),
            "the staged stamp is larger than the box");
  // After a fault the sizes may be out of range, so no cells are taken by them.
  const uint8_t *cells = in->ok() ? in->take((size_t)w * h) : nullptr;
  bool named = true;
  // With no cells the loop does not run and named stays true; the fault, if there is one, was
  // noted before.
  for (int i = 0; cells && named && i < w * h; i++)
    named = cells[i] < ELEMENTS_MAX;
  in->check(named, "a cell of the staged stamp names no element");
  if (!apply || !in->ok())
    return;
  keep_staged = staged;
  if (staged)
    boxfile_cells_unpack(packed, keep_cells);
  keep_stamp_staged = stamp;
  if (stamp) {
    keep_stamp_w = w;
    keep_stamp_h = h;
    // The state holds the rows w apart, the buffer SANDBOX_WIDTH apart. With w = 5, row 2 is read
    // from offset 10 and goes to 2 * SANDBOX_WIDTH. Cells outside the stamp keep their old values.
    for (int y = 0; y < h; y++)
      memcpy(keep_stamp_cells + (size_t)y * SANDBOX_WIDTH, cells + (size_t)y * w, (size_t)w);
  }
}
