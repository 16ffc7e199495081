/*
** Replays fuzz inputs through the fuzz target without libFuzzer, so that any
** compiler's build (and its sanitizer build) runs the corpus as a test.
**
** usage: tumblegrit_fuzz_replay FILE_OR_DIRECTORY...
** A breach or a sanitizer report aborts; otherwise the exit status is 0.
*/
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern double fuzz_frame_cpu_limit;

int main(int argc, char **argv) {
  /* sanitizers and emulation make frames slow in ways that say nothing */
  fuzz_frame_cpu_limit = 0;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto &entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file())
          files.push_back(entry.path().string());
    } else {
      files.push_back(path.string());
    }
  }
  if (files.empty()) {
    fprintf(stderr, "usage: %s FILE_OR_DIRECTORY...\n", argv[0]);
    return 2;
  }
  std::sort(files.begin(), files.end());
  LLVMFuzzerInitialize(&argc, &argv);
  for (const std::string &file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      fprintf(stderr, "cannot read %s\n", file.c_str());
      return 1;
    }
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    fprintf(stderr, "replaying %s (%zu bytes)\n", file.c_str(), data.size());
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  fprintf(stderr, "%zu inputs replayed, every invariant held\n", files.size());
  return 0;
}
