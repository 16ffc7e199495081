/*
** boxfile — the box as a picture and a picture as the box: the cells as RGBA
** pixels at a whole scale, pixels of any size read back as cells, and the
** PNG file that carries them.
**
** Colours: each element shows its table colour as the renderer's 5-6-5 value,
** widened exactly to 8 bits a channel by bit replication (r8 = r5 << 3 |
** r5 >> 2, g8 = g6 << 2 | g6 >> 4), so a saved picture shows what the window
** shows. Reading takes a pixel whose alpha is below 128 as nothing and any
** other as the element whose colour is nearest (squared RGB distance, ties to
** the lower index), so every element colour opens as its own element.
** Sizes: a picture of k*320 x k*240 reads one pixel per block, its top-left
** one (a saved box has uniform blocks, so any one pixel is exact, and one
** read a cell is cheapest); any other size is scaled to fit with its aspect
** kept (nearest pixel, centred) and the cells around it hold nothing.
**
** Stamps are pictures by the same rules: the cells of a w x h stamp at a
** whole scale, with a private chunk (BOXFILE_STAMP_CHUNK) that names w and
** h, so the scale is read back exactly; any other picture opens one pixel a
** cell when it fits the box, and else scaled to fit it as a box is.
**
** Invariants: loading writes every field cell through the marking setter, so
** every sector turns dirty and the sector summaries hold; the per-frame
** marks are never saved and a loaded cell has both clear. A failed open
** leaves the box as it was: a file is decoded in full before the grid is
** written. The codec (libpng, boxfile_png.cpp) may allocate while it opens
** or saves; that happens between frames' simulation, never inside one, and
** the renderer and the update pass allocate nothing. The build without
** libpng (the browser's) has every file call fail with a message.
*/
#ifndef TUMBLEGRIT_BOXFILE_H
#define TUMBLEGRIT_BOXFILE_H

#include <cstddef>
#include <cstdint>

#include "display.h"
#include "sandbox.h"

/* A saved picture's largest scale: the window's. */
constexpr int BOXFILE_SCALE_MAX = DISPLAY_SCALE_MAX;
constexpr int BOXFILE_SIDE_MAX = 8192;
constexpr long BOXFILE_PIXELS_MAX = 16L * 1024 * 1024;
constexpr long BOXFILE_BYTES_MAX = 64L * 1024 * 1024; /* a file read whole */
constexpr int BOXFILE_MESSAGE_SIZE = 256;
constexpr int BOXFILE_CELLS = SANDBOX_WIDTH * SANDBOX_HEIGHT;

/* The text chunks a saved box carries. */
constexpr const char BOXFILE_FORMAT_KEY[] = "Tumblegrit-Box";
constexpr const char BOXFILE_FORMAT_VERSION[] = "1";

/* An element's colour as 8-bit R, G, B (the 5-6-5 value widened). Asserts
   "index < ELEMENTS_MAX". */
void boxfile_element_rgb(uint32_t index, uint8_t rgb_dst[3]);

/* The element a pixel opens as (see the header's rules). */
uint32_t boxfile_pixel_element(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

/* Row `y` (0 .. 240*scale - 1) of the box's picture at `scale`
   (1..BOXFILE_SCALE_MAX, not checked) as RGBA into `rgba_dst` (320*scale*4 bytes), from the grid.
 */
void boxfile_row_render(int y, int scale, uint8_t *rgba_dst);

/* How a picture of width x height (both 1 or more) lies over the cells: in
   blocks of block x block pixels a cell (a whole multiple of the box), or
   else scaled to fit_w x fit_h cells from (left, top). */
struct boxfile_fit_t {
  int width, height;
  int block; /* 0: scaled */
  int fit_w, fit_h, left, top;
};
void boxfile_fit(int width, int height, boxfile_fit_t *fit_dst);
/* The cells that row `y` of such a picture gives (RGBA, width*4 bytes),
   written into `cells_dst` (BOXFILE_CELLS); a row no cell reads writes
   nothing. Rows may come one at a time, top first, so a picture is read
   without ever being whole in memory; the cells outside the fit are left
   as they are. */
void boxfile_cells_from_row(const boxfile_fit_t *fit, int y, const uint8_t *rgba_row,
                            uint8_t *cells_dst);
/* Reads a picture of width x height RGBA pixels (rows of width*4 bytes, top
   first; both sides 1 or more) into `cells_dst` (BOXFILE_CELLS element
   indices, rows of 320 from the top), the cells outside it nothing. */
void boxfile_cells_from_rgba(const uint8_t *rgba, int width, int height, uint8_t *cells_dst);

/* ---- stamps: w x h cells kept in rows of SANDBOX_WIDTH ---- */

/* The private chunk a saved stamp carries: its width and height in cells,
   two big-endian 16-bit numbers. */
constexpr const char BOXFILE_STAMP_CHUNK[] = "tgSt";
/* How a picture of width x height opens as a stamp: in blocks when it says
   it is a stamp of cells_w x cells_h (0 when it does not) at a whole scale
   up to BOXFILE_SCALE_MAX, else one pixel a cell when it fits the box, else
   scaled to fit the box (aspect kept, from the corner). */
void boxfile_stamp_fit(int width, int height, int cells_w, int cells_h, boxfile_fit_t *fit_dst);
/* Row `y` of a stamp's picture at `scale` (rows of `w` cells at `cells`,
   SANDBOX_WIDTH apart) as RGBA into `rgba_dst` (w*scale*4 bytes). */
void boxfile_stamp_row_render(const uint8_t *cells, int w, int y, int scale, uint8_t *rgba_dst);

/* A box packed at 4 bits a cell, two cells a byte, the first in the low
   half: what the undo steps, a replay's boxes and the page's kept box hold. */
constexpr int BOXFILE_PACKED = BOXFILE_CELLS / 2;
static_assert(ELEMENTS_MAX <= 16, "a cell packs into 4 bits");
constexpr uint8_t boxfile_pair_pack(uint32_t first, uint32_t second) {
  return (uint8_t)((first & 15) | (second & 15) << 4);
}
constexpr uint32_t boxfile_pair_first(uint8_t pair) {
  return pair & 15u;
}
constexpr uint32_t boxfile_pair_second(uint8_t pair) {
  return pair >> 4;
}
/* `cells` (BOXFILE_CELLS indices) packed into `packed_dst` (BOXFILE_PACKED). */
void boxfile_cells_pack(const uint8_t *cells, uint8_t *packed_dst);
/* The other way; false, with `cells_dst` partly written, when a half names
   no element. */
bool boxfile_cells_unpack(const uint8_t *packed, uint8_t *cells_dst);
/* The grid's field packed into `packed_dst` (BOXFILE_PACKED), marks dropped:
   boxfile_cells_get and boxfile_cells_pack without the cells between. */
void boxfile_grid_pack(uint8_t *packed_dst);
/* Writes every field cell from `packed` (halves naming elements, trusted)
   through the marking setter, as boxfile_cells_set does. */
void boxfile_grid_unpack(const uint8_t *packed);
/* Whether every half of `count` packed bytes names an element. */
bool boxfile_packed_named(const uint8_t *packed, size_t count);

/* The grid's field as element indices (marks dropped). */
void boxfile_cells_get(uint8_t *cells_dst);
/* Writes every field cell from `cells` (indices below ELEMENTS_MAX, trusted)
   through the marking setter: every sector dirty, marks clear. */
void boxfile_cells_set(const uint8_t *cells);

/* Every reader and writer here fails the same way: false, with one line
   saying why in `message` (`message_size` bytes, cut to fit). */

/* Decodes PNG bytes into `cells_dst` without touching the grid; false when
   the bytes are not a PNG picture this game can read. */
bool boxfile_png_decode(const uint8_t *bytes, size_t size, uint8_t *cells_dst, char *message,
                        size_t message_size);

/* Encodes the grid at `scale` as PNG into the open file `file`. The scale
   is the game's own, 1..BOXFILE_SCALE_MAX: asserted, since another is a
   fault of the caller's and no file's. */
bool boxfile_png_write(void *file, int scale, char *message, size_t message_size);

/* Decodes PNG bytes as a stamp into `cells_dst` (BOXFILE_CELLS, rows of
   SANDBOX_WIDTH; the cells outside the stamp nothing) and its size in
   cells; the same failures as boxfile_png_decode. */
bool boxfile_png_decode_stamp(const uint8_t *bytes, size_t size, uint8_t *cells_dst, int *w_dst,
                              int *h_dst, char *message, size_t message_size);
/* Encodes a stamp of w x h cells (rows of SANDBOX_WIDTH at `cells`, w at
   most SANDBOX_WIDTH) at `scale` as PNG into the open file `file`, with its
   chunk; the scale and the width asserted as boxfile_png_write's. */
bool boxfile_png_write_stamp(void *file, const uint8_t *cells, int w, int h, int scale,
                             char *message, size_t message_size);

/* Opens the PNG file at `path` into `cells_dst`; the grid is untouched. The
   line is "PATH: what is wrong". */
bool boxfile_read(const char *path, uint8_t *cells_dst, char *message, size_t message_size);

/* Saves the grid at `scale` to `path`, which must not exist yet unless
   `replace` (the file is created anew, mode 0644 less the umask); a
   half-written file is removed. The line is "PATH: what is wrong". */
bool boxfile_write(const char *path, int scale, bool replace, char *message, size_t message_size);

/* boxfile_read and boxfile_write for a stamp (never replacing a file). */
bool boxfile_stamp_read(const char *path, uint8_t *cells_dst, int *w_dst, int *h_dst, char *message,
                        size_t message_size);
bool boxfile_stamp_write(const char *path, const uint8_t *cells, int w, int h, int scale,
                         char *message, size_t message_size);

#endif
