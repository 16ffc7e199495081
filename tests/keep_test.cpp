/* Keeping boxes (keep): the keys and the console's combinations through the
   event handler, the folder, and the game's own start and exit. */
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "boxfile.h"
#include "boxfile_support.h"
#include "desktop.h"
#include "emitter.h"
#include "eventhandler.h"
#include "gp2xbuttons.h"
#include "history.h"
#include "keep.h"
#include "notice.h"
#include "pen.h"
#include "sandbox.h"
#include "tools.h"
#include "support.h"

using namespace boxfile_test;

namespace {

/* $XDG_DATA_HOME set to `path` while it lives, then as it was. */
struct DataHome {
  std::string saved;
  bool was_set;
  explicit DataHome(const std::string &path) {
    const char *xdg = getenv("XDG_DATA_HOME");
    was_set = xdg != nullptr;
    saved = xdg ? xdg : "";
    setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  ~DataHome() {
    if (was_set)
      setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
  }
};

class KeepKeys : public ::testing::Test {
protected:
  TempDir dir;
  DataHome data_home{dir.path + "/data"};
  void SetUp() override {
    play_start(11);
    slot_remove();
  }
  void key(int sym, bool down, int mod) {
    SDL_Event event = play_key_event(sym, down);
    event.key.keysym.mod = (SDLMod)mod;
    ASSERT_TRUE(play_push(event));
  }
  void tap(int sym, int mod) {
    key(sym, true, mod);
    key(sym, false, mod);
    eventhandler_process_events();
  }
  /* The boxes saved: box-*.png in the desktop's folder, or the handheld's
     slot beside the game. */
  int saved_files() {
    char folder[KEEP_PATH_SIZE];
    if (!keep_directory(folder, sizeof folder))
      return -1;
    return atoi(
        run_output("ls '" + std::string(folder) + "' | grep -c '^box-\\|^slot.png$'").c_str());
  }
  static constexpr bool kSlot = false; /* the game's own place: the data folder */
  void slot_remove() {}
};

TEST_F(KeepKeys, CtrlSSavesWithoutTheEmitterToggleAndCtrlOOpensIt) {
  pen_paint_element_set(element_sand_ptr); /* selects the sand emitter */
  const emitter_t *emitter = emitter_selected_get();
  ASSERT_NE(emitter, nullptr);
  const uint8_t enabled = emitter->enabled_flag;
  box_paint_every_element();
  const uint64_t hash = scene_grid_hash();
  tap(SDLK_s, KMOD_LCTRL);
  EXPECT_EQ(emitter->enabled_flag, enabled) << "Ctrl+S toggled the emitter";
  EXPECT_EQ(saved_files(), 1);
  if (!kSlot) {
    struct stat info;
    ASSERT_EQ(stat((dir.path + "/data/tumblegrit").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  ASSERT_NE(notice_get(), nullptr);
  EXPECT_EQ(strncmp(notice_get(), "saved ", 6), 0) << notice_get();
  tap(SDLK_s, KMOD_RCTRL); /* the same second: a name with a suffix */
  EXPECT_EQ(saved_files(), kSlot ? 1 : 2);

  tap(SDLK_s, 0); /* plain s is still the emitter's */
  EXPECT_NE(emitter->enabled_flag, enabled);
  EXPECT_EQ(saved_files(), kSlot ? 1 : 2);

  sandbox_clear();
  tap(SDLK_o, KMOD_LCTRL);
  EXPECT_EQ(scene_grid_hash(), hash);
  tap(SDLK_z, KMOD_LCTRL); /* the open was a change */
  EXPECT_NE(scene_grid_hash(), hash);
}

TEST_F(KeepKeys, CtrlZUndoesAStrokeAndCtrlYAndCtrlShiftZRedo) {
  const uint64_t empty = scene_grid_hash();
  /* a stroke with the d key (the paint button) */
  key(SDLK_d, true, 0);
  eventhandler_process_events();
  pen_draw();
  key(SDLK_d, false, 0);
  eventhandler_process_events();
  const uint64_t painted = scene_grid_hash();
  ASSERT_NE(painted, empty);
  auto notice = [] { return std::string(notice_get() ? notice_get() : "(none)"); };
  tap(SDLK_z, KMOD_LCTRL);
  EXPECT_EQ(scene_grid_hash(), empty);
  EXPECT_EQ(notice(), "undone, 0 more to undo");
  tap(SDLK_y, KMOD_LCTRL);
  EXPECT_EQ(scene_grid_hash(), painted);
  EXPECT_EQ(notice(), "redone, 0 more to redo");
  tap(SDLK_y, KMOD_LCTRL);
  EXPECT_EQ(notice(), "nothing to redo");
  tap(SDLK_z, KMOD_LCTRL);
  tap(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
  EXPECT_EQ(scene_grid_hash(), painted);
  tap(SDLK_z, KMOD_LCTRL);
  tap(SDLK_z, KMOD_LCTRL);
  EXPECT_EQ(scene_grid_hash(), empty);
  EXPECT_EQ(notice(), "nothing to undo");
  tap(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
  EXPECT_EQ(scene_grid_hash(), painted);
  /* a key pressed with Ctrl and released without still goes where it went:
     Ctrl+D then a plain release starts no stroke and ends none */
  key(SDLK_d, true, KMOD_LCTRL);
  key(SDLK_d, false, 0);
  eventhandler_process_events();
  EXPECT_EQ(pen.draw_flag, 0);
}

TEST_F(KeepKeys, SpaceClearsAsAChangeThatCanBeUndone) {
  box_paint_every_element();
  const uint64_t hash = scene_grid_hash();
  tap(SDLK_SPACE, 0);
  eventhandler_process_events(); /* the pushed button */
  EXPECT_NE(scene_grid_hash(), hash);
  tap(SDLK_z, KMOD_LCTRL);
  EXPECT_EQ(scene_grid_hash(), hash);
}

/* The console's combinations: A and X held together (the element comes back
   to what it was), then L undoes, R redoes, Y saves to the slot and B opens
   it; alone, every button does what it always did. */
TEST_F(KeepKeys, ConsoleCombinationsUndoRedoSaveAndOpen) {
  auto button = [](int b, bool down) {
    ASSERT_TRUE(play_push_joybutton(b, down));
    eventhandler_process_events();
  };
  const uint64_t empty = scene_grid_hash();
  const sandbox_element_t *element = pen.paint_element;
  /* a stroke with B */
  button(GP2X_BUTTON_B, true);
  pen_draw();
  button(GP2X_BUTTON_B, false);
  const uint64_t painted = scene_grid_hash();
  ASSERT_NE(painted, empty);
  const int radius = pen.radius;

  button(GP2X_BUTTON_A, true);
  button(GP2X_BUTTON_X, true);
  EXPECT_EQ(pen.paint_element, element);
  button(GP2X_BUTTON_L, true); /* undo, not the radius */
  button(GP2X_BUTTON_L, false);
  EXPECT_EQ(scene_grid_hash(), empty);
  EXPECT_EQ(pen.radius, radius);
  button(GP2X_BUTTON_R, true); /* redo */
  button(GP2X_BUTTON_R, false);
  EXPECT_EQ(scene_grid_hash(), painted);
  button(GP2X_BUTTON_Y, true); /* save */
  button(GP2X_BUTTON_Y, false);
  EXPECT_EQ(saved_files(), 1);
  sandbox_clear();
  button(GP2X_BUTTON_B, true); /* open, and no stroke */
  EXPECT_EQ(pen.draw_flag, 0);
  button(GP2X_BUTTON_B, false);
  EXPECT_EQ(scene_grid_hash(), painted);
  button(GP2X_BUTTON_X, false);
  button(GP2X_BUTTON_A, false);
  EXPECT_EQ(pen.paint_element, element);

  /* alone again: L doubles the radius */
  button(GP2X_BUTTON_L, true);
  button(GP2X_BUTTON_L, false);
  EXPECT_EQ(pen.radius, radius * 2);
  /* a stroke begun before the combination ends with B's release */
  button(GP2X_BUTTON_B, true);
  button(GP2X_BUTTON_A, true);
  button(GP2X_BUTTON_X, true);
  button(GP2X_BUTTON_B, false);
  EXPECT_EQ(pen.draw_flag, 0);
  button(GP2X_BUTTON_A, false);
  button(GP2X_BUTTON_X, false);
}

/* A file named on the command line that cannot be opened: refused like a bad
   option, before any window. */
TEST(KeepStart, TheGameRefusesABadFileWithStatusTwo) {
  TempDir dir;
  const std::string file = dir.path + "/bad.png";
  file_put(file, {'n', 'o'});
  const std::string out =
      run_output("SDL_VIDEODRIVER=dummy " TUMBLEGRIT_BINARY " '" + file + "' 2>&1; echo status=$?");
  EXPECT_NE(out.find("tumblegrit: " + file + ": not a PNG picture"), std::string::npos) << out;
  EXPECT_NE(out.find("status=2"), std::string::npos) << out;
}

/* Runs the game with `args` (SDL's dummy driver, the data folder in
   `data_home`) until its first statistics line shows frames have run, then
   ends it with SIGTERM, as closing it would; its exit status, or -1. */
int game_run_until_frames(const std::string &binary, const std::string &data_home,
                          const std::vector<std::string> &args) {
  int out[2];
  if (pipe(out) != 0)
    return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    std::vector<char *> argv{const_cast<char *>(binary.c_str())};
    for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  /* a generous bound for a slow emulator; no figure is taken from it */
  for (int waited = 0; text.find("FPS: ") == std::string::npos && waited < 120; waited++) {
    struct pollfd p = {out[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0)
      continue;
    char buffer[256];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0)
      break;
    text.append(buffer, (size_t)got);
  }
  kill(pid, SIGTERM);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(out[0]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/* The box on screen at exit is kept (beside the game on the handheld, in the
   player's folder on the desktop), and --resume starts from it: a box of
   walls, opened at start, is still there after two games. */
class KeepExit : public SandboxFixture {};

TEST_F(KeepExit, TheBoxAtExitIsKeptAndResumeStartsFromIt) {
  TempDir dir;
  const std::string data_home = dir.path + "/data";
#if defined(TUMBLEGRIT_HANDHELD)
  /* the handheld keeps it beside the game's binary, wherever that is */
  const std::string binary = dir.path + "/tumblegrit";
  ASSERT_EQ(system(("cp '" TUMBLEGRIT_BINARY "' '" + binary + "'").c_str()), 0);
  const std::string last = dir.path + "/last.png";
#else
  const std::string binary = TUMBLEGRIT_BINARY;
  const std::string last = data_home + "/tumblegrit/last.png";
#endif
  /* walls in a lattice, which nothing moves, burns or dissolves */
  auto wall = [](int x, int y) { return x % 40 == 5 || y % 30 == 7; };
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      if (wall(x, y))
        sandbox_particle_init(x, y, element_wall_ptr);
  const std::string start = dir.path + "/start.png";
  char message[BOXFILE_MESSAGE_SIZE];
  ASSERT_TRUE(boxfile_write(start.c_str(), 2, false, message, sizeof message)) << message;

  static uint8_t cells[BOXFILE_CELLS];
  auto walls_kept = [&]() -> ::testing::AssertionResult {
    if (!boxfile_read(last.c_str(), cells, message, sizeof message))
      return ::testing::AssertionFailure() << message;
    for (int y = 0; y < SANDBOX_HEIGHT; y++)
      for (int x = 0; x < SANDBOX_WIDTH; x++)
        if (wall(x, y) != (cells[y * SANDBOX_WIDTH + x] == ELEMENT_WALL))
          return ::testing::AssertionFailure() << "cell (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
  };
  ASSERT_EQ(game_run_until_frames(binary, data_home, {"--fps", "0", start}), 0);
  EXPECT_TRUE(walls_kept());
  EXPECT_EQ(run_output("identify -format '%w %h' '" + last + "'"), "320 240") << "at scale 1";
  EXPECT_NE(access((last + ".new").c_str(), F_OK), 0) << "the temporary file is left behind";

  ASSERT_EQ(unlink(start.c_str()), 0);
  ASSERT_EQ(game_run_until_frames(binary, data_home, {"--fps", "0", "--resume"}), 0);
  EXPECT_TRUE(walls_kept()) << "--resume started from another box";
}

/* Each place a host can choose, for a box and for a stamp: the file's
   path, and whether a second save keeps the first. The rule is the
   place's, whatever the processor (a 32-bit ARM build once kept one slot
   wherever it was). */
struct keep_place_case_t {
  const char *name;
  keep_folder_t folder;
  const char *directory; /* below the test's folder; the data folder's is data/ */
  const char *kept;      /* where the files go, below the test's folder */
  bool one_slot;
};

const keep_place_case_t keep_places[] = {
    {"DataHome", KEEP_FOLDER_DATA_HOME, nullptr, "data/tumblegrit", false},
    {"BesideTheBinary", KEEP_FOLDER_BESIDE_BINARY, "game", "game", true},
    {"NamedByTheHost", KEEP_FOLDER_NAMED, "saves/tumblegrit", "saves/tumblegrit", false},
};

class KeepPlace : public ::testing::TestWithParam<keep_place_case_t> {
protected:
  TempDir dir;
  DataHome data_home{dir.path + "/data"};
  void SetUp() override { play_start(11); }
  void TearDown() override {
    keep_place_set(KEEP_FOLDER_DATA_HOME, nullptr);
    notice_log_set(nullptr);
  }
  std::string listing(const std::string &folder) {
    return run_output("cd '" + dir.path + "' && ls " + folder + " 2>/dev/null | tr '\\n' ' '");
  }
};

TEST_P(KeepPlace, BoxesAndStampsGoWhereTheHostChoseByItsRule) {
  const keep_place_case_t &place = GetParam();
  const std::string directory = place.directory ? dir.path + "/" + place.directory : "";
  if (place.directory) {
    ASSERT_EQ(system(("mkdir -p '" + directory + "'").c_str()), 0);
  }
  keep_place_set(place.folder, place.directory ? directory.c_str() : nullptr);
  EXPECT_EQ(keep_one_slot(), place.one_slot);
  box_paint_every_element();
  static uint8_t stamp[SANDBOX_WIDTH * 3];
  for (int i = 0; i < 4; i++)
    stamp[i] = stamp[SANDBOX_WIDTH + i] = stamp[2 * SANDBOX_WIDTH + i] = (uint8_t)(i + 1);
  tools_stamp_set(stamp, 4, 3);
  char message[BOXFILE_MESSAGE_SIZE];
  for (int save = 0; save < 2; save++) {
    ASSERT_TRUE(keep_save(1, message, sizeof message)) << message;
    const std::string kept = dir.path + "/" + place.kept + "/";
    EXPECT_EQ(std::string(message).rfind(kept, 0), 0u) << message;
    ASSERT_TRUE(keep_stamp_save(1, message, sizeof message)) << message;
    EXPECT_EQ(std::string(message).rfind(kept + "stamps/", 0), 0u) << message;
  }
  const std::string boxes = listing(std::string(place.kept) + "/*.png");
  const std::string stamps = listing(std::string(place.kept) + "/stamps/*.png");
  if (place.one_slot) {
    EXPECT_EQ(boxes, std::string(place.kept) + "/slot.png ");
    EXPECT_EQ(stamps, std::string(place.kept) + "/stamps/stamp.png ");
  } else {
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), ' '), 2) << boxes;
    EXPECT_NE(boxes.find("/box-20"), std::string::npos) << boxes;
    EXPECT_EQ(std::count(stamps.begin(), stamps.end(), ' '), 2) << stamps;
    EXPECT_NE(stamps.find("/stamp-20"), std::string::npos) << stamps;
  }
  sandbox_clear();
  ASSERT_TRUE(keep_open_latest(message, sizeof message)) << message;
  ASSERT_TRUE(keep_stamp_open_latest(message, sizeof message)) << message;
}

INSTANTIATE_TEST_SUITE_P(Hosts, KeepPlace, ::testing::ValuesIn(keep_places),
                         [](const ::testing::TestParamInfo<keep_place_case_t> &info) {
                           return std::string(info.param.name);
                         });

/* A place that cannot be named fails each action with why, in the host's
   words: the frontend with no save folder, the data folder with no HOME. */
TEST(KeepPlaceMissing, SavingAndOpeningSayWhy) {
  char message[BOXFILE_MESSAGE_SIZE];
  keep_place_set(KEEP_FOLDER_NAMED, "");
  EXPECT_FALSE(keep_save(1, message, sizeof message));
  EXPECT_NE(strstr(message, "the frontend names no save folder"), nullptr) << message;
  EXPECT_FALSE(keep_stamp_open_latest(message, sizeof message));
  EXPECT_NE(strstr(message, "the frontend names no save folder"), nullptr) << message;
  keep_place_set(KEEP_FOLDER_DATA_HOME, nullptr);
}

/* The desktop host's choice: the data folder on every processor, with
   dated names; the handheld's build alone keeps one slot beside the
   binary. */
TEST(KeepPlaceDesktop, TheDataFolderUnlessBuiltForTheHandheld) {
  TempDir dir;
  DataHome data_home(dir.path);
  desktop_places_set();
  notice_log_set(nullptr);
  char folder[KEEP_PATH_SIZE];
  ASSERT_TRUE(keep_directory(folder, sizeof folder));
#if defined(TUMBLEGRIT_HANDHELD)
  EXPECT_TRUE(keep_one_slot());
  const std::string binary = TUMBLEGRIT_BINARY; /* beside this test's own */
  EXPECT_EQ(std::string(folder), binary.substr(0, binary.rfind('/')));
#else
  EXPECT_FALSE(keep_one_slot());
  EXPECT_EQ(std::string(folder), dir.path + "/tumblegrit");
#endif
  keep_place_set(KEEP_FOLDER_DATA_HOME, nullptr);
}

} // namespace
