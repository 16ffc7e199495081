/*
** boxfile_png — the box file's codec on the desktop and the handheld:
** Debian's libpng. The browser's build leaves this file out (it has no
** libpng; its page uses the browser's own image codec).
**
** libpng reports errors by longjmp to the setjmp of the function that called
** it, so each setjmp sits in a function that holds no object with a
** destructor; whatever it allocates is owned by its caller and freed there
** on either path.
*/
#include <png.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boxfile.h"
#include "version.h"

namespace {

/* The chunks libpng knows that carry nothing a box is made of: passed over
   unread (png_set_keep_unknown_chunks), so a claimed length allocates
   nothing. What the pixels need (IHDR, PLTE, tRNS, IDAT, IEND) is read. */
png_byte BOXFILE_PNG_UNREAD[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                "sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
/* A ceiling on what libpng may still allocate for one chunk it reads, and
   on how many ancillary chunks it keeps. */
constexpr png_alloc_size_t BOXFILE_CHUNK_MAX = 1024 * 1024;
constexpr png_uint_32 BOXFILE_CHUNKS_KEPT_MAX = 32;

/* Where a failure's one line goes: libpng's error pointer. */
struct png_message_t {
  char *text;
  size_t size;
};

/* What a decode reads from and what it owns while it runs. */
struct png_reader_t {
  const uint8_t *bytes;
  size_t size;
  size_t position;
  png_message_t message;
  uint8_t *image; /* malloc'd; freed by boxfile_png_decode */
  png_bytep *rows;
  bool stamp;           /* read as a stamp */
  int stamp_w, stamp_h; /* what its chunk says, 0 without one */
};

/* A stamp's chunk: its size in cells. Any other unknown chunk is passed
   over as before. */
int png_on_chunk(png_structp png, png_unknown_chunkp chunk) {
  png_reader_t *reader = (png_reader_t *)png_get_user_chunk_ptr(png);
  if (memcmp(chunk->name, BOXFILE_STAMP_CHUNK, 4) != 0)
    return 1; /* handled: nothing kept */
  if (chunk->size == 4) {
    reader->stamp_w = chunk->data[0] << 8 | chunk->data[1];
    reader->stamp_h = chunk->data[2] << 8 | chunk->data[3];
  }
  return 1;
}

/* libpng's error: the message kept, back to the setjmp. */
void png_on_error(png_structp png, png_const_charp text) {
  const png_message_t *message = (const png_message_t *)png_get_error_ptr(png);
  snprintf(message->text, message->size, "%s", text);
  png_longjmp(png, 1);
}

/* Warnings (an unknown chunk's CRC, a bad gamma) do not stop a picture. */
void png_on_warning(png_structp, png_const_charp) {}

void png_on_read(png_structp png, png_bytep out, size_t count) {
  png_reader_t *reader = (png_reader_t *)png_get_io_ptr(png);
  if (count > reader->size - reader->position)
    png_error(png, "the file ends early (truncated)");
  memcpy(out, reader->bytes + reader->position, count);
  reader->position += count;
}

/* Every libpng call of a decode; false after a libpng error. No object here
   has a destructor, so the longjmp skips none. */
bool png_decode_run(png_structp png, png_infop info, png_reader_t *reader, uint8_t *cells_dst) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_read_fn(png, reader, png_on_read);
  /* the sides are checked below, with a message of ours */
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  /* What a file can make libpng allocate is bounded by what a box needs:
     the chunks that carry no pixels (text, profiles, suggested palettes
     ...) are passed over unread, a chunk's length then costs nothing
     however large it claims to be; and what libpng still keeps of a chunk
     has a ceiling, as has their number. */
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, BOXFILE_PNG_UNREAD,
                              (int)(sizeof BOXFILE_PNG_UNREAD / 5));
  png_set_chunk_malloc_max(png, BOXFILE_CHUNK_MAX);
  png_set_chunk_cache_max(png, BOXFILE_CHUNKS_KEPT_MAX);
  if (reader->stamp) {
    /* the stamp's own chunk, read with a callback that keeps nothing */
    static png_byte stamp_chunk[5];
    memcpy(stamp_chunk, BOXFILE_STAMP_CHUNK, sizeof stamp_chunk);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, stamp_chunk, 1);
    png_set_read_user_chunk_fn(png, reader, png_on_chunk);
  }
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width > (png_uint_32)BOXFILE_SIDE_MAX || height > (png_uint_32)BOXFILE_SIDE_MAX) {
    snprintf(reader->message.text, reader->message.size,
             "the picture is %lu x %lu: more than %d a side", (unsigned long)width,
             (unsigned long)height, BOXFILE_SIDE_MAX);
    return false;
  }
  if ((unsigned long long)width * height > (unsigned long long)BOXFILE_PIXELS_MAX) {
    snprintf(reader->message.text, reader->message.size,
             "the picture is %lu x %lu: more than %ld pixels", (unsigned long)width,
             (unsigned long)height, BOXFILE_PIXELS_MAX);
    return false;
  }
  /* every colour type and depth as 8-bit RGBA */
  const int colour_type = png_get_color_type(png, info);
  png_set_expand(png); /* palette to RGB, grey below 8 bits to 8, tRNS to alpha */
  png_set_strip_16(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER); /* only where there is none */
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != (size_t)width * 4)
    png_error(png, "the picture's pixels cannot be read as 8-bit RGBA");
  boxfile_fit_t fit;
  if (reader->stamp)
    boxfile_stamp_fit((int)width, (int)height, reader->stamp_w, reader->stamp_h, &fit);
  else
    boxfile_fit((int)width, (int)height, &fit);
  reader->stamp_w = fit.fit_w;
  reader->stamp_h = fit.fit_h;
  memset(cells_dst, ELEMENT_NOTHING, BOXFILE_CELLS);
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    /* row by row: one row in memory, whatever the picture's size */
    reader->image = (uint8_t *)malloc((size_t)width * 4);
    if (!reader->image)
      png_error(png, "not enough memory for the picture");
    for (png_uint_32 y = 0; y < height; y++) {
      png_read_row(png, reader->image, nullptr);
      boxfile_cells_from_row(&fit, (int)y, reader->image, cells_dst);
    }
  } else {
    /* an interlaced picture arrives in passes over all of it: whole */
    reader->image = (uint8_t *)malloc((size_t)width * height * 4);
    reader->rows = (png_bytep *)malloc(sizeof(png_bytep) * height);
    if (!reader->image || !reader->rows)
      png_error(png, "not enough memory for the picture");
    for (png_uint_32 y = 0; y < height; y++)
      reader->rows[y] = reader->image + (size_t)y * width * 4;
    png_read_image(png, reader->rows);
    for (png_uint_32 y = 0; y < height; y++)
      boxfile_cells_from_row(&fit, (int)y, reader->rows[y], cells_dst);
  }
  png_read_end(png, nullptr); /* the chunks after the pixels, checksums too */
  return true;
}

/* What an encode writes: the box from the grid, or a stamp's cells. */
struct png_picture_t {
  int scale;
  const uint8_t *stamp; /* null: the box */
  int w, h;             /* in cells */
};

/* Every libpng call of an encode; false after a libpng error. */
bool png_encode_run(png_structp png, png_infop info, FILE *file, const png_picture_t *picture) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  /* one row at a time from static storage: nothing the size of the picture */
  static uint8_t row[SANDBOX_WIDTH * BOXFILE_SCALE_MAX * 4];
  const int scale = picture->scale;
  png_init_io(png, file);
  png_set_IHDR(png, info, (png_uint_32)(picture->w * scale), (png_uint_32)(picture->h * scale), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  static char software_key[] = "Software";
  static char software[sizeof game_software];
  memcpy(software, game_software, sizeof software);
  static char format_key[sizeof BOXFILE_FORMAT_KEY];
  static char format_version[sizeof BOXFILE_FORMAT_VERSION];
  memcpy(format_key, BOXFILE_FORMAT_KEY, sizeof format_key);
  memcpy(format_version, BOXFILE_FORMAT_VERSION, sizeof format_version);
  png_text text[2];
  memset(text, 0, sizeof text);
  text[0].compression = PNG_TEXT_COMPRESSION_NONE;
  text[0].key = software_key;
  text[0].text = software;
  text[1].compression = PNG_TEXT_COMPRESSION_NONE;
  text[1].key = format_key;
  text[1].text = format_version;
  png_set_text(png, info, text, picture->stamp ? 1 : 2);
  png_write_info(png, info);
  if (picture->stamp) {
    /* the size in cells, so that the scale reads back exactly */
    const png_byte size[4] = {(png_byte)(picture->w >> 8), (png_byte)picture->w,
                              (png_byte)(picture->h >> 8), (png_byte)picture->h};
    png_write_chunk(png, (png_const_bytep)BOXFILE_STAMP_CHUNK, size, sizeof size);
  }
  for (int y = 0; y < picture->h * scale; y++) {
    if (picture->stamp)
      boxfile_stamp_row_render(picture->stamp, picture->w, y, scale, row);
    else
      boxfile_row_render(y, scale, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

/* A decode of either kind. */
bool png_decode(png_reader_t *reader, uint8_t *cells_dst) {
  const size_t size = reader->size;
  if (size < 8 || png_sig_cmp(reader->bytes, 0, 8) != 0) {
    snprintf(reader->message.text, reader->message.size, "not a PNG picture");
    return false;
  }
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader->message, png_on_error, png_on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    snprintf(reader->message.text, reader->message.size, "not enough memory to read a picture");
    return false;
  }
  const bool ok = png_decode_run(png, info, reader, cells_dst);
  png_destroy_read_struct(&png, &info, nullptr);
  free(reader->rows);
  free(reader->image);
  return ok;
}

bool png_encode(FILE *file, const png_picture_t *picture, char *message, size_t message_size) {
  /* png_encode_run's row holds a box's row at the largest scale */
  assert(picture->scale >= 1 && picture->scale <= BOXFILE_SCALE_MAX && picture->w <= SANDBOX_WIDTH);
  png_message_t error = {message, message_size};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_on_error, png_on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    snprintf(message, message_size, "not enough memory to write a picture");
    return false;
  }
  const bool ok = png_encode_run(png, info, file, picture);
  png_destroy_write_struct(&png, &info);
  return ok;
}

} // namespace

bool boxfile_png_decode(const uint8_t *bytes, size_t size, uint8_t *cells_dst, char *message,
                        size_t message_size) {
  png_reader_t reader = {bytes, size, 0, {message, message_size}, nullptr, nullptr, false, 0, 0};
  return png_decode(&reader, cells_dst);
}

bool boxfile_png_decode_stamp(const uint8_t *bytes, size_t size, uint8_t *cells_dst, int *w_dst,
                              int *h_dst, char *message, size_t message_size) {
  png_reader_t reader = {bytes, size, 0, {message, message_size}, nullptr, nullptr, true, 0, 0};
  if (!png_decode(&reader, cells_dst))
    return false;
  *w_dst = reader.stamp_w;
  *h_dst = reader.stamp_h;
  return true;
}

bool boxfile_png_write(void *file, int scale, char *message, size_t message_size) {
  const png_picture_t picture = {scale, nullptr, SANDBOX_WIDTH, SANDBOX_HEIGHT};
  return png_encode((FILE *)file, &picture, message, message_size);
}

bool boxfile_png_write_stamp(void *file, const uint8_t *cells, int w, int h, int scale,
                             char *message, size_t message_size) {
  const png_picture_t picture = {scale, cells, w, h};
  return png_encode((FILE *)file, &picture, message, message_size);
}
