/*
 * Turns the sandbox grid into picture rows, flat cell arrays and packed bytes, and back, and
 * carries pictures to and from files. A read loads the file into memory and has the codec decode
 * it into the caller's cell array; the grid changes only when a caller then passes cells to
 * boxfile_cells_set or packed bytes to boxfile_grid_unpack. A write creates the file first and
 * lets the codec fill it. For decoding, a fit worked out once from the picture's size tells
 * boxfile_cells_from_row which cells each pixel row fills. Cell arrays keep their rows
 * SANDBOX_WIDTH apart, even for a narrower stamp.
 */
#include "boxfile.h"

/* paths and messages are cut to their buffers on purpose */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "color.h"

/* ---- colours ---- */

void boxfile_element_rgb(uint32_t index, uint8_t rgb_dst[3]) {
  const color_rgb_t c = color_565_widen(sandbox_element_rgb565(index));
  rgb_dst[0] = c.r;
  rgb_dst[1] = c.g;
  rgb_dst[2] = c.b;
}

uint32_t boxfile_pixel_element(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (a < 128)
    return ELEMENT_NOTHING;
  uint32_t best = 0;
  // Real distances are 0 or more, so -1 marks that no element has been measured yet and makes the
  // first one win.
  long best_distance = -1;
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    uint8_t c[3];
    boxfile_element_rgb(i, c);
    // The differences are taken as signed values: a channel of 10 against 200 gives -190, which
    // squares to 36100.
    const long dr = (long)r - c[0], dg = (long)g - c[1], db = (long)b - c[2];
    const long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) { /* strictly: ties keep the lower */
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

/* ---- the grid as pixels ---- */

void boxfile_row_render(int y, int scale, uint8_t *rgba_dst) {
  uint8_t palette[ELEMENTS_MAX][3];
  // Widened once per row, so each cell below costs only a lookup.
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
    boxfile_element_rgb(i, palette[i]);
  // Rows of one block share a cell row: at scale 3, picture rows 3, 4 and 5 all show cell row 1.
  const int cy = y / scale;
  uint8_t *p = rgba_dst;
  for (int x = 0; x < SANDBOX_WIDTH; x++) {
    const uint32_t index = particle_element_index(sandbox_particle_get(x, cy));
    assert(index < ELEMENTS_MAX);
    for (int k = 0; k < scale; k++, p += 4) {
      p[0] = palette[index][0];
      p[1] = palette[index][1];
      p[2] = palette[index][2];
      p[3] = 255;
    }
  }
}

void boxfile_stamp_row_render(const uint8_t *cells, int w, int y, int scale, uint8_t *rgba_dst) {
  uint8_t palette[ELEMENTS_MAX][3];
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++)
    boxfile_element_rgb(i, palette[i]);
  // The step between rows is SANDBOX_WIDTH and not w; w only limits how many cells of the row are
  // drawn.
  const uint8_t *row = cells + (y / scale) * SANDBOX_WIDTH;
  uint8_t *p = rgba_dst;
  for (int x = 0; x < w; x++) {
    const uint32_t index = row[x];
    assert(index < ELEMENTS_MAX);
    for (int k = 0; k < scale; k++, p += 4) {
      p[0] = palette[index][0];
      p[1] = palette[index][1];
      p[2] = palette[index][2];
      p[3] = 255;
    }
  }
}

void boxfile_fit(int width, int height, boxfile_fit_t *fit_dst) {
  boxfile_fit_t fit = {};
  fit.width = width;
  fit.height = height;
  // Integer division only proposes a block size; the test below proves it for both sides. 960 x
  // 720 gives 3 and passes, 960 x 700 also gives 3 but fails on the height and is scaled. Below
  // 320 wide k is 0.
  const int k = width / SANDBOX_WIDTH;
  if (k >= 1 && width == k * SANDBOX_WIDTH && height == k * SANDBOX_HEIGHT) {
    fit.block = k;
    fit.fit_w = SANDBOX_WIDTH;
    fit.fit_h = SANDBOX_HEIGHT;
    *fit_dst = fit;
    return;
  }
  fit.fit_w = SANDBOX_WIDTH;
  fit.fit_h = SANDBOX_HEIGHT;
  // Compares the two aspect ratios by cross-multiplying, so nothing is rounded. For 1000 x 500,
  // 240000 >= 160000 means the picture is the wider one: it keeps all 320 columns and gets 500 *
  // 320 / 1000 = 160 rows, which the centring below starts at row 40.
  if ((long)width * SANDBOX_HEIGHT >= (long)height * SANDBOX_WIDTH)
    fit.fit_h = (int)((long)height * SANDBOX_WIDTH / width);
  else
    fit.fit_w = (int)((long)width * SANDBOX_HEIGHT / height);
  // A very thin picture can round down to no cells at all, as 8192 x 1 does with 320 / 8192 = 0
  // rows; it keeps one.
  if (fit.fit_w < 1)
    fit.fit_w = 1;
  if (fit.fit_h < 1)
    fit.fit_h = 1;
  fit.left = (SANDBOX_WIDTH - fit.fit_w) / 2;
  fit.top = (SANDBOX_HEIGHT - fit.fit_h) / 2;
  *fit_dst = fit;
}

void boxfile_stamp_fit(int width, int height, int cells_w, int cells_h, boxfile_fit_t *fit_dst) {
  boxfile_fit_t fit = {};
  fit.width = width;
  fit.height = height;
  // The order matters: cells_w is 0 for a picture that names no stamp size, and testing it first
  // keeps the remainder from dividing by zero.
  if (cells_w >= 1 && cells_h >= 1 && cells_w <= SANDBOX_WIDTH && cells_h <= SANDBOX_HEIGHT &&
      width % cells_w == 0) {
    const int k = width / cells_w;
    // Both sides must agree on one scale: a 20 x 10 stamp in a 60 x 30 picture gives k = 3, while
    // 60 x 40 falls through to the rules below.
    if (k >= 1 && k <= BOXFILE_SCALE_MAX && height == k * cells_h) {
      fit.block = k;
      fit.fit_w = cells_w;
      fit.fit_h = cells_h;
      *fit_dst = fit;
      return;
    }
  }
  // left and top stay 0 from the initialiser, so the stamp sits in the corner.
  if (width <= SANDBOX_WIDTH && height <= SANDBOX_HEIGHT) {
    fit.block = 1;
    fit.fit_w = width;
    fit.fit_h = height;
    *fit_dst = fit;
    return;
  }
  /* larger than the box: as a box is scaled, but from the corner */
  boxfile_fit(width, height, &fit);
  // boxfile_fit may have found whole blocks, 2 for a 640 x 480 picture. Clearing the block makes
  // such a picture read by cell centres too: cell 0 then takes pixel 640 / 640 = 1 of its row, not
  // pixel 0.
  fit.block = 0;
  fit.left = fit.top = 0;
  *fit_dst = fit;
}

void boxfile_cells_from_row(const boxfile_fit_t *fit, int y, const uint8_t *rgba_row,
                            uint8_t *cells_dst) {
  if (fit->block) {
    /* a block per cell: its top-left pixel */
    const int k = fit->block;
    // Only the first pixel row of a block counts: with blocks of 3, rows 0, 3 and 6 fill cell rows
    // 0, 1 and 2, and the rows between write nothing.
    if (y % k != 0 || y / k >= fit->fit_h)
      return;
    uint8_t *cells = cells_dst + (fit->top + y / k) * SANDBOX_WIDTH + fit->left;
    for (int x = 0; x < fit->fit_w; x++) {
      const uint8_t *p = rgba_row + (size_t)x * k * 4;
      cells[x] = (uint8_t)boxfile_pixel_element(p[0], p[1], p[2], p[3]);
    }
    return;
  }
  /* scaled to fit, aspect kept: each of the fit_w x fit_h cells from
     (left, top) reads the pixel nearest its centre, so a row of the picture
     gives every cell row whose centre falls on it */
  for (int cy = 0; cy < fit->fit_h; cy++) {
    // Finds the cell rows whose centre lands on row y. Shrinking 500 rows to 160, cell rows 0, 1
    // and 2 read picture rows 1, 4 and 7, and the others are skipped. Enlarging 120 rows to 240,
    // picture row 0 serves cell rows 0 and 1, so the loop must not stop at the first match.
    if (((long)cy * 2 + 1) * fit->height / (2L * fit->fit_h) != y)
      continue;
    uint8_t *cells = cells_dst + (fit->top + cy) * SANDBOX_WIDTH + fit->left;
    for (int cx = 0; cx < fit->fit_w; cx++) {
      // 2 * cx + 1 stays below 2 * fit_w, so sx stays below the width and inside the row.
      const long sx = ((long)cx * 2 + 1) * fit->width / (2L * fit->fit_w);
      const uint8_t *p = rgba_row + (size_t)sx * 4;
      cells[cx] = (uint8_t)boxfile_pixel_element(p[0], p[1], p[2], p[3]);
    }
  }
}

void boxfile_cells_from_rgba(const uint8_t *rgba, int width, int height, uint8_t *cells_dst) {
  boxfile_fit_t fit;
  boxfile_fit(width, height, &fit);
  // Cleared first because the row reader writes only inside the fit; otherwise the margins would
  // keep old contents.
  memset(cells_dst, ELEMENT_NOTHING, BOXFILE_CELLS);
  for (int y = 0; y < height; y++)
    boxfile_cells_from_row(&fit, y, rgba + (size_t)y * width * 4, cells_dst);
}

/* The one packing loop: cell i (rows of SANDBOX_WIDTH from the top) is
   cell(i), two to a byte. */
template <typename Cell> static void boxfile_pack(uint8_t *packed_dst, Cell cell) {
  // Cells 2i and 2i + 1 share byte i: elements 3 and 5 pack to 0x53.
  for (int i = 0; i < BOXFILE_PACKED; i++)
    packed_dst[i] = boxfile_pair_pack(cell(2 * i), cell(2 * i + 1));
}

/* And back: put(i, element index) for every cell i. */
template <typename Put> static void boxfile_unpack(const uint8_t *packed, Put put) {
  for (int i = 0; i < BOXFILE_PACKED; i++) {
    put(2 * i, boxfile_pair_first(packed[i]));
    put(2 * i + 1, boxfile_pair_second(packed[i]));
  }
}

void boxfile_cells_pack(const uint8_t *cells, uint8_t *packed_dst) {
  boxfile_pack(packed_dst, [cells](int i) { return cells[i]; });
}

void boxfile_grid_pack(uint8_t *packed_dst) {
  boxfile_pack(packed_dst, [](int i) {
    // Turns the running cell number back into a position: cell 325 is x 5, y 1.
    return particle_element_index(sandbox_particle_get(i % SANDBOX_WIDTH, i / SANDBOX_WIDTH));
  });
}

// The halves are not checked here, so bytes of unknown origin must pass boxfile_packed_named
// first.
void boxfile_grid_unpack(const uint8_t *packed) {
  boxfile_unpack(packed, [](int i, uint32_t index) {
    sandbox_particle_set(i % SANDBOX_WIDTH, i / SANDBOX_WIDTH, (particle_t)index);
  });
}

/* Whether a packed byte's two halves both name elements, by its value: a
   state's undo steps are checked a byte at a time, 2.5 MB of them. */
static constexpr struct boxfile_pairs_named_t {
  uint8_t named[256];
  // Runs at compile time, so the table is ready before any code uses it.
  constexpr boxfile_pairs_named_t() : named() {
    for (int b = 0; b < 256; b++)
      named[b] = boxfile_pair_first((uint8_t)b) < ELEMENTS_MAX &&
                 boxfile_pair_second((uint8_t)b) < ELEMENTS_MAX;
  }
} boxfile_pairs_named;

bool boxfile_packed_named(const uint8_t *packed, size_t count) {
  // Table entries are 0 or 1, so a single 0 clears the result for good. The loop runs to the end
  // without branching on the data, and a count of 0 gives true.
  uint8_t named = 1;
  for (size_t i = 0; i < count; i++)
    named &= boxfile_pairs_named.named[packed[i]];
  return named;
}

bool boxfile_cells_unpack(const uint8_t *packed, uint8_t *cells_dst) {
  // All bytes are checked before the first cell is written, so a refusal leaves cells_dst
  // untouched.
  if (!boxfile_packed_named(packed, BOXFILE_PACKED))
    return false;
  boxfile_unpack(packed, [cells_dst](int i, uint32_t index) { cells_dst[i] = (uint8_t)index; });
  return true;
}

void boxfile_cells_get(uint8_t *cells_dst) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      cells_dst[y * SANDBOX_WIDTH + x] =
          (uint8_t)particle_element_index(sandbox_particle_get(x, y));
}

void boxfile_cells_set(const uint8_t *cells) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_set(x, y, (particle_t)cells[y * SANDBOX_WIDTH + x]);
}

/* ---- files ---- */

/* "PATH: " then the reason, cut to the message's size. */
static void boxfile_message_path(char *message, size_t message_size, const char *path,
                                 const char *reason) {
  snprintf(message, message_size, "%s: %s", path, reason);
}

/* The whole file at `path` into `bytes`, at most BOXFILE_BYTES_MAX; false
   with "PATH: why". */
static bool boxfile_bytes_read(const char *path, std::vector<uint8_t> &bytes, char *message,
                               size_t message_size) {
  FILE *file = fopen(path, "rb");
  if (!file) {
    boxfile_message_path(message, message_size, path, strerror(errno));
    return false;
  }
  uint8_t chunk[65536];
  size_t got;
  bool too_big = false;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Tested before appending, so the vector never grows past the limit; a file of exactly
    // BOXFILE_BYTES_MAX bytes still passes.
    if (bytes.size() + got > (size_t)BOXFILE_BYTES_MAX) {
      too_big = true;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  const bool failed = ferror(file) != 0;
  // Saved before fclose, which may overwrite errno.
  const int error = errno;
  fclose(file);
  if (too_big) {
    boxfile_message_path(message, message_size, path, "the file is too large (more than 64 MiB)");
    return false;
  }
  if (failed) {
    boxfile_message_path(message, message_size, path, strerror(error));
    return false;
  }
  return true;
}

bool boxfile_read(const char *path, uint8_t *cells_dst, char *message, size_t message_size) {
  std::vector<uint8_t> bytes;
  if (!boxfile_bytes_read(path, bytes, message, message_size))
    return false;
  // The reason needs its own buffer: snprintf may not read from the buffer it is writing, and the
  // path goes in front.
  char reason[BOXFILE_MESSAGE_SIZE];
  if (!boxfile_png_decode(bytes.data(), bytes.size(), cells_dst, reason, sizeof reason)) {
    boxfile_message_path(message, message_size, path, reason);
    return false;
  }
  return true;
}

bool boxfile_stamp_read(const char *path, uint8_t *cells_dst, int *w_dst, int *h_dst, char *message,
                        size_t message_size) {
  std::vector<uint8_t> bytes;
  if (!boxfile_bytes_read(path, bytes, message, message_size))
    return false;
  char reason[BOXFILE_MESSAGE_SIZE];
  // w_dst and h_dst are set only when the decode succeeds.
  if (!boxfile_png_decode_stamp(bytes.data(), bytes.size(), cells_dst, w_dst, h_dst, reason,
                                sizeof reason)) {
    boxfile_message_path(message, message_size, path, reason);
    return false;
  }
  return true;
}

/* Creates `path` (replacing it only when `replace`), has `encode` write
   the picture into it, and removes a half-written file. */
template <typename Encode>
static bool boxfile_file_write(const char *path, bool replace, Encode encode, char *message,
                               size_t message_size) {
  // O_EXCL makes the existence check and the creation one step, so a file that appears in the
  // meantime is not overwritten; an existing one fails with EEXIST. O_TRUNC empties an existing
  // file at once.
  const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL), 0644);
  if (fd < 0) {
    boxfile_message_path(message, message_size, path, strerror(errno));
    return false;
  }
  FILE *file = fdopen(fd, "wb");
  if (!file) {
    // The message comes before close and unlink, which may change errno. The descriptor is still
    // ours to close, since fdopen takes it over only on success.
    boxfile_message_path(message, message_size, path, strerror(errno));
    close(fd);
    unlink(path);
    return false;
  }
  char reason[BOXFILE_MESSAGE_SIZE];
  bool ok = encode(file, reason, sizeof reason);
  // Buffered bytes may reach the disk only here, so a full disk can show up after encode has
  // reported success.
  if (ok && (fflush(file) != 0 || ferror(file))) {
    snprintf(reason, sizeof reason, "%s", strerror(errno));
    ok = false;
  }
  // fclose stands first in the condition so that it runs even after a failure. Its own error is
  // reported only when nothing failed earlier, which keeps the first reason.
  if (fclose(file) != 0 && ok) {
    snprintf(reason, sizeof reason, "%s", strerror(errno));
    ok = false;
  }
  if (!ok) {
    boxfile_message_path(message, message_size, path, reason);
    unlink(path);
  }
  return ok;
}

bool boxfile_write(const char *path, int scale, bool replace, char *message, size_t message_size) {
  return boxfile_file_write(
      path, replace,
      [scale](FILE *file, char *reason, size_t size) {
        return boxfile_png_write(file, scale, reason, size);
      },
      message, message_size);
}

bool boxfile_stamp_write(const char *path, const uint8_t *cells, int w, int h, int scale,
                         char *message, size_t message_size) {
  // Capturing by reference is enough, as encode runs before this call returns.
  return boxfile_file_write(
      path, false,
      [&](FILE *file, char *reason, size_t size) {
        return boxfile_png_write_stamp(file, cells, w, h, scale, reason, size);
      },
      message, message_size);
}

#ifdef TUMBLEGRIT_NO_PNG
/* A build without libpng (the browser's, whose page uses its own codec). */
bool boxfile_png_decode(const uint8_t *, size_t, uint8_t *, char *message, size_t message_size) {
  snprintf(message, message_size, "this build reads no PNG files");
  return false;
}

bool boxfile_png_write(void *, int, char *message, size_t message_size) {
  // When boxfile_write calls this, the file is already open; returning false makes
  // boxfile_file_write close and remove it.
  snprintf(message, message_size, "this build writes no PNG files");
  return false;
}

bool boxfile_png_decode_stamp(const uint8_t *, size_t, uint8_t *, int *, int *, char *message,
                              size_t message_size) {
  // Fails before touching the cells or the size, so the caller's values stay as they were.
  snprintf(message, message_size, "this build reads no PNG files");
  return false;
}

bool boxfile_png_write_stamp(void *, const uint8_t *, int, int, int, char *message,
                             size_t message_size) {
  snprintf(message, message_size, "this build writes no PNG files");
  return false;
}
#endif
