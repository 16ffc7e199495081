/*
** Replays fuzz inputs through the fuzz target without libFuzzer, so that any
** compiler's build (and its sanitizer build) runs the corpus as a test.
**
** usage: tumblegrit_fuzz_replay FILE_OR_DIRECTORY...
** A breach or a sanitizer report aborts; an input that takes the process
** more than FUZZ_MEMORY_MB above where it began fails, as the fuzz step's
** malloc limit would; otherwise the exit status is 0.
*/
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "play.h"

/* What one input may make the game take, as the fuzz step's -malloc_limit_mb
   allows: a box's largest picture whole (64 MB) and room to spare. */
constexpr long long FUZZ_MEMORY_MB = 100;

/* Resets the process's peak resident size to what it holds now; false where
   the kernel does not let it (the peak is then not measured). */
static bool peak_reset(void) {
  FILE *f = fopen("/proc/self/clear_refs", "w");
  if (!f)
    return false;
  const bool done = fputs("5", f) >= 0;
  return fclose(f) == 0 && done;
}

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
    const bool measured = peak_reset();
    const long long before = play_status_kib("VmRSS");
    LLVMFuzzerTestOneInput(data.data(), data.size());
    const long long added = play_status_kib("VmHWM") - before;
    if (measured && before >= 0 && added > FUZZ_MEMORY_MB * 1024) {
      fprintf(stderr, "%s took %lld MiB, more than %lld\n", file.c_str(), added / 1024,
              FUZZ_MEMORY_MB);
      return 1;
    }
  }
  fprintf(stderr, "%zu inputs replayed, every invariant held\n", files.size());
  return 0;
}
