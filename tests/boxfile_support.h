/*
** Support for the tests of the box files, undo, keeping and replays: a
** directory of their own, other programs' output, files as bytes, and a box
** that holds every element.
*/
#ifndef TUMBLEGRIT_TESTS_BOXFILE_SUPPORT_H
#define TUMBLEGRIT_TESTS_BOXFILE_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sandbox.h"

namespace boxfile_test {

/* A fresh directory under /tmp, removed with what it holds at the end. */
class TempDir {
public:
  TempDir() {
    char pattern[] = "/tmp/tumblegrit-boxfile-XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir() {
    if (!path.empty())
      (void)!system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

inline std::string run_output(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, got);
  pclose(pipe);
  return out;
}

inline std::vector<uint8_t> file_bytes(const std::string &path) {
  std::vector<uint8_t> bytes;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f)
    return bytes;
  int c;
  while ((c = fgetc(f)) != EOF)
    bytes.push_back((uint8_t)c);
  fclose(f);
  return bytes;
}

inline void file_put(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) /* an empty vector's data() may be null, which fwrite must not get */
    fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

/* A box with something of every element in it, rows of bands. */
inline void box_paint_every_element(void) {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      sandbox_particle_set(x, y, (particle_t)((x / 7 + y / 5) % ELEMENTS_MAX));
  sandbox_sectors_update();
}

} // namespace boxfile_test

#endif
