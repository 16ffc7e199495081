// The desktop's command line: every option and every error, and a bad
// option ending the program before any window opens.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "boxfile_support.h"
#include "options.h"

#ifndef TUMBLEGRIT_BINARY
#error "TUMBLEGRIT_BINARY must name the game binary"
#endif

namespace {

// Runs the option parser over a table of command lines and checks its status, its two outputs and
// the options it fills in. Each row gives the arguments without the program name; parse adds that,
// captures the output in temporary files and folds the result into one status. A status of -1
// means the program would carry on, and just then are the options compared, so rows that expect 0
// or 2 carry D as a filler.
struct option_case_t {
  std::vector<const char *> args;
  int status;
  options_t options; /* when the status is -1 */
  const char *out;   /* a prefix of what goes to stdout */
  const char *err;   /* what goes to stderr, whole */
};

/* Runs the parser on argv = tumblegrit + args with files for its output. */
int parse(const std::vector<const char *> &args, options_t *options, std::string *out,
          std::string *err) {
  // The vector goes away when this call returns, but its entries point at the table's string
  // literals, so an option that points into its argument can still be read by the test afterwards.
  std::vector<char *> argv = {(char *)"tumblegrit"};
  for (const char *a : args)
    argv.push_back((char *)a);
  // argv ends in a null pointer as main's does, and the count handed over leaves it out: for
  // "--scale" alone the vector holds three entries and the count is 2.
  argv.push_back(nullptr);
  FILE *o = tmpfile(), *e = tmpfile();
  int status = 0;
  // A true result overrides whatever status holds, so -1 cannot be confused with the exit statuses
  // 0 and 2 that the table expects.
  if (options_parse((int)argv.size() - 1, argv.data(), options, o, e, &status))
    status = -1;
  for (auto [file, text] : {std::pair<FILE *, std::string *>{o, out}, {e, err}}) {
    // Switching a stream from writing to reading needs a reposition in between, and the text has
    // to be read from its start.
    rewind(file);
    char buffer[4096];
    const size_t got = fread(buffer, 1, sizeof buffer, file);
    text->assign(buffer, got);
    fclose(file);
  }
  return status;
}

TEST(OptionsTest, EachOptionAndEachError) {
  const options_t D = OPTIONS_DEFAULT;
  const char *TRY = "\nTry 'tumblegrit --help'.\n";
  // The options are filled in by position, so a field added anywhere but at the end of options_t
  // shifts the values here. The row for "--fps 0" expects fps 0 with fps_flag 1, where rows
  // without --fps expect 60 and 0. The row "-h --bogus" expects status 0: help ends the parsing
  // before the unknown option is reported.
  const option_case_t cases[] = {
      {{}, -1, D, "", ""},
      {{"--scale", "3"}, -1, {3, 60, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, 0}, "", ""},
      {{"--scale=8"}, -1, {8, 60, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, 0}, "", ""},
      {{"--fps", "0"}, -1, {0, 0, 0, 0, 0, 0, nullptr, 0, 1, nullptr, nullptr, 0}, "", ""},
      {{"--fps", "1000", "--fullscreen"},
       -1,
       {0, 1000, 1, 0, 0, 0, nullptr, 0, 1, nullptr, nullptr, 0},
       "",
       ""},
      {{"--seed", "42"}, -1, {0, 60, 0, 1, 42, 0, nullptr, 0, 0, nullptr, nullptr, 0}, "", ""},
      {{"--seed", "4294967295"},
       -1,
       {0, 60, 0, 1, 4294967295u, 0, nullptr, 0, 0, nullptr, nullptr, 0},
       "",
       ""},
      {{"--quiet", "--seed", "7"},
       -1,
       {0, 60, 0, 1, 7, 1, nullptr, 0, 0, nullptr, nullptr, 0},
       "",
       ""},
      {{"--help"}, 0, D, "Usage: tumblegrit [OPTION]... [FILE.png]\n", ""},
      {{"-h", "--bogus"}, 0, D, "Usage: tumblegrit", ""},
      {{"--version"}, 0, D, "tumblegrit 1.", ""},
      {{"--scale", "9"}, 2, D, "", "tumblegrit: --scale wants a whole number from 1 to 8, not '9'"},
      {{"--scale", "0"}, 2, D, "", "tumblegrit: --scale wants a whole number from 1 to 8, not '0'"},
      {{"--scale", "2x"},
       2,
       D,
       "",
       "tumblegrit: --scale wants a whole number from 1 to 8, not '2x'"},
      {{"--scale"}, 2, D, "", "tumblegrit: option '--scale' needs a value"},
      {{"--fps", "1001"},
       2,
       D,
       "",
       "tumblegrit: --fps wants a whole number from 0 to 1000, not '1001'"},
      {{"--fps", "-1"},
       2,
       D,
       "",
       "tumblegrit: --fps wants a whole number from 0 to 1000, not '-1'"},
      {{"--seed", "-1"},
       2,
       D,
       "",
       "tumblegrit: --seed wants a whole number from 0 to 4294967295, not '-1'"},
      {{"--bogus"}, 2, D, "", "tumblegrit: unknown option '--bogus'"},
      {{"-x"}, 2, D, "", "tumblegrit: unknown option '-x'"},
      {{"--fullscreen=yes"}, 2, D, "", "tumblegrit: unknown option '--fullscreen=yes'"},
      {{"box.png", "extra"}, 2, D, "", "tumblegrit: unexpected argument 'extra'"},
      {{"--record", "game.tgr", "--seed", "3"},
       -1,
       {0, 60, 0, 1, 3, 0, nullptr, 0, 0, "game.tgr", nullptr, 0},
       "",
       ""},
      {{"--replay", "game.tgr", "--headless", "--fps", "0"},
       -1,
       {0, 0, 0, 0, 0, 0, nullptr, 0, 1, nullptr, "game.tgr", 1},
       "",
       ""},
      {{"--replay", "a.tgr", "--resume"},
       2,
       D,
       "",
       "tumblegrit: --replay plays a replay as it was recorded; it takes no --resume"},
      {{"--replay", "a.tgr", "--seed", "1"},
       2,
       D,
       "",
       "tumblegrit: --replay plays a replay as it was recorded; it takes no --seed"},
      {{"--replay", "a.tgr", "box.png"},
       2,
       D,
       "",
       "tumblegrit: --replay plays a replay as it was recorded; it takes no FILE.png"},
      {{"--headless"},
       2,
       D,
       "",
       "tumblegrit: --headless plays a replay; give it one with --replay"},
      {{"--resume", "box.png"},
       -1,
       {0, 60, 0, 0, 0, 0, "box.png", 1, 0, nullptr, nullptr, 0},
       "",
       ""},
  };
  for (const option_case_t &c : cases) {
    std::string joined;
    for (const char *a : c.args)
      joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    options_t got = D;
    std::string out, err;
    EXPECT_EQ(parse(c.args, &got, &out, &err), c.status);
    // Compares as many characters as the row gives: "tumblegrit 1." pins 13 and leaves the rest of
    // the version free. An empty prefix matches any text.
    EXPECT_EQ(out.compare(0, strlen(c.out), c.out), 0) << "stdout: " << out;
    if (c.status == 2) {
      // The rows leave out the newline and hint that close an error, so TRY is added to compare
      // the whole text.
      EXPECT_EQ(err, std::string(c.err) + TRY);
    } else {
      EXPECT_EQ(err, "");
    }
    if (c.status == -1) {
      EXPECT_EQ(got.scale, c.options.scale);
      EXPECT_EQ(got.fps, c.options.fps);
      EXPECT_EQ(got.fullscreen_flag, c.options.fullscreen_flag);
      EXPECT_EQ(got.seed_flag, c.options.seed_flag);
      EXPECT_EQ(got.seed, c.options.seed);
      EXPECT_EQ(got.quiet_flag, c.options.quiet_flag);
      // A null name is compared as an empty string, and the text counts, not the pointer.
      EXPECT_STREQ(got.file ? got.file : "", c.options.file ? c.options.file : "");
      EXPECT_EQ(got.resume_flag, c.options.resume_flag);
      EXPECT_EQ(got.fps_flag, c.options.fps_flag);
      EXPECT_STREQ(got.record_file ? got.record_file : "",
                   c.options.record_file ? c.options.record_file : "");
      EXPECT_STREQ(got.replay_file ? got.replay_file : "",
                   c.options.replay_file ? c.options.replay_file : "");
      EXPECT_EQ(got.headless_flag, c.options.headless_flag);
    }
  }
}

} // namespace
