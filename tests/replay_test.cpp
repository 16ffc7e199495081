// Replays: a game recorded in-process plays back to its hash, headless and
// in the game binary; a changed event is caught at the checkpoint after it;
// broken files are refused with their message and status 2; a replay that
// starts from an opened box, undoes, redoes and opens a saved box mid-game
// plays back exactly and writes no file; and the corpus of games recorded by
// playing the real game ends on every recorded hash.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boxfile.h"
#include "boxfile_support.h"
#include "gp2xbuttons.h"
#include "history.h"
#include "keep.h"
#include "keys.h"
#include "game.h"
#include "headless.h"
#include "particle-counter.h"
#include "play.h"
#include "replay.h"
#include "scenes.h"
#include "pause.h"
#include "toolbar.h"

#ifndef TUMBLEGRIT_BINARY
#error "TUMBLEGRIT_BINARY must name the game binary"
#endif
#if !defined(TUMBLEGRIT_REPLAYS_DIR) || !defined(TUMBLEGRIT_REPLAYS)
#error "TUMBLEGRIT_REPLAYS_DIR and TUMBLEGRIT_REPLAYS must name the corpus of replays"
#endif

namespace {

std::vector<uint8_t> recorded(REPLAY_FILE_MAX);

using boxfile_test::file_put;
using boxfile_test::run_output;
const auto file_get = boxfile_test::file_bytes;

std::string temp_dir(void) {
  char name[] = "/tmp/tumblegrit-replay-XXXXXX";
  const char *made = mkdtemp(name);
  return made ? made : "/tmp";
}

/* The checksum again, after a test changed bytes on purpose. */
void seal(std::vector<uint8_t> *bytes) {
  const size_t n = bytes->size() - 4;
  const uint32_t crc = (uint32_t)crc32(0, bytes->data(), (uInt)n);
  for (int i = 0; i < 4; i++)
    (*bytes)[n + i] = (uint8_t)(crc >> (8 * i));
}

bool push_key(int sym, bool down, int mod = 0) {
  SDL_Event e = play_key_event(sym, down);
  e.key.keysym.mod = (SDLMod)mod;
  return play_push(e);
}

/* A mouse button where the pointer is, as SDL delivers it. */
bool push_mouse_button_at(int button, bool down, int x, int y) {
  SDL_Event e = play_mouse_button_event(button, down);
  e.button.x = (Uint16)x;
  e.button.y = (Uint16)y;
  return play_push(e);
}

void tap(int sym, int mod = 0) {
  push_key(sym, true, mod);
  push_key(sym, false, mod);
}

/* A game of `frames` frames: every input of a frame is pushed before it
   runs, as the player's would arrive. `script` pushes them. */
template <typename Script>
std::vector<uint8_t> record_game(int frames, Script script, const uint8_t *start_cells = nullptr) {
  EXPECT_TRUE(replay_record_open_memory(recorded.data(), recorded.size(), game_seed,
                                        GAME_FPS_DEFAULT, start_cells));
  for (int frame = 1; frame <= frames; frame++) {
    script(frame);
    play_frame(frame);
  }
  char message[REPLAY_MESSAGE_SIZE];
  EXPECT_TRUE(replay_record_close(frames, message, sizeof message)) << message;
  return std::vector<uint8_t>(recorded.begin(), recorded.begin() + replay_record_size());
}

/* Every kind of input over 240 frames: a sand stroke, a water stroke that is
   undone and redone, pause and step, a clear and its undo, the console's
   buttons with the stick, the wheel, the middle button's pick. */
void varied_script(int f) {
  if (f == 1) {
    play_push_mouse_motion(200, 100);
    tap(SDLK_2); /* sand */
    play_push_mouse_button(SDL_BUTTON_LEFT, true);
  } else if (f < 40) {
    play_push_mouse_motion(200 - 2 * f, 100 + f / 2);
  } else if (f == 40) {
    play_push_mouse_button(SDL_BUTTON_LEFT, false);
  } else if (f == 45) {
    tap(SDLK_3); /* water */
    play_push_mouse_motion(50, 50);
    play_push_mouse_button(SDL_BUTTON_LEFT, true);
  } else if (f > 45 && f < 80) {
    play_push_mouse_motion(50 + 3 * (f - 45), 50 + (f - 45));
  } else if (f == 80) {
    play_push_mouse_button(SDL_BUTTON_LEFT, false);
  } else if (f == 90) {
    tap(SDLK_z, KMOD_LCTRL);
  } else if (f == 100) {
    tap(SDLK_y, KMOD_LCTRL);
  } else if (f == 110 || f == 120) {
    tap(SDLK_p);
  } else if (f == 113 || f == 116) {
    tap(SDLK_n);
  } else if (f == 130) {
    tap(SDLK_SPACE);
  } else if (f == 140) {
    tap(SDLK_z, KMOD_LCTRL);
  } else if (f == 150) {
    play_push_joybutton(GP2X_BUTTON_L, true);
    play_push_joybutton(GP2X_BUTTON_L, false);
    play_push_joybutton(GP2X_BUTTON_X, true); /* the next element */
    play_push_joybutton(GP2X_BUTTON_X, false);
    play_push_joybutton(GP2X_BUTTON_B, true);
    play_push_joybutton(GP2X_BUTTON_DOWN_RIGHT, true);
  } else if (f == 175) {
    play_push_joybutton(GP2X_BUTTON_DOWN_RIGHT, false);
    play_push_joybutton(GP2X_BUTTON_B, false);
  } else if (f == 180) {
    play_push_mouse_button(MOUSE_WHEEL_UP, true); /* the wheel */
    play_push_mouse_button(MOUSE_WHEEL_UP, false);
    play_push_mouse_motion(300, 20);
    play_push_mouse_button(SDL_BUTTON_RIGHT, true);
  } else if (f == 190) {
    play_push_mouse_button(SDL_BUTTON_RIGHT, false);
    play_push_mouse_motion(150, 150);
    play_push_mouse_button(SDL_BUTTON_MIDDLE, true);
    play_push_mouse_button(SDL_BUTTON_MIDDLE, false);
  }
}

constexpr int VARIED_FRAMES = 240;

/* Loads `bytes` and plays them headless from a fresh start. */
game_replay_result_t replay_bytes(const std::vector<uint8_t> &bytes) {
  char message[REPLAY_MESSAGE_SIZE];
  EXPECT_TRUE(replay_load(bytes.data(), bytes.size(), message, sizeof message)) << message;
  return game_replay_headless();
}

std::string report(const game_replay_result_t &result, int *status_dst) {
  char text[512] = {};
  FILE *out = fmemopen(text, sizeof text - 1, "w");
  *status_dst = headless_replay_report(&result, out);
  fclose(out);
  return text;
}

TEST(Replay, TheGridHashIsTheHarnessOne) {
  play_start(3);
  for (int f = 1; f <= 30; f++)
    play_frame(f);
  EXPECT_EQ(replay_grid_hash(), scene_grid_hash());
}

TEST(Replay, AScriptedGamePlaysBackToItsHash) {
  play_start(11);
  const std::vector<uint8_t> bytes = record_game(VARIED_FRAMES, varied_script);
  const uint64_t hash = replay_grid_hash();
  /* the game did something: strokes, undo, a clear */
  EXPECT_GT(sandbox_particles_count(), 500);
  play_start(5); /* another game in between */
  for (int f = 1; f <= 20; f++)
    play_frame(f);
  const game_replay_result_t result = replay_bytes(bytes);
  EXPECT_EQ(result.frames, VARIED_FRAMES);
  EXPECT_EQ(result.hash, hash);
  EXPECT_EQ(result.first_differing, 0);
  EXPECT_EQ(replay_final_hash(), hash);
  EXPECT_EQ(replay_seed(), 11u);
  int status = -1;
  const std::string line = report(result, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(line.find(": match\n"), std::string::npos) << line;
  /* 240 frames with about a hundred inputs, and a checkpoint every 32 */
  EXPECT_LT(bytes.size(), 1500u);
}

/* A recording into memory that fills up ends whole at the frame where less
   than a quarter is left, and what was played plays back to that frame's
   box; nothing of it is lost. */
TEST(Replay, ARecordingThatFillsItsMemoryEndsWholeAndPlaysBack) {
  play_start(11);
  std::vector<uint8_t> memory(400); /* less than the whole game takes */
  ASSERT_TRUE(replay_record_open_memory(memory.data(), memory.size(), game_seed, GAME_FPS_DEFAULT,
                                        nullptr));
  int ended = 0;
  uint64_t hash = 0;
  for (int frame = 1; frame <= VARIED_FRAMES && !ended; frame++) {
    varied_script(frame);
    play_frame(frame);
    if (!replay_recording()) {
      ended = frame;
      hash = replay_grid_hash();
    }
  }
  ASSERT_GT(ended, 0) << "the recording never filled its memory";
  ASSERT_LT(ended, VARIED_FRAMES);
  char message[REPLAY_MESSAGE_SIZE];
  EXPECT_TRUE(replay_record_close(VARIED_FRAMES, message, sizeof message)) << message;
  EXPECT_LE(replay_record_size(), memory.size());
  const std::vector<uint8_t> bytes(memory.begin(), memory.begin() + replay_record_size());
  const game_replay_result_t result = replay_bytes(bytes);
  EXPECT_EQ(result.frames, ended);
  EXPECT_EQ(result.hash, hash);
  EXPECT_EQ(result.first_differing, 0);
}

/* One key changed (water became oil) just before a stroke: the replay
   differs from the checkpoint after the stroke's first frame, and says so,
   in-process and in the game binary. */
TEST(Replay, AChangedEventIsAMismatchAtTheFirstDifferingFrame) {
  play_start(12);
  size_t key_at = 0;
  const std::vector<uint8_t> good = record_game(120, [&](int f) {
    if (f < 59) {
      play_push_mouse_motion(100 + f, 100);
    } else if (f == 59) {
      play_push_mouse_motion(40, 40);
    } else if (f == 60) {
      key_at = replay_record_size();
      tap(SDLK_3); /* water */
    } else if (f == 61) {
      play_push_mouse_button(SDL_BUTTON_LEFT, true);
    } else if (f < 90) {
      play_push_mouse_motion(40 + 4 * (f - 61), 40 + (f - 61));
    } else if (f == 90) {
      play_push_mouse_button(SDL_BUTTON_LEFT, false);
    }
  });
  /* the record: its tag, down, the key's value */
  ASSERT_GT(key_at, 0u);
  ASSERT_EQ(good[key_at] & 7, REPLAY_KEY);
  ASSERT_EQ(good[key_at + 2], SDLK_3);
  std::vector<uint8_t> bad = good;
  bad[key_at + 2] = SDLK_4; /* oil */
  seal(&bad);
  const game_replay_result_t result = replay_bytes(bad);
  EXPECT_NE(result.hash, replay_final_hash());
  EXPECT_EQ(result.first_differing, 64); /* the stroke began in frame 61 */
  EXPECT_EQ(result.last_matching, 32);
  int status = -1;
  const std::string line = report(result, &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(line.find("mismatch, first differing at frame 64"), std::string::npos) << line;

  const std::string dir = temp_dir();
  file_put(dir + "/good.tgr", good);
  file_put(dir + "/bad.tgr", bad);
  const std::string run = "SDL_VIDEODRIVER=dummy " TUMBLEGRIT_BINARY " --headless --replay '";
  std::string out = run_output(run + dir + "/good.tgr' 2>&1; echo status=$?");
  EXPECT_NE(out.find("replay: 120 of 120 frames"), std::string::npos) << out;
  EXPECT_NE(out.find(": match\nstatus=0"), std::string::npos) << out;
  out = run_output(run + dir + "/bad.tgr' 2>&1; echo status=$?");
  EXPECT_NE(out.find("mismatch, first differing at frame 64 (the frames up to 32 matched)\n"
                     "status=1"),
            std::string::npos)
      << out;
}

/* A small valid replay whose bytes the broken cases change. */
std::vector<uint8_t> small_replay(void (*extra)(void) = nullptr) {
  EXPECT_TRUE(replay_record_open_memory(recorded.data(), recorded.size(), 7, 60, nullptr));
  replay_event_t e = {};
  e.kind = REPLAY_KEY;
  e.frame = 2;
  e.down_flag = 1;
  e.sym = SDLK_2;
  replay_record_event(&e);
  if (extra)
    extra();
  replay_record_frame_end(16);
  char message[REPLAY_MESSAGE_SIZE];
  EXPECT_TRUE(replay_record_close(20, message, sizeof message));
  return std::vector<uint8_t>(recorded.begin(), recorded.begin() + replay_record_size());
}

/* The small replay with its header's pace set to `fps`, sealed again. */
std::vector<uint8_t> small_replay_at(int fps) {
  std::vector<uint8_t> b = small_replay();
  const size_t at = 10u + b[9] + 4; /* past the version's text and the seed */
  b[at] = (uint8_t)fps;
  b[at + 1] = (uint8_t)(fps >> 8);
  seal(&b);
  return b;
}

void event_put(replay_event_t e) {
  e.frame = 3;
  replay_record_event(&e);
}

struct broken_case_t {
  const char *name;
  std::vector<uint8_t> (*make)(void);
  const char *message;
};

const broken_case_t broken_cases[] = {
    {"empty", [] { return std::vector<uint8_t>(); },
     "not a replay (it does not begin with TGREPLAY)"},
    {"a picture",
     [] { return std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13}; },
     "not a replay"},
    {"another version",
     [] {
       std::vector<uint8_t> b = small_replay();
       b[8] = 2;
       return b;
     },
     "a replay of format version 2; this game reads version 1"},
    {"cut after the version",
     [] {
       std::vector<uint8_t> b = small_replay();
       b.resize(9);
       return b;
     },
     "truncated: 9 bytes and no end"},
    {"cut short",
     [] {
       std::vector<uint8_t> b = small_replay();
       b.resize(b.size() - 3);
       return b;
     },
     "truncated:"},
    {"one byte more",
     [] {
       std::vector<uint8_t> b = small_replay();
       b.insert(b.begin() + 20, 0);
       return b;
     },
     "written as"},
    {"a changed byte",
     [] {
       std::vector<uint8_t> b = small_replay();
       b[b.size() - 20] ^= 0x10;
       return b;
     },
     "bad checksum"},
    {"a key out of range",
     [] {
       return small_replay([] {
         replay_event_t e = {};
         e.kind = REPLAY_KEY;
         e.sym = 400;
         event_put(e);
       });
     },
     "out of range: a key out of range at byte"},
    {"a mouse button out of range",
     [] {
       return small_replay([] {
         replay_event_t e = {};
         e.kind = REPLAY_MOUSE;
         e.button = 9;
         event_put(e);
       });
     },
     "a mouse button out of range"},
    {"a control out of range",
     [] {
       return small_replay([] {
         replay_event_t e = {};
         e.kind = REPLAY_MOUSE;
         e.button = 1;
         e.place = REPLAY_PLACE_CONTROL;
         e.control_kind = 40;
         event_put(e);
       });
     },
     "a control out of range"},
    {"a pointer far off the box",
     [] {
       return small_replay([] {
         replay_event_t e = {};
         e.kind = REPLAY_MOTION;
         e.cell_x = 200000;
         event_put(e);
       });
     },
     "a pointer cell out of range"},
    {"a stamp of no size",
     [] {
       return small_replay([] {
         uint8_t cells[REPLAY_BOX_CELLS] = {};
         replay_record_stamp(3, cells, 0, 5);
       });
     },
     "out of range: a stamp's size out of range at byte"},
    {"a stamp wider than the box",
     [] {
       return small_replay([] {
         uint8_t cells[REPLAY_BOX_CELLS] = {};
         replay_record_stamp(3, cells, SANDBOX_WIDTH + 1, 5);
       });
     },
     "a stamp's size out of range"},
    {"a stamp that is no box",
     [] {
       return small_replay([] {
         uint8_t cells[REPLAY_BOX_CELLS] = {};
         replay_record_stamp(3, cells, 4, 5);
         recorded[replay_record_size() - 1] ^= 0xff;
         recorded[replay_record_size() - 2] ^= 0xff;
       });
     },
     "does not unpack to a box"},
    {"a box that is no box",
     [] {
       return small_replay([] {
         uint8_t cells[REPLAY_BOX_CELLS] = {};
         replay_record_box(3, cells);
         /* its zlib data spoilt: the last bytes written so far */
         recorded[replay_record_size() - 1] ^= 0xff;
         recorded[replay_record_size() - 2] ^= 0xff;
       });
     },
     "does not unpack to a box"},
    {"more frames than its checkpoints",
     [] {
       EXPECT_TRUE(replay_record_open_memory(recorded.data(), recorded.size(), 7, 60, nullptr));
       replay_record_frame_end(32);
       char message[REPLAY_MESSAGE_SIZE];
       EXPECT_TRUE(replay_record_close(2000000000, message, sizeof message));
       return std::vector<uint8_t>(recorded.begin(), recorded.begin() + replay_record_size());
     },
     "out of range: 2000000000 frames, the last checkpoint after frame 32"},
    {"a pace of 0 frames a second", [] { return small_replay_at(0); },
     "out of range: a pace of 0 frames a second (1 to 1000)"},
    {"a pace of 1001 frames a second", [] { return small_replay_at(1001); },
     "out of range: a pace of 1001 frames a second (1 to 1000)"},
    {"too large",
     [] {
       std::vector<uint8_t> b = small_replay();
       b.resize(REPLAY_FILE_MAX + 1);
       return b;
     },
     "too large"},
};

TEST(Replay, BrokenFilesAreRefusedWithTheirMessageAndStatusTwo) {
  const std::string dir = temp_dir();
  for (const broken_case_t &c : broken_cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = c.make();
    char message[REPLAY_MESSAGE_SIZE] = {};
    EXPECT_FALSE(replay_load(bytes.data(), bytes.size(), message, sizeof message));
    EXPECT_NE(std::string(message).find(c.message), std::string::npos) << message;
    /* the game: that one line on standard error, nothing else, status 2 */
    const std::string file = dir + "/broken.tgr";
    file_put(file, bytes);
    const std::string out = run_output("SDL_VIDEODRIVER=dummy " TUMBLEGRIT_BINARY " --replay '" +
                                       file + "' 2>" + dir + "/err; echo status=$?");
    EXPECT_EQ(out, "status=2\n");
    const std::vector<uint8_t> err = file_get(dir + "/err");
    const std::string text(err.begin(), err.end());
    EXPECT_EQ(text.rfind("tumblegrit: " + file + ": ", 0), 0u) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  /* and a replay that is fine after all this loads */
  const std::vector<uint8_t> fine = small_replay();
  char message[REPLAY_MESSAGE_SIZE];
  EXPECT_TRUE(replay_load(fine.data(), fine.size(), message, sizeof message)) << message;
}

/* The boxes saved in the game's folder: the desktop's dated ones, or the
   handheld's one slot (the folder then being the binary's own). */
std::vector<std::string> saved_boxes(void) {
  std::vector<std::string> found;
  char dir[KEEP_PATH_SIZE];
  if (!keep_directory(dir, sizeof dir))
    return found;
  const std::string slot = std::string(dir) + "/slot.png";
  if (access(slot.c_str(), F_OK) == 0)
    found.push_back(slot);
  if (DIR *d = opendir(dir)) {
    while (dirent *entry = readdir(d))
      if (strncmp(entry->d_name, "box-", 4) == 0)
        found.push_back(std::string(dir) + "/" + entry->d_name);
    closedir(d);
  }
  return found;
}

/* A game from an opened box, with strokes undone and redone, a save and an
   open of it mid-game: the replay keeps the starting box and the opened
   one, plays back exactly, and touches no file. */
TEST(Replay, FromAnOpenedBoxWithUndoRedoAndAnOpenMidGame) {
  const std::string data = temp_dir();
  const char *old_home = getenv("XDG_DATA_HOME");
  const std::string saved_home = old_home ? old_home : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  play_start(13);
  static uint8_t cells[REPLAY_BOX_CELLS];
  for (int i = 0; i < REPLAY_BOX_CELLS; i++) {
    const int x = i % SANDBOX_WIDTH, y = i / SANDBOX_WIDTH;
    cells[i] = y > 200 ? ELEMENT_WALL : (x / 20 + y / 30) % 3 == 0 ? ELEMENT_SAND : ELEMENT_NOTHING;
  }
  history_record(); /* as an open at the start does */
  boxfile_cells_set(cells);
  const std::vector<uint8_t> bytes = record_game(
      200,
      [](int f) {
        if (f == 2) {
          play_push_mouse_motion(30, 30);
          tap(SDLK_4);
          play_push_mouse_button(SDL_BUTTON_LEFT, true);
        } else if (f < 30) {
          play_push_mouse_motion(30 + 5 * f, 30 + f);
        } else if (f == 30) {
          play_push_mouse_button(SDL_BUTTON_LEFT, false);
          tap(SDLK_s, KMOD_LCTRL); /* saved here ... */
        } else if (f == 40) {
          tap(SDLK_z, KMOD_LCTRL);
        } else if (f == 50) {
          tap(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT); /* redo */
        } else if (f == 60) {
          tap(SDLK_z, KMOD_LCTRL);
          tap(SDLK_z, KMOD_LCTRL); /* back to the opened box */
        } else if (f == 70) {
          tap(SDLK_y, KMOD_LCTRL);
        } else if (f == 100) {
          tap(SDLK_SPACE);
        } else if (f == 150) {
          tap(SDLK_o, KMOD_LCTRL); /* ... and opened again */
        }
      },
      cells);
  const uint64_t hash = replay_grid_hash();
  const std::vector<std::string> saved = saved_boxes();
  ASSERT_EQ(saved.size(), 1u);
  /* the box opened in frame 150 is in the replay, not read again */
  unlink(saved[0].c_str());
  const game_replay_result_t result = replay_bytes(bytes);
  EXPECT_EQ(result.hash, hash);
  EXPECT_EQ(result.first_differing, 0);
  EXPECT_EQ(saved_boxes().size(), 0u); /* no save while replaying */
  uint8_t start[REPLAY_BOX_CELLS];
  ASSERT_TRUE(replay_start_box(start));
  EXPECT_TRUE(std::equal(start, start + REPLAY_BOX_CELLS, cells));
  if (old_home)
    setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

/* The controls clicked in a loaded replay, by their index in the toolbar. */
std::vector<bool> controls_clicked(void) {
  std::vector<bool> clicked(TOOLBAR_CONTROLS);
  replay_rewind();
  replay_event_t e;
  for (int f = 1; f <= replay_frames(); f++)
    while (replay_next_event(f, &e))
      if (e.kind == REPLAY_MOUSE && e.place == REPLAY_PLACE_CONTROL && e.down_flag)
        clicked[toolbar_control_find((toolbar_kind_t)e.control_kind, e.control_arg)] = true;
  return clicked;
}

/* One of every input the player can give, from the tables that own them: a
   click on every control of the toolbar, every key alone and with Ctrl,
   every console button, every mouse button on the box. A control, key or
   button added later is in it without a change here. Each entry is played
   in frames of its own, the controls' with the game paused (at scale 1 the
   panel covers the box only then) and the help closed. */
struct every_input_t {
  enum { CONTROL, KEY, CONTROL_KEY, BUTTON, MOUSE } kind;
  int value;
};

std::vector<every_input_t> every_input(void) {
  std::vector<every_input_t> all;
  for (int i = 0; i < TOOLBAR_CONTROLS; i++)
    all.push_back({every_input_t::CONTROL, i});
  for (int button = 1; button <= REPLAY_MOUSE_BUTTONS; button++)
    all.push_back({every_input_t::MOUSE, button});
  for (int button = 0; button < GP2X_BUTTONS; button++)
    all.push_back({every_input_t::BUTTON, button});
  for (int key = 0; key < KEY_LAST; key++) {
    all.push_back({every_input_t::KEY, key});
    all.push_back({every_input_t::CONTROL_KEY, key});
  }
  return all;
}

TEST(Replay, EveryInputIsRecordedAndPlaysBack) {
  const std::string data = temp_dir(); /* what the saves write, the open reads */
  const char *old_home = getenv("XDG_DATA_HOME");
  const std::string saved_home = old_home ? old_home : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  play_start(21);
  const std::vector<every_input_t> inputs = every_input();
  size_t next = 0;
  bool releasing = false; /* the input's press went out last frame */
  int frames = 0;
  const std::vector<uint8_t> bytes = record_game(3 * (int)inputs.size(), [&](int f) {
    if (next == inputs.size())
      return;
    frames = f;
    const every_input_t &in = inputs[next];
    if (in.kind == every_input_t::CONTROL) {
      if (toolbar_help_page) {
        tap(SDLK_ESCAPE);
        return;
      }
      if (!pause_flag) {
        tap(SDLK_p);
        return;
      }
      const toolbar_control_t &c = toolbar_controls[in.value];
      const int x = display_box_x + SANDBOX_WIDTH - DISPLAY_PANEL_WIDTH + c.x + c.w / 2;
      const int y = display_box_y + c.y + c.h / 2;
      ASSERT_EQ(toolbar_mouse_place(x, y), in.value) << "the panel is not where it was looked for";
      play_push_mouse_motion(x, y);
      push_mouse_button_at(SDL_BUTTON_LEFT, true, x, y);
      push_mouse_button_at(SDL_BUTTON_LEFT, false, x, y);
      next++;
      return;
    }
    const bool down = !releasing;
    switch (in.kind) {
    case every_input_t::KEY:
    case every_input_t::CONTROL_KEY:
      push_key(in.value, down, in.kind == every_input_t::CONTROL_KEY ? KMOD_LCTRL : 0);
      break;
    case every_input_t::BUTTON:
      play_push_joybutton(in.value, down);
      break;
    default:
      play_push_mouse_motion(display_window_x(100), display_window_y(100));
      push_mouse_button_at(in.value, down, display_window_x(100), display_window_y(100));
      break;
    }
    releasing = down;
    next += down ? 0 : 1;
  });
  ASSERT_EQ(next, inputs.size()) << "not every input went out";
  const uint64_t hash = replay_grid_hash();
  done_flag = 0; /* Start and Return were among them */

  const game_replay_result_t result = replay_bytes(bytes);
  EXPECT_EQ(result.hash, hash);
  EXPECT_EQ(result.first_differing, 0);
  int status = -1;
  const std::string line = report(result, &status);
  EXPECT_EQ(status, 0) << line;
  /* and the file holds each of them */
  const std::vector<bool> clicked = controls_clicked();
  std::vector<bool> keys(KEY_LAST), buttons(GP2X_BUTTONS), mouse(REPLAY_MOUSE_BUTTONS + 1);
  replay_rewind();
  replay_event_t e;
  for (int f = 1; f <= frames; f++)
    while (replay_next_event(f, &e))
      if (e.kind == REPLAY_MOUSE && e.place == REPLAY_PLACE_CONTROL)
        continue;
      else if (e.kind == REPLAY_MOUSE)
        mouse[e.button] = true;
      else if (e.kind == REPLAY_KEY)
        keys[e.sym] = true;
      else if (e.kind == REPLAY_BUTTON && e.button < GP2X_BUTTONS)
        buttons[e.button] = true;
  EXPECT_EQ(std::count(clicked.begin(), clicked.end(), true), TOOLBAR_CONTROLS);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), true), KEY_LAST);
  EXPECT_EQ(std::count(buttons.begin(), buttons.end(), true), GP2X_BUTTONS);
  EXPECT_EQ(std::count(mouse.begin() + 1, mouse.end(), true), REPLAY_MOUSE_BUTTONS);
  if (old_home)
    setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

/* The game binary records (on SDL's dummy video, stopped by SIGINT as by a
   window's close) and plays its own replay back headless to a match. */
TEST(Replay, TheGameRecordsAndPlaysBack) {
  const std::string dir = temp_dir();
  const std::string file = dir + "/game.tgr";
  const std::string env = "SDL_VIDEODRIVER=dummy XDG_DATA_HOME='" + dir + "' ";
  std::string out = run_output(env + "timeout -s INT 1 " TUMBLEGRIT_BINARY " --quiet --record '" +
                               file + "' 2>&1");
  EXPECT_NE(out.find("Recorded "), std::string::npos) << out;
  out = run_output(env + TUMBLEGRIT_BINARY " --headless --replay '" + file +
                   "' 2>&1; echo status=$?");
  EXPECT_NE(out.find(": match\nstatus=0"), std::string::npos) << out;
}

/* A game is kept at the pace it ran at, and an unpaced one (fps 0) at the
   game's own: every reader plays a replay at a pace it can divide by. */
TEST(Replay, AGameIsKeptAtAPaceEveryReaderTakes) {
  const struct {
    int ran, kept;
  } paces[] = {{0, GAME_FPS_DEFAULT},       {-3, GAME_FPS_DEFAULT}, {1, 1}, {7, 7}, {60, 60},
               {GAME_FPS_MAX, GAME_FPS_MAX}};
  for (const auto &pace : paces) {
    SCOPED_TRACE(pace.ran);
    ASSERT_TRUE(replay_record_open_memory(recorded.data(), recorded.size(), 7, pace.ran, nullptr));
    char message[REPLAY_MESSAGE_SIZE];
    ASSERT_TRUE(replay_record_close(5, message, sizeof message)) << message;
    ASSERT_TRUE(replay_load(recorded.data(), replay_record_size(), message, sizeof message))
        << message;
    EXPECT_EQ(replay_fps(), pace.kept);
  }
  /* a refused file leaves no pace of its own behind */
  const std::vector<uint8_t> none = small_replay_at(0);
  char message[REPLAY_MESSAGE_SIZE];
  EXPECT_FALSE(replay_load(none.data(), none.size(), message, sizeof message));
  EXPECT_EQ(replay_fps(), GAME_FPS_DEFAULT);
}

/* The game run unpaced (--fps 0) and recorded writes a replay that the game
   plays back at its own pace, to a match. */
TEST(Replay, TheGameRunUnpacedRecordsAReplayItPlays) {
  const std::string dir = temp_dir();
  const std::string file = dir + "/unpaced.tgr";
  const std::string env = "SDL_VIDEODRIVER=dummy XDG_DATA_HOME='" + dir + "' ";
  std::string out = run_output(
      env + "timeout -s INT 1 " TUMBLEGRIT_BINARY " --quiet --fps 0 --record '" + file + "' 2>&1");
  EXPECT_NE(out.find("Recorded "), std::string::npos) << out;
  char message[REPLAY_MESSAGE_SIZE];
  ASSERT_TRUE(replay_load_file(file.c_str(), message, sizeof message)) << message;
  EXPECT_EQ(replay_fps(), GAME_FPS_DEFAULT);
  out = run_output(env + TUMBLEGRIT_BINARY " --headless --replay '" + file +
                   "' 2>&1; echo status=$?");
  EXPECT_NE(out.find(": match\nstatus=0"), std::string::npos) << out;
}

/* The corpus's files, as the build found them (a list, not a directory
   read: a 32-bit program under qemu cannot read a directory of a 64-bit
   file system whose entries have 64-bit offsets). */
std::vector<std::string> corpus_files(void) {
  std::vector<std::string> files;
  std::string list = TUMBLEGRIT_REPLAYS;
  for (size_t at = 0; at < list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos)
      end = list.size();
    const std::string path = list.substr(at, end - at);
    files.push_back(path.substr(path.rfind('/') + 1));
    at = end + 1;
  }
  return files;
}

TEST(Replay, TheCorpusHasItsGames) {
  EXPECT_GE(corpus_files().size(), 4u);
}

/* One game of the corpus was played in the window with a click on every
   control of the toolbar, save, open, undo and redo included. */
TEST(Replay, TheCorpusClicksEveryControlInTheWindow) {
  char message[REPLAY_MESSAGE_SIZE];
  ASSERT_TRUE(
      replay_load_file(TUMBLEGRIT_REPLAYS_DIR "/every-control.tgr", message, sizeof message))
      << message;
  const std::vector<bool> clicked = controls_clicked();
  for (int i = 0; i < TOOLBAR_CONTROLS; i++)
    EXPECT_TRUE(clicked[i]) << "control " << i << " is not clicked";
}

/* Every recorded game of the corpus, played by this build, ends on the hash
   it was recorded with: the x86 build under ctest, the ARM one under qemu. */
class ReplayCorpus : public ::testing::TestWithParam<std::string> {};

/* Played while recording, a game is recorded again as it was: the same
   records, boxes and end (the game's version in the header aside). */
TEST_P(ReplayCorpus, EndsOnItsRecordedHash) {
  play_start(1);
  const std::string path = TUMBLEGRIT_REPLAYS_DIR "/" + GetParam();
  char message[REPLAY_MESSAGE_SIZE];
  ASSERT_TRUE(replay_load_file(path.c_str(), message, sizeof message)) << message;
  static uint8_t start[REPLAY_BOX_CELLS];
  const bool opened = replay_start_box(start);
  ASSERT_TRUE(replay_record_open_memory(recorded.data(), recorded.size(), replay_seed(),
                                        replay_fps(), opened ? start : nullptr));
  const game_replay_result_t result = game_replay_headless();
  ASSERT_TRUE(replay_record_close(result.frames, message, sizeof message)) << message;
  const std::vector<uint8_t> original = file_get(path);
  const std::vector<uint8_t> again(recorded.begin(), recorded.begin() + replay_record_size());
  ASSERT_GT(original.size(), 30u);
  /* past the version (its length at byte 9), up to the checksum */
  const size_t from = 10u + original[9], again_from = 10u + again[9];
  EXPECT_TRUE(original.size() - from == again.size() - again_from &&
              std::equal(original.begin() + from, original.end() - 4, again.begin() + again_from))
      << "recorded again in " << again.size() << " bytes, not " << original.size();
  int status = -1;
  const std::string line = report(result, &status);
  EXPECT_EQ(status, 0) << line;
  EXPECT_GT(replay_frames(), 2400) << "most of a minute of play";
}

INSTANTIATE_TEST_SUITE_P(Games, ReplayCorpus, ::testing::ValuesIn(corpus_files()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           std::string name = info.param.substr(0, info.param.size() - 4);
                           for (char &c : name)
                             if (!isalnum((unsigned char)c))
                               c = '_';
                           return name;
                         });

} // namespace
