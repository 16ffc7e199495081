#include "replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

#include "boxfile.h"
#include "codec.h"
#include "notice.h"
#include "serial.h"
#include "version.h"

/* The end's fixed part, the file's last bytes: a word, the file's size and
   the CRC-32 of every byte before the CRC. */
constexpr char REPLAY_TRAILER_MAGIC[] = "TGRE";
constexpr size_t REPLAY_TRAILER_SIZE = 12;
constexpr int REPLAY_VERSION_TEXT_MAX = 31;
constexpr int REPLAY_FRAMES_MAX = 0x7fffffff;

/* A record keeps a key value in 16 bits and a control's kind in a byte, and
   the kinds by their numbers: a kind added to the toolbar goes at the end. */
static_assert(REPLAY_KEYS == KEY_LAST, "a replay takes every key value of the key table");
static_assert(REPLAY_KEYS <= 0x10000, "a key value in 16 bits");
static_assert(REPLAY_CONTROL_KINDS == TOOLBAR_KINDS,
              "a replay takes every kind of the toolbar's controls");
static_assert(REPLAY_CONTROL_KINDS <= 0x100, "a control's kind in a byte");
static_assert(TOOLBAR_ELEMENT == 0 && TOOLBAR_PAUSE == 7 && TOOLBAR_HELP == 10 &&
                  TOOLBAR_REDO == 14,
              "replays keep the toolbar's controls by these numbers");

int replay_frame = 0;
bool replay_playing_flag = false;

/* ---- hashes, checksum, the box's codec ---- */

uint64_t replay_grid_hash(void) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < SANDBOX_CELLS; i++)
    for (int b = 0; b < 4; b++) {
      h ^= (sandbox[i] >> (8 * b)) & 0xffu;
      h *= 0x100000001b3ull;
    }
  return h;
}

uint32_t replay_checkpoint_hash(void) {
  /* two cells at a time, mixed into 64 bits: an eighth of the FNV's work,
     cheap enough for every REPLAY_CHECKPOINT_FRAMES-th frame */
  static_assert(SANDBOX_CELLS % 2 == 0, "the grid in pairs of cells");
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < SANDBOX_CELLS; i += 2) {
    const uint64_t pair = (uint64_t)sandbox[i] | (uint64_t)sandbox[i + 1] << 32;
    h = (h ^ pair) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  return (uint32_t)(h ^ h >> 32);
}

/* The box's cells, two to a byte (the first in the low half), as zlib data
   into dst (CODEC_BOX_DATA_MAX bytes); its size, or 0 when it failed. */
static size_t replay_box_compress(const uint8_t *cells, uint8_t *dst) {
  static uint8_t packed[REPLAY_BOX_PACKED];
  boxfile_cells_pack(cells, packed);
  return codec_box_deflate(packed, dst);
}

/* zlib data back into cells (REPLAY_BOX_CELLS); false unless it unpacks to
   exactly one box of elements. */
static bool replay_box_expand(const uint8_t *data, size_t size, uint8_t *cells_dst) {
  static uint8_t packed[REPLAY_BOX_PACKED];
  return codec_box_inflate(data, size, packed) && boxfile_cells_unpack(packed, cells_dst);
}

/* ---- recording ---- */

static struct {
  bool on;
  int fd;             /* -1: into memory */
  uint8_t *memory;    /* the memory's bytes, or null */
  size_t memory_size; /* its room */
  bool overflow;      /* the memory was too small */
  bool ended;         /* the memory's last quarter was reached: closed early */
  uint8_t buffer[REPLAY_RECORD_BUFFER];
  size_t used;    /* of buffer, not yet written */
  size_t written; /* bytes before buffer, in the file */
  uint32_t crc;   /* of the bytes written so far (files) */
  int frame;      /* of the last record */
  int cell_x, cell_y;
} rec;

/* What the buffer holds goes to the file; false when it cannot be written. */
static bool record_flush(void) {
  if (rec.fd < 0 || rec.used == 0)
    return true;
  rec.crc = codec_crc(rec.crc, rec.buffer, rec.used);
  size_t done = 0;
  while (done < rec.used) {
    const ssize_t n = write(rec.fd, rec.buffer + done, rec.used - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += (size_t)n;
  }
  rec.written += rec.used;
  rec.used = 0;
  return true;
}

static void record_bytes(const void *bytes, size_t size) {
  if (rec.fd < 0) {
    if (rec.written + size > rec.memory_size) {
      rec.overflow = true;
      return;
    }
    memcpy(rec.memory + rec.written, bytes, size);
    rec.written += size;
    return;
  }
  if (rec.used + size > sizeof rec.buffer && !record_flush()) {
    rec.overflow = true;
    return;
  }
  memcpy(rec.buffer + rec.used, bytes, size);
  rec.used += size;
}

static void record_byte(uint8_t byte) {
  record_bytes(&byte, 1);
}

static void record_varint(uint32_t value) {
  uint8_t bytes[5];
  int n = 0;
  do {
    bytes[n++] = (uint8_t)((value & 0x7f) | (value >= 0x80 ? 0x80 : 0));
    value >>= 7;
  } while (value);
  record_bytes(bytes, (size_t)n);
}

static void record_signed(int value) {
  record_varint(value >= 0 ? (uint32_t)value << 1 : ((uint32_t)(-(int64_t)value) << 1) - 1);
}

static void record_le(uint64_t value, int size) {
  uint8_t bytes[8];
  for (int i = 0; i < size; i++)
    bytes[i] = (uint8_t)(value >> (8 * i));
  record_bytes(bytes, (size_t)size);
}

/* A record's tag: its kind and the frames since the last record. */
static void record_tag(replay_kind_t kind, int frame) {
  const int delta = frame > rec.frame ? frame - rec.frame : 0;
  rec.frame += delta;
  record_byte((uint8_t)(kind | (delta < 31 ? delta : 31) << 3));
  if (delta >= 31)
    record_varint((uint32_t)(delta - 31));
}

static void record_box_data(const uint8_t *cells) {
  static uint8_t data[CODEC_BOX_DATA_MAX];
  const size_t size = replay_box_compress(cells, data);
  record_varint((uint32_t)size);
  record_bytes(data, size);
}

static void record_header(uint32_t seed, int fps, const uint8_t *start_cells) {
  rec.on = true;
  rec.overflow = false;
  rec.ended = false;
  rec.used = 0;
  rec.written = 0;
  rec.crc = 0;
  rec.frame = 0;
  rec.cell_x = rec.cell_y = 0;
  record_bytes(REPLAY_MAGIC, REPLAY_MAGIC_SIZE);
  record_byte(REPLAY_FORMAT_VERSION);
  const char *version = game_version;
  const size_t length =
      strlen(version) < REPLAY_VERSION_TEXT_MAX ? strlen(version) : REPLAY_VERSION_TEXT_MAX;
  record_byte((uint8_t)length);
  record_bytes(version, length);
  record_le(seed, 4);
  record_le((uint64_t)(replay_fps_valid(fps) ? fps : REPLAY_FPS_DEFAULT), 2);
  record_byte(start_cells ? 1 : 0);
  if (start_cells)
    record_box_data(start_cells);
}

bool replay_record_open(const char *path, uint32_t seed, int fps, const uint8_t *start_cells,
                        char *message, size_t message_size) {
  rec.on = false;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    snprintf(message, message_size, "%s: %s", path, strerror(errno));
    return false;
  }
  rec.fd = fd;
  rec.memory = nullptr;
  record_header(seed, fps, start_cells);
  return true;
}

bool replay_record_open_memory(uint8_t *dst, size_t size, uint32_t seed, int fps,
                               const uint8_t *start_cells) {
  rec.fd = -1;
  rec.memory = dst;
  rec.memory_size = size;
  record_header(seed, fps, start_cells);
  return !rec.overflow;
}

bool replay_recording(void) {
  return rec.on;
}

size_t replay_record_size(void) {
  return rec.written + rec.used;
}

void replay_record_event(const replay_event_t *e) {
  if (!rec.on)
    return;
  record_tag(e->kind, e->frame);
  switch (e->kind) {
  case REPLAY_KEY:
    record_byte(e->down_flag ? 1 : 0);
    record_varint(e->sym);
    record_varint(e->mod);
    break;
  case REPLAY_BUTTON:
    record_byte(e->button);
    record_byte(e->down_flag ? 1 : 0);
    break;
  case REPLAY_MOUSE:
    record_byte((uint8_t)(e->button | (e->down_flag ? 0x80 : 0)));
    record_byte(e->place);
    if (e->place == REPLAY_PLACE_CONTROL) {
      record_byte(e->control_kind);
      record_byte(e->control_arg);
    }
    [[fallthrough]];
  case REPLAY_MOTION:
    record_signed(e->cell_x - rec.cell_x);
    record_signed(e->cell_y - rec.cell_y);
    rec.cell_x = e->cell_x;
    rec.cell_y = e->cell_y;
    break;
  default:
    break;
  }
}

void replay_record_box(int frame, const uint8_t *cells) {
  if (!rec.on)
    return;
  record_tag(REPLAY_BOX, frame);
  record_box_data(cells);
}

void replay_record_stamp(int frame, const uint8_t *cells, int w, int h) {
  if (!rec.on)
    return;
  record_tag(REPLAY_STAMP, frame);
  record_varint((uint32_t)w);
  record_varint((uint32_t)h);
  record_box_data(cells);
}

/* The recording ends where it cannot go on; what was written stays. */
static void record_stop(const char *why) {
  notice_log(NOTICE_FAILURE, "the recording stopped: %s", why);
  if (rec.fd >= 0)
    close(rec.fd);
  rec.on = false;
}

void replay_record_frame_end(int frame) {
  if (!rec.on)
    return;
  if (frame % REPLAY_CHECKPOINT_FRAMES == 0) {
    record_tag(REPLAY_CHECKPOINT, frame);
    record_le(replay_checkpoint_hash(), 4);
  }
  if (rec.fd >= 0 && rec.used >= sizeof rec.buffer / 2 && !record_flush()) {
    record_stop(strerror(errno));
  } else if (rec.overflow) {
    record_stop(rec.fd >= 0 ? strerror(errno) : "out of room");
  } else if (rec.fd < 0 && rec.memory_size - rec.written < rec.memory_size / 4) {
    /* Ended here, whole, while a frame's input still fits: what was played
       stays a replay rather than running out of room and being lost. */
    char message[REPLAY_MESSAGE_SIZE];
    notice_log(NOTICE_FAILURE, "the recording ended at frame %d: its memory is nearly full", frame);
    rec.ended = replay_record_close(frame, message, sizeof message);
  }
}

bool replay_record_close(int frames, char *message, size_t message_size) {
  if (!rec.on) {
    if (rec.ended) /* closed whole already, at the frame it ended */
      return true;
    snprintf(message, message_size, "no recording");
    return false;
  }
  record_tag(REPLAY_END, rec.frame);
  record_varint((uint32_t)frames);
  record_le(replay_grid_hash(), 8);
  const size_t total = rec.written + rec.used + REPLAY_TRAILER_SIZE;
  record_bytes(REPLAY_TRAILER_MAGIC, 4);
  record_le(total, 4);
  bool ok = !rec.overflow;
  if (rec.fd >= 0) {
    ok = ok && record_flush();
    record_le(rec.crc, 4);
    ok = ok && record_flush();
    if (close(rec.fd) != 0)
      ok = false;
    if (!ok)
      snprintf(message, message_size, "%s", strerror(errno));
  } else {
    if (ok)
      record_le(codec_crc(0, rec.memory, rec.written), 4);
    ok = !rec.overflow;
    if (!ok)
      snprintf(message, message_size, "out of room");
  }
  rec.on = false;
  return ok;
}

/* ---- reading ---- */

static struct {
  uint8_t bytes[REPLAY_FILE_MAX + 1]; /* one more tells a file too large */
  size_t size;                        /* 0: nothing loaded */
  size_t records;                     /* where the first record starts */
  size_t box_offset;                  /* the starting box's data, 0 when none */
  size_t box_size;
  uint32_t seed;
  int fps;
  int frames;
  uint64_t hash;
} loaded;

/* A place in the records and what the records before it leave behind. */
struct replay_cursor_t {
  size_t pos;
  int frame;
  int cell_x, cell_y;
};

/* One record as read: its event (kind, frame and fields), and for a box
   its data, for a checkpoint its hash, for the end its frames and hash. */
struct replay_record_t {
  replay_event_t event;
  size_t data_offset, data_size;
  uint32_t checkpoint;
  int stamp_w, stamp_h;
  int end_frames;
  uint64_t end_hash;
};

/* Reading within [pos, end): each read fails once past the end. */
struct replay_reader_t {
  const uint8_t *bytes;
  size_t pos, end;
  bool short_flag; /* a read went past the end */
  bool range_flag; /* a value out of range */

  uint8_t byte() {
    if (pos >= end) {
      short_flag = true;
      return 0;
    }
    return bytes[pos++];
  }
  uint64_t le(int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; i++)
      value |= (uint64_t)byte() << (8 * i);
    return value;
  }
  uint32_t varint() {
    uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      const uint8_t b = byte();
      if (shift == 28 && b > 0x0f) {
        range_flag = true;
        return 0;
      }
      value |= (uint32_t)(b & 0x7f) << shift;
      if (!(b & 0x80) || short_flag)
        return value;
    }
    range_flag = true;
    return 0;
  }
  int signed_varint() {
    const uint32_t v = varint();
    return (v & 1) ? -(int)((v >> 1) + 1 > 0x40000000u ? 0x40000000u : (v >> 1) + 1)
                   : (int)(v >> 1 > 0x40000000u ? 0x40000000u : v >> 1);
  }
};

/* Reads the record at the cursor and moves past it. False with *why set at
   a record out of range or one that runs past the records' end. */
static bool record_read(replay_cursor_t *cursor, size_t end, replay_record_t *r, const char **why) {
  replay_reader_t in{loaded.bytes, cursor->pos, end, false, false};
  const uint8_t tag = in.byte();
  const uint8_t kind = tag & 7;
  uint32_t delta = tag >> 3;
  if (delta == 31)
    delta += in.varint();
  *why = nullptr;
  if ((int64_t)cursor->frame + delta > REPLAY_FRAMES_MAX) {
    *why = "a frame out of range";
    return false;
  }
  memset(r, 0, sizeof *r);
  r->event.kind = (replay_kind_t)kind;
  r->event.frame = cursor->frame + (int)delta;
  int dx = 0, dy = 0;
  switch (kind) {
  case REPLAY_KEY: {
    const uint8_t flags = in.byte();
    const uint32_t sym = in.varint(), mod = in.varint();
    if (flags > 1 || sym >= REPLAY_KEYS || mod > 0xffff)
      *why = "a key out of range";
    r->event.down_flag = flags;
    r->event.sym = (uint16_t)sym;
    r->event.mod = (uint16_t)mod;
    break;
  }
  case REPLAY_BUTTON:
    r->event.button = in.byte();
    r->event.down_flag = in.byte();
    if (r->event.down_flag > 1)
      *why = "a button out of range";
    break;
  case REPLAY_MOUSE: {
    const uint8_t b = in.byte();
    r->event.button = b & 0x7f;
    r->event.down_flag = b >> 7;
    r->event.place = (replay_place_t)in.byte();
    if (r->event.place == REPLAY_PLACE_CONTROL) {
      r->event.control_kind = in.byte();
      r->event.control_arg = in.byte();
      if (r->event.control_kind >= REPLAY_CONTROL_KINDS)
        *why = "a control out of range";
    }
    if (r->event.button < 1 || r->event.button > REPLAY_MOUSE_BUTTONS ||
        r->event.place > REPLAY_PLACE_CONTROL)
      *why = "a mouse button out of range";
  }
    [[fallthrough]];
  case REPLAY_MOTION:
    dx = in.signed_varint();
    dy = in.signed_varint();
    r->event.cell_x = cursor->cell_x + dx;
    r->event.cell_y = cursor->cell_y + dy;
    if (dx < -2 * REPLAY_CELL_RANGE || dx > 2 * REPLAY_CELL_RANGE || dy < -2 * REPLAY_CELL_RANGE ||
        dy > 2 * REPLAY_CELL_RANGE || r->event.cell_x < -REPLAY_CELL_RANGE ||
        r->event.cell_x > REPLAY_CELL_RANGE || r->event.cell_y < -REPLAY_CELL_RANGE ||
        r->event.cell_y > REPLAY_CELL_RANGE)
      *why = "a pointer cell out of range";
    break;
  case REPLAY_STAMP:
    r->stamp_w = (int)in.varint();
    r->stamp_h = (int)in.varint();
    if (r->stamp_w < 1 || r->stamp_w > SANDBOX_WIDTH || r->stamp_h < 1 ||
        r->stamp_h > SANDBOX_HEIGHT)
      *why = "a stamp's size out of range";
    [[fallthrough]];
  case REPLAY_BOX:
    r->data_size = in.varint();
    r->data_offset = in.pos;
    if (r->data_size > CODEC_BOX_DATA_MAX)
      *why = "a box out of range";
    else if (r->data_size > in.end - in.pos)
      in.short_flag = true;
    else
      in.pos += r->data_size;
    break;
  case REPLAY_CHECKPOINT:
    r->checkpoint = (uint32_t)in.le(4);
    break;
  case REPLAY_END: {
    const uint32_t frames = in.varint();
    if (frames > (uint32_t)REPLAY_FRAMES_MAX || (int)frames < r->event.frame)
      *why = "a frame count out of range";
    r->end_frames = (int)frames;
    r->end_hash = in.le(8);
    break;
  }
  default:
    *why = "a record of no known kind";
    break;
  }
  if (in.range_flag && !*why)
    *why = "a number out of range";
  if (in.short_flag && !*why)
    *why = "a record that runs past the end";
  if (*why)
    return false;
  cursor->pos = in.pos;
  cursor->frame = r->event.frame;
  if (kind == REPLAY_MOTION || kind == REPLAY_MOUSE) {
    cursor->cell_x = r->event.cell_x;
    cursor->cell_y = r->event.cell_y;
  }
  return true;
}

/* Where the records end: the end record's first byte is before this. */
static size_t records_end(void) {
  return loaded.size - REPLAY_TRAILER_SIZE;
}

static bool load_fail(char *message, size_t message_size, const char *format, unsigned long a = 0,
                      unsigned long b = 0) {
  snprintf(message, message_size, format, a, b);
  loaded.size = 0;
  return false;
}

bool replay_load(const uint8_t *bytes, size_t size, char *message, size_t message_size) {
  loaded.size = 0;
  if (size < (size_t)REPLAY_MAGIC_SIZE || memcmp(bytes, REPLAY_MAGIC, REPLAY_MAGIC_SIZE) != 0) {
    snprintf(message, message_size, "not a replay (it does not begin with %s)", REPLAY_MAGIC);
    return false;
  }
  if (size < (size_t)REPLAY_MAGIC_SIZE + 1)
    return load_fail(message, message_size, "truncated: it ends after %lu bytes",
                     (unsigned long)size);
  if (bytes[REPLAY_MAGIC_SIZE] != REPLAY_FORMAT_VERSION)
    return load_fail(message, message_size,
                     "a replay of format version %lu; this game reads version %lu",
                     bytes[REPLAY_MAGIC_SIZE], REPLAY_FORMAT_VERSION);
  if (size > REPLAY_FILE_MAX)
    return load_fail(message, message_size, "too large: %lu bytes, at most %lu",
                     (unsigned long)size, (unsigned long)REPLAY_FILE_MAX);
  /* the trailer says how long the file was written */
  const uint8_t *trailer = bytes + size - REPLAY_TRAILER_SIZE;
  if (size < REPLAY_MAGIC_SIZE + 1 + REPLAY_TRAILER_SIZE ||
      memcmp(trailer, REPLAY_TRAILER_MAGIC, 4) != 0)
    return load_fail(message, message_size, "truncated: %lu bytes and no end", (unsigned long)size);
  const uint32_t written = (uint32_t)trailer[4] | (uint32_t)trailer[5] << 8 |
                           (uint32_t)trailer[6] << 16 | (uint32_t)trailer[7] << 24;
  if (written != size)
    return load_fail(message, message_size, "truncated: %lu bytes, written as %lu",
                     (unsigned long)size, (unsigned long)written);
  const uint32_t crc = (uint32_t)trailer[8] | (uint32_t)trailer[9] << 8 |
                       (uint32_t)trailer[10] << 16 | (uint32_t)trailer[11] << 24;
  if (codec_crc(0, bytes, size - 4) != crc)
    return load_fail(message, message_size, "bad checksum: the replay was changed");
  memmove(loaded.bytes, bytes, size); /* replay_load_file reads in place */
  loaded.size = size;
  /* the header */
  replay_reader_t in{loaded.bytes, (size_t)REPLAY_MAGIC_SIZE + 1, records_end(), false, false};
  const uint8_t length = in.byte();
  if (length > REPLAY_VERSION_TEXT_MAX)
    return load_fail(message, message_size, "out of range: a version of %lu bytes", length);
  for (int i = 0; i < length; i++)
    (void)in.byte(); /* the game that wrote it: said, not needed to play it */
  loaded.seed = (uint32_t)in.le(4);
  const int fps = (int)in.le(2);
  const uint8_t flags = in.byte();
  loaded.box_offset = loaded.box_size = 0;
  if (flags & 1) {
    loaded.box_size = in.varint();
    loaded.box_offset = in.pos;
    if (loaded.box_size > in.end - in.pos)
      in.short_flag = true;
    else
      in.pos += loaded.box_size;
  }
  if (in.short_flag)
    return load_fail(message, message_size,
                     "out of range: the header runs past the end at byte %lu",
                     (unsigned long)in.pos);
  if (flags > 1 || in.range_flag)
    return load_fail(message, message_size, "out of range: a header field at byte %lu",
                     (unsigned long)in.pos);
  /* a frame's length is 1/fps: the hosts that play it at its pace divide */
  if (!replay_fps_valid(fps))
    return load_fail(message, message_size,
                     "out of range: a pace of %lu frames a second (1 to %lu)", (unsigned long)fps,
                     (unsigned long)REPLAY_FPS_MAX);
  loaded.fps = fps;
  static uint8_t cells[REPLAY_BOX_CELLS];
  if (loaded.box_offset &&
      !replay_box_expand(loaded.bytes + loaded.box_offset, loaded.box_size, cells))
    return load_fail(message, message_size,
                     "out of range: the starting box does not unpack to a box");
  loaded.records = in.pos;
  /* every record, up to the end record, which must come last */
  replay_cursor_t cursor{loaded.records, 0, 0, 0};
  replay_record_t r;
  int checkpoint_last = 0;
  for (;;) {
    const size_t at = cursor.pos;
    const char *why = nullptr;
    if (at >= records_end())
      return load_fail(message, message_size, "out of range: no end record before byte %lu",
                       (unsigned long)at);
    if (!record_read(&cursor, records_end(), &r, &why)) {
      snprintf(message, message_size, "out of range: %s at byte %lu", why, (unsigned long)at);
      loaded.size = 0;
      return false;
    }
    if (r.event.kind == REPLAY_END) {
      if (cursor.pos != records_end())
        return load_fail(message, message_size, "out of range: %lu bytes after the end record",
                         (unsigned long)(records_end() - cursor.pos));
      /* the game keeps a checkpoint every REPLAY_CHECKPOINT_FRAMES frames:
         no more frames than the checkpoints account for, so a replay
         plays for no longer than its size allows */
      if (r.end_frames >= checkpoint_last + REPLAY_CHECKPOINT_FRAMES)
        return load_fail(message, message_size,
                         "out of range: %lu frames, the last checkpoint after frame %lu",
                         (unsigned long)r.end_frames, (unsigned long)checkpoint_last);
      loaded.frames = r.end_frames;
      loaded.hash = r.end_hash;
      break;
    }
    if (r.event.frame < 1)
      return load_fail(message, message_size, "out of range: a record of frame 0 at byte %lu",
                       (unsigned long)at);
    if (r.event.kind == REPLAY_CHECKPOINT)
      checkpoint_last = r.event.frame;
    if ((r.event.kind == REPLAY_BOX || r.event.kind == REPLAY_STAMP) &&
        !replay_box_expand(loaded.bytes + r.data_offset, r.data_size, cells))
      return load_fail(message, message_size,
                       "out of range: a box at byte %lu does not unpack to a box",
                       (unsigned long)at);
  }
  replay_rewind();
  return true;
}

bool replay_load_file(const char *path, char *message, size_t message_size) {
  /* read whole into the loaded replay's own buffer (one byte more tells a
     file too large), then checked there */
  loaded.size = 0;
  FILE *file = fopen(path, "rb");
  if (!file) {
    snprintf(message, message_size, "%s: %s", path, strerror(errno));
    return false;
  }
  const size_t size = fread(loaded.bytes, 1, sizeof loaded.bytes, file);
  const bool failed = ferror(file);
  fclose(file);
  if (failed) {
    snprintf(message, message_size, "%s: cannot be read", path);
    return false;
  }
  char why[REPLAY_MESSAGE_SIZE];
  if (replay_load(loaded.bytes, size, why, sizeof why))
    return true;
  snprintf(message, message_size, "%.150s: %.100s", path, why);
  return false;
}

bool replay_loaded(void) {
  return loaded.size > 0;
}

uint32_t replay_seed(void) {
  return loaded.seed;
}
int replay_fps(void) {
  return loaded.size ? loaded.fps : REPLAY_FPS_DEFAULT;
}
int replay_frames(void) {
  return loaded.frames;
}
uint64_t replay_final_hash(void) {
  return loaded.hash;
}

bool replay_start_box(uint8_t *cells_dst) {
  return loaded.size && loaded.box_offset &&
         replay_box_expand(loaded.bytes + loaded.box_offset, loaded.box_size, cells_dst);
}

/* ---- playing ---- */

static replay_cursor_t cursor_events, cursor_boxes, cursor_stamps, cursor_checkpoints;
/* Every reader of a playing replay, once: rewound together, kept in a state */
static replay_cursor_t *const replay_readers[] = {&cursor_events, &cursor_boxes, &cursor_stamps,
                                                  &cursor_checkpoints};
static_assert(sizeof replay_readers / sizeof replay_readers[0] == REPLAY_READERS,
              "a state keeps every reader of a replay");

void replay_rewind(void) {
  for (replay_cursor_t *c : replay_readers)
    *c = {loaded.records, 0, 0, 0};
}

/* The next record of one of `kinds` (a bit per kind) at the cursor, read
   only when it belongs to `frame` or before (frame < 0: any); false at the
   end record or past the frame. */
static bool cursor_next(replay_cursor_t *cursor, unsigned kinds, int frame, replay_record_t *r) {
  if (!loaded.size)
    return false;
  for (;;) {
    replay_cursor_t ahead = *cursor;
    const char *why = nullptr;
    if (!record_read(&ahead, records_end(), r, &why) || r->event.kind == REPLAY_END)
      return false;
    if (frame >= 0 && r->event.frame > frame)
      return false;
    *cursor = ahead;
    if (kinds & (1u << r->event.kind))
      return true;
  }
}

bool replay_next_event(int frame, replay_event_t *event_dst) {
  replay_record_t r;
  constexpr unsigned inputs =
      1u << REPLAY_KEY | 1u << REPLAY_BUTTON | 1u << REPLAY_MOTION | 1u << REPLAY_MOUSE;
  if (!cursor_next(&cursor_events, inputs, frame, &r))
    return false;
  *event_dst = r.event;
  return true;
}

bool replay_next_box(uint8_t *cells_dst) {
  replay_record_t r;
  if (!cursor_next(&cursor_boxes, 1u << REPLAY_BOX, -1, &r))
    return false;
  return replay_box_expand(loaded.bytes + r.data_offset, r.data_size, cells_dst);
}

bool replay_next_stamp(uint8_t *cells_dst, int *w_dst, int *h_dst) {
  replay_record_t r;
  if (!cursor_next(&cursor_stamps, 1u << REPLAY_STAMP, -1, &r))
    return false;
  *w_dst = r.stamp_w;
  *h_dst = r.stamp_h;
  return replay_box_expand(loaded.bytes + r.data_offset, r.data_size, cells_dst);
}

bool replay_checkpoint(int frame, uint32_t *hash_dst) {
  replay_record_t r;
  if (!cursor_next(&cursor_checkpoints, 1u << REPLAY_CHECKPOINT, frame, &r) ||
      r.event.frame != frame)
    return false;
  *hash_dst = r.checkpoint;
  return true;
}

/* ---- in a saved state ---- */

/* The loaded replay's own checksum, its last four bytes: which replay it is. */
static uint32_t loaded_crc(void) {
  const uint8_t *c = loaded.bytes + loaded.size - 4;
  return loaded.size
             ? (uint32_t)c[0] | (uint32_t)c[1] << 8 | (uint32_t)c[2] << 16 | (uint32_t)c[3] << 24
             : 0;
}

void replay_state_write(serial_writer_t *out) {
  replay_state_fields_t::write(out, replay_playing_flag, replay_frame, loaded.size, loaded_crc());
  for (const replay_cursor_t *c : replay_readers)
    replay_state_reader_t::write(out, c->pos, c->frame, c->cell_x, c->cell_y);
}

void replay_state_read(serial_reader_t *in, bool apply) {
  const bool playing = in->flag("the replay's flag is neither on nor off");
  const int frame = in->i32();
  const uint32_t size = in->u32(), crc = in->u32();
  replay_cursor_t cursors[REPLAY_READERS];
  for (replay_cursor_t &c : cursors) {
    c.pos = in->u32();
    c.frame = in->i32();
    c.cell_x = in->i32();
    c.cell_y = in->i32();
  }
  if (playing) {
    in->check(loaded.size && size == loaded.size && crc == loaded_crc(),
              "it was saved while another replay played");
    for (const replay_cursor_t &c : cursors)
      in->check(c.pos >= loaded.records && c.pos <= records_end(),
                "a replay's reader stands outside its records");
  }
  if (!apply || !in->ok())
    return;
  replay_playing_flag = playing;
  replay_frame = frame;
  if (playing)
    for (int i = 0; i < REPLAY_READERS; i++)
      *replay_readers[i] = cursors[i];
}
