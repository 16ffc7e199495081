/* The box file: pixels to cells and back (boxfile) and the PNG codec
   (boxfile_png), as other programs read and write it. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "boxfile.h"
#include "boxfile_support.h"
#include "support.h"

using namespace boxfile_test;

namespace {

/* Recomputes the CRC of the chunk whose type starts at `type_at`. */
void chunk_crc_fix(std::vector<uint8_t> *bytes, size_t type_at) {
  const size_t length = (size_t)(*bytes)[type_at - 4] << 24 | (size_t)(*bytes)[type_at - 3] << 16 |
                        (size_t)(*bytes)[type_at - 2] << 8 | (*bytes)[type_at - 1];
  const uLong crc = crc32(0, bytes->data() + type_at, (uInt)(length + 4));
  for (int i = 0; i < 4; i++)
    (*bytes)[type_at + 4 + length + i] = (uint8_t)(crc >> (24 - 8 * i));
}

void put_be32(std::vector<uint8_t> *bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; i++)
    (*bytes)[at + i] = (uint8_t)(value >> (24 - 8 * i));
}

class BoxFile : public SandboxFixture {
protected:
  TempDir dir;
  std::string path(const char *name) const { return dir.path + "/" + name; }
  /* Saves at `scale`, empties the box, opens the file again. */
  ::testing::AssertionResult round_trip(const std::string &file, int scale) {
    char message[BOXFILE_MESSAGE_SIZE];
    if (!boxfile_write(file.c_str(), scale, false, message, sizeof message))
      return ::testing::AssertionFailure() << "save: " << message;
    sandbox_clear();
    sandbox_sectors_update();
    static uint8_t cells[BOXFILE_CELLS];
    if (!boxfile_read(file.c_str(), cells, message, sizeof message))
      return ::testing::AssertionFailure() << "open: " << message;
    boxfile_cells_set(cells);
    return ::testing::AssertionSuccess();
  }
};

TEST_F(BoxFile, ColoursAreTheRendererColoursWidenedByBitReplication) {
  uint8_t rgb[3];
  boxfile_element_rgb(ELEMENT_SAND, rgb); /* 255,230,127 -> 31,57,15 */
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], (57 << 2 | 57 >> 4));
  EXPECT_EQ(rgb[2], (15 << 3 | 15 >> 2));
  for (uint32_t i = 0; i < ELEMENTS_MAX; i++) {
    boxfile_element_rgb(i, rgb);
    EXPECT_EQ(boxfile_pixel_element(rgb[0], rgb[1], rgb[2], 255), i) << "element " << i;
    EXPECT_EQ(boxfile_pixel_element(rgb[0], rgb[1], rgb[2], 127), (uint32_t)ELEMENT_NOTHING);
    /* within 5-6-5's rounding of the element's colour: still that element */
    EXPECT_EQ(boxfile_pixel_element(rgb[0] ^ 1, rgb[1], rgb[2] ^ 1, 128), i) << "element " << i;
  }
}

/* Every bench scene, run to its known answer, saved and opened again at
   scales 1 and 3: the grid's hash is the scene's own once more. */
class BoxFileScene : public BoxFile, public ::testing::WithParamInterface<int> {};

TEST_P(BoxFileScene, SavedAndOpenedAtScalesOneAndThreeKeepsTheHash) {
  const scene_t &scene = scenes[GetParam()];
  scene.setup();
  for (int i = 0; i < scene.frames; i++)
    scene_frame();
  ASSERT_EQ(scene_grid_hash(), scene.hash) << scene.name;
  for (int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    const std::string file = path(("scene-" + std::to_string(scale) + ".png").c_str());
    ASSERT_TRUE(round_trip(file, scale));
    EXPECT_TRUE(test_sectors_match_recount(false));
    sandbox_sectors_update();
    EXPECT_TRUE(test_sectors_match_recount());
    EXPECT_EQ(scene_grid_hash(), scene.hash) << scene.name;
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    RecordProperty(std::string(scene.name) + "_scale" + std::to_string(scale) + "_bytes",
                   std::to_string((long long)info.st_size));
    printf("box file: scene %s at scale %d: %lld bytes\n", scene.name, scale,
           (long long)info.st_size);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, BoxFileScene, ::testing::Range(0, scenes_count));

/* Another program reads what we write: ImageMagick sees the size, the
   widened colours, opaque pixels and the text chunks. */
TEST_F(BoxFile, ImageMagickReadsTheSizeColoursAndText) {
  box_paint_every_element();
  const std::string file = path("magick.png");
  char message[BOXFILE_MESSAGE_SIZE];
  ASSERT_TRUE(boxfile_write(file.c_str(), 2, false, message, sizeof message)) << message;
  EXPECT_EQ(run_output("identify -format '%w %h' '" + file + "'"), "640 480");
  const std::string verbose = run_output("identify -verbose '" + file + "'");
  EXPECT_NE(verbose.find("Software: Tumblegrit "), std::string::npos) << verbose;
  EXPECT_NE(verbose.find("Tumblegrit-Box: 1"), std::string::npos) << verbose;
  for (const auto &cell : {std::pair<int, int>{0, 0}, {10, 3}, {300, 200}, {319, 239}}) {
    const uint32_t index = particle_element_index(sandbox_particle_get(cell.first, cell.second));
    uint8_t rgb[3];
    boxfile_element_rgb(index, rgb);
    /* the cell's block of 2 x 2 pixels, as text */
    char command[256], want[64];
    snprintf(command, sizeof command, "convert '%s' -crop 2x2+%d+%d +repage txt:-", file.c_str(),
             cell.first * 2, cell.second * 2);
    snprintf(want, sizeof want, ": (%d,%d,%d,255)", rgb[0], rgb[1], rgb[2]);
    const std::string pixels = run_output(command);
    size_t found = 0;
    for (size_t at = pixels.find(want); at != std::string::npos; at = pixels.find(want, at + 1))
      found++;
    EXPECT_EQ(found, 4u) << want << "\n" << pixels;
  }
}

/* A picture from a paint program: another size (scaled to fit, centred),
   colours off the palette, transparency. */
TEST_F(BoxFile, APaintProgramPictureOpensAsTheNearestCells) {
  const std::string file = path("paint.png");
  /* 100 x 50: left half transparent, right half a red near fire's, and a
     stripe of pure blue (water's nearest) along the bottom row */
  ASSERT_EQ(system(("convert -size 50x50 xc:none -size 50x50 xc:'rgb(250,10,10)' +append "
                    "-fill 'rgb(0,0,255)' -draw 'rectangle 50,49 99,49' PNG32:'" +
                    file + "'")
                       .c_str()),
            0);
  static uint8_t cells[BOXFILE_CELLS];
  char message[BOXFILE_MESSAGE_SIZE];
  ASSERT_TRUE(boxfile_read(file.c_str(), cells, message, sizeof message)) << message;
  /* 100 x 50 fits as 320 x 160 from row 40 */
  auto at = [](int x, int y) { return (int)cells[y * SANDBOX_WIDTH + x]; };
  EXPECT_EQ(at(200, 39), ELEMENT_NOTHING);
  EXPECT_EQ(at(200, 40), ELEMENT_FIRE);
  EXPECT_EQ(at(319, 190), ELEMENT_FIRE);
  EXPECT_EQ(at(159, 100), ELEMENT_NOTHING); /* transparent */
  EXPECT_EQ(at(160, 100), ELEMENT_FIRE);
  EXPECT_EQ(at(200, 199), ELEMENT_WATER); /* the last row of the picture */
  EXPECT_EQ(at(200, 200), ELEMENT_NOTHING);

  /* a whole multiple (640 x 480) reads each block's top-left pixel */
  ASSERT_EQ(system(("convert -size 640x480 xc:'rgb(0,50,255)' -fill 'rgb(255,255,255)' -draw "
                    "'point 2,2' -draw 'point 3,3' PNG24:'" +
                    file + "'")
                       .c_str()),
            0);
  ASSERT_TRUE(boxfile_read(file.c_str(), cells, message, sizeof message)) << message;
  EXPECT_EQ(at(0, 0), ELEMENT_WATER);
  EXPECT_EQ(at(1, 1), ELEMENT_SALT);
  EXPECT_EQ(at(2, 2), ELEMENT_WATER);
}

/* Broken files: each refused with its line and the box as it was; files
   that the conversions make readable open exactly. */
TEST_F(BoxFile, BrokenFilesAreRefusedAndTheBoxStays) {
  box_paint_every_element();
  const std::string good = path("good.png");
  char message[BOXFILE_MESSAGE_SIZE];
  ASSERT_TRUE(boxfile_write(good.c_str(), 1, false, message, sizeof message)) << message;
  const std::vector<uint8_t> bytes = file_bytes(good);
  ASSERT_GT(bytes.size(), 100u);
  const uint64_t hash = scene_grid_hash();

  auto idat = [&]() {
    for (size_t i = 8; i + 4 < bytes.size(); i++)
      if (memcmp(&bytes[i], "IDAT", 4) == 0)
        return i;
    return (size_t)0;
  };
  std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + (long)bytes.size() / 2);
  std::vector<uint8_t> no_end(bytes.begin(), bytes.end() - 12);
  std::vector<uint8_t> bad_data = bytes;
  bad_data[idat() + 10] ^= 0x55;
  std::vector<uint8_t> bad_crc = bytes;
  {
    const size_t at = idat();
    const size_t length = (size_t)bytes[at - 4] << 24 | (size_t)bytes[at - 3] << 16 |
                          (size_t)bytes[at - 2] << 8 | bytes[at - 1];
    bad_crc[at + 4 + length] ^= 0x55;
  }
  std::vector<uint8_t> bad_header_crc = bytes;
  bad_header_crc[16] ^= 1; /* width, CRC left as it was */
  std::vector<uint8_t> wide = bytes;
  put_be32(&wide, 16, 9000);
  chunk_crc_fix(&wide, 12);
  std::vector<uint8_t> many = bytes;
  put_be32(&many, 16, 8192);
  put_be32(&many, 20, 4096);
  chunk_crc_fix(&many, 12);
  std::vector<uint8_t> bad_depth = bytes;
  bad_depth[24] = 5;
  chunk_crc_fix(&bad_depth, 12);

  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    const char *message; /* a part of the line */
  } cases[] = {
      {"empty", {}, "not a PNG picture"},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a PNG picture"},
      {"signature only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), "truncated"},
      {"half", truncated, "truncated"},
      {"no end chunk", no_end, "truncated"},
      {"pixel data CRC", bad_crc, "IDAT: CRC error"},
      {"pixel data spoilt", bad_data, "IDAT: "},
      {"header CRC", bad_header_crc, "IHDR: CRC error"},
      {"too wide", wide, "more than 8192 a side"},
      {"too many pixels", many, "more than 16777216 pixels"},
      {"bad bit depth", bad_depth, "IHDR"},
  };
  static uint8_t cells[BOXFILE_CELLS];
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("broken.png");
    file_put(file, c.bytes);
    memset(cells, 0xee, sizeof cells);
    EXPECT_FALSE(boxfile_read(file.c_str(), cells, message, sizeof message));
    EXPECT_NE(strstr(message, c.message), nullptr) << message;
    EXPECT_EQ(strncmp(message, file.c_str(), file.size()), 0) << message;
    EXPECT_EQ(strchr(message, '\n'), nullptr) << message;
    EXPECT_EQ(scene_grid_hash(), hash);
  }
  EXPECT_FALSE(boxfile_read(path("missing.png").c_str(), cells, message, sizeof message));
  EXPECT_NE(strstr(message, "No such file"), nullptr) << message;

  /* what libpng converts opens exactly: 16 bits, a palette, interlaced */
  const char *const conversions[] = {
      "-define png:bit-depth=16 PNG64:",
      "PNG8:",
      "-interlace PNG PNG32:",
  };
  for (const char *conversion : conversions) {
    SCOPED_TRACE(conversion);
    const std::string file = path("converted.png");
    ASSERT_EQ(system(("convert '" + good + "' " + conversion + "'" + file + "'").c_str()), 0);
    sandbox_clear();
    ASSERT_TRUE(boxfile_read(file.c_str(), cells, message, sizeof message)) << message;
    boxfile_cells_set(cells);
    EXPECT_EQ(scene_grid_hash(), hash);
  }
  /* grey with alpha opens, as whatever its greys are nearest */
  const std::string grey = path("grey.png");
  ASSERT_EQ(system(("convert '" + good +
                    "' -colorspace Gray -alpha on -define png:color-type=4 PNG:'" + grey + "'")
                       .c_str()),
            0);
  EXPECT_EQ(run_output("identify -format '%[channels]' '" + grey + "'").substr(0, 4), "gray");
  EXPECT_TRUE(boxfile_read(grey.c_str(), cells, message, sizeof message)) << message;
}

/* What decoding `bytes` adds to a process at its peak, in KiB: measured in a
   child forked for it (whose peak starts at what it has when forked), so
   nothing this process did before counts. -1 when it cannot be read. */
long decode_peak_added_kib(const std::vector<uint8_t> &bytes, bool *opened_dst,
                           std::string *message_dst) {
  int out[2];
  if (pipe(out) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    const long long before = play_status_kib("VmRSS");
    static uint8_t cells[BOXFILE_CELLS];
    char message[BOXFILE_MESSAGE_SIZE] = "";
    const bool opened =
        boxfile_png_decode(bytes.data(), bytes.size(), cells, message, sizeof message);
    const long long peak = play_status_kib("VmHWM");
    char line[BOXFILE_MESSAGE_SIZE + 64];
    const int n = snprintf(line, sizeof line, "%lld %d %s",
                           before < 0 || peak < 0 ? -1 : peak - before, opened ? 1 : 0, message);
    (void)!write(out[1], line, (size_t)n);
    _exit(0);
  }
  close(out[1]);
  char line[BOXFILE_MESSAGE_SIZE + 64] = "";
  size_t got = 0;
  ssize_t n;
  while (got < sizeof line - 1 && (n = read(out[0], line + got, sizeof line - 1 - got)) > 0)
    got += (size_t)n;
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  long added = -1;
  int opened = 0, used = 0;
  if (sscanf(line, "%ld %d %n", &added, &opened, &used) < 2)
    return -1;
  *opened_dst = opened != 0;
  *message_dst = line + used;
  return added;
}

/* A picture of any size costs about one row of it, and a chunk that claims
   more than the file holds (text, a profile, a palette, one of no known
   kind), or that would unpack to much (a compressed text), costs nothing:
   what a file can make the game take is bounded by what a box needs. */
TEST_F(BoxFile, WhatAFileAsksForIsBoundedByWhatABoxNeeds) {
  box_paint_every_element();
  const std::string good = path("good.png");
  char message[BOXFILE_MESSAGE_SIZE];
  ASSERT_TRUE(boxfile_write(good.c_str(), 1, false, message, sizeof message)) << message;
  const std::vector<uint8_t> bytes = file_bytes(good);
  /* a chunk put right after the header, its CRC right */
  auto with_chunk = [&](const char *type, uint32_t claimed, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> chunk(8 + data.size() + 4);
    put_be32(&chunk, 0, (uint32_t)data.size());
    memcpy(&chunk[4], type, 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    chunk_crc_fix(&chunk, 4);
    put_be32(&chunk, 0, claimed);
    std::vector<uint8_t> file(bytes.begin(), bytes.begin() + 33); /* signature, IHDR */
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), bytes.begin() + 33, bytes.end());
    return file;
  };
  /* 50 MB of text squeezed into a few KB */
  std::vector<uint8_t> bomb = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  {
    std::vector<uint8_t> text(50 * 1024 * 1024, 'a');
    uLongf size = compressBound((uLong)text.size());
    std::vector<uint8_t> packed(size);
    ASSERT_EQ(compress2(packed.data(), &size, text.data(), (uLong)text.size(), 9), Z_OK);
    bomb.insert(bomb.end(), packed.begin(), packed.begin() + (long)size);
  }
  const std::vector<uint8_t> some = {'a', 'b', 'c', 0, 'd', 'e', 'f', 'g'};
  const std::string wide = path("wide.png");
  ASSERT_EQ(system(("convert -size 8192x2048 xc:'rgb(0,50,255)' PNG24:'" + wide + "'").c_str()), 0);
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    bool opens;
  } cases[] = {
      {"text claiming 2 GB, found by the fuzzer",
       file_bytes(TUMBLEGRIT_BOXFILE_CORPUS "/claims_2gb_text.png"), false},
      {"tEXt", with_chunk("tEXt", 0x7ffffff0, some), false},
      {"zTXt", with_chunk("zTXt", 0x7ffffff0, some), false},
      {"iTXt", with_chunk("iTXt", 0x7ffffff0, some), false},
      {"iCCP", with_chunk("iCCP", 0x7ffffff0, some), false},
      {"sPLT", with_chunk("sPLT", 0x7ffffff0, some), false},
      {"cHRM", with_chunk("cHRM", 0x7ffffff0, some), false},
      {"sCAL", with_chunk("sCAL", 0x7ffffff0, some), false},
      {"pCAL", with_chunk("pCAL", 0x7ffffff0, some), false},
      {"eXIf", with_chunk("eXIf", 0x7ffffff0, some), false},
      {"a chunk of no known kind", with_chunk("ruST", 0x7ffffff0, some), false},
      {"compressed text unpacking to 50 MB", with_chunk("zTXt", (uint32_t)bomb.size(), bomb), true},
      {"8192 x 2048 pixels", file_bytes(wide), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 33u);
    bool opened = false;
    std::string why;
    const long added = decode_peak_added_kib(c.bytes, &opened, &why);
    ASSERT_GE(added, 0) << "no memory figures";
    EXPECT_EQ(opened, c.opens) << why;
    if (!c.opens) {
      EXPECT_NE(why.find("truncated"), std::string::npos) << why;
    }
    EXPECT_LT(added, 8 * 1024) << "KiB taken";
  }
}

TEST_F(BoxFile, ASaveNeverOverwrites) {
  const std::string file = path("taken.png");
  file_put(file, {'x'});
  char message[BOXFILE_MESSAGE_SIZE];
  EXPECT_FALSE(boxfile_write(file.c_str(), 1, false, message, sizeof message));
  EXPECT_NE(strstr(message, "File exists"), nullptr) << message;
  EXPECT_EQ(file_bytes(file).size(), 1u);
}

/* The encoder writes a row at a time from a buffer sized for the largest
   scale: a scale outside 1..BOXFILE_SCALE_MAX, or a stamp wider than the
   box, is the caller's fault and stops the game before a byte is encoded. */
TEST_F(BoxFile, AScaleBeyondTheLargestIsAFaultOfTheCaller) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static uint8_t cells[BOXFILE_CELLS];
  const struct {
    const char *name;
    bool stamp;
    int w, scale;
  } cases[] = {
      {"box at one past the largest scale", false, SANDBOX_WIDTH, BOXFILE_SCALE_MAX + 1},
      {"box at twice the largest scale", false, SANDBOX_WIDTH, 2 * BOXFILE_SCALE_MAX},
      {"box at scale 0", false, SANDBOX_WIDTH, 0},
      {"stamp at one past the largest scale", true, 10, BOXFILE_SCALE_MAX + 1},
      {"stamp wider than the box", true, SANDBOX_WIDTH + 1, BOXFILE_SCALE_MAX},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    /* a name of its own: a case's child leaves its file behind */
    const std::string file = path(("fault-" + std::to_string(n++) + ".png").c_str());
    char message[BOXFILE_MESSAGE_SIZE];
    EXPECT_DEATH(
        {
          if (c.stamp)
            boxfile_stamp_write(file.c_str(), cells, c.w, 4, c.scale, message, sizeof message);
          else
            boxfile_write(file.c_str(), c.scale, false, message, sizeof message);
        },
        "scale <= BOXFILE_SCALE_MAX");
  }
  /* the largest itself is a picture like any other */
  const std::string file = path("largest.png");
  ASSERT_TRUE(round_trip(file, BOXFILE_SCALE_MAX));
}

} // namespace
