// Saved states: a game goes on from a state bit for bit as it went on from
// the save, with every kind of input held across it, and a corpus game
// played back goes on to its recorded hash; a state saved again after a
// load is the same bytes; a damaged, truncated or foreign state, or one
// holding what the game cannot, is refused and the game carries on as it was.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "game.h"
#include "gp2xbuttons.h"
#include "gp2xkeyboard.h"
#include "headless.h"
#include "history.h"
#include "keep.h"
#include "keys.h"
#include "particle-counter.h"
#include "pause.h"
#include "pen.h"
#include "play.h"
#include "replay.h"
#include "sandbox.h"
#include "serial.h"
#include "state.h"
#include "gp2xstick.h"
#include "toolbar.h"
#include "tools.h"

#ifndef TUMBLEGRIT_REPLAYS_DIR
#error "TUMBLEGRIT_REPLAYS_DIR must name the corpus of replays"
#endif

namespace {

/* A host's own fields, as the libretro core keeps its input: twelve bytes,
   the first a flag, the last two a 16-bit number below 1000. */
struct host_t {
  uint8_t bytes[12];
};

host_t test_host; /* the host's record, which its section writes and reads */

void test_host_write(serial_writer_t *out) {
  for (const uint8_t byte : test_host.bytes)
    out->u8(byte);
}

void test_host_read(serial_reader_t *in, bool apply) {
  host_t read;
  read.bytes[0] = in->flag("the host's flag is neither on nor off");
  for (int i = 1; i < 12; i++)
    read.bytes[i] = in->u8();
  in->check((read.bytes[10] | read.bytes[11] << 8) < 1000, "the host's number is out of range");
  if (apply && in->ok())
    test_host = read;
}

constexpr state_host_t test_host_state = {sizeof(host_t), test_host_write, test_host_read};

std::vector<uint8_t> state_save_now(const host_t &host = {}) {
  std::vector<uint8_t> bytes(state_size_max(&test_host_state));
  char message[STATE_MESSAGE_SIZE] = "";
  test_host = host;
  const size_t size =
      state_save(bytes.data(), bytes.size(), &test_host_state, message, sizeof message);
  EXPECT_GT(size, 0u) << message;
  return bytes;
}

bool state_load_now(const std::vector<uint8_t> &bytes, host_t *host, std::string *why = nullptr) {
  char message[STATE_MESSAGE_SIZE] = "";
  test_host = *host;
  const bool loaded =
      state_load(bytes.data(), bytes.size(), &test_host_state, message, sizeof message);
  *host = test_host;
  if (why)
    *why = message;
  return loaded;
}

uint32_t picture_hash(void) {
  uint32_t h = 2166136261u;
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    const uint16_t *row = (const uint16_t *)((const uint8_t *)screen.pixels + y * screen.pitch);
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      h = (h ^ row[x]) * 16777619u;
  }
  return h;
}

/* What a frame leaves that the player or a later frame can tell. */
struct frame_seen_t {
  uint64_t grid;
  uint32_t picture;
  int pen_x, pen_y, radius, undo, redo;
  bool operator==(const frame_seen_t &o) const {
    return grid == o.grid && picture == o.picture && pen_x == o.pen_x && pen_y == o.pen_y &&
           radius == o.radius && undo == o.undo && redo == o.redo;
  }
};

std::ostream &operator<<(std::ostream &out, const frame_seen_t &s) {
  return out << std::hex << s.grid << "/" << s.picture << std::dec << " pen " << s.pen_x << ","
             << s.pen_y << " r" << s.radius << " undo " << s.undo << " redo " << s.redo;
}

frame_seen_t seen(void) {
  return {replay_grid_hash(),   picture_hash(),      pen.x, pen.y, pen.radius,
          history_undo_count(), history_redo_count()};
}

void key(int sym, bool down, int mod = 0) {
  SDL_Event e = play_key_event(sym, down);
  e.key.keysym.mod = (SDLMod)mod;
  play_push(e);
}

void button(int b, bool down) {
  play_push_joybutton(b, down);
}

/* Every kind of input, with something held across frame SAVE_AT: the stick
   and the paint button, the arrow keys standing in for the stick, the
   console's chord buttons, a Ctrl key, the help, pause, a stamp being
   pasted and the magnifier; strokes undone and redone, flows and the
   radius changed, an element picked, a selection copied. */
constexpr int SAVE_AT = 120;
void held_script(int f) {
  switch (f) {
  case 2:
    play_push_mouse_motion(100, 60);
    key(SDLK_2, true); /* sand */
    key(SDLK_2, false);
    play_push_mouse_button(SDL_BUTTON_LEFT, true);
    break;
  case 20:
    play_push_mouse_motion(160, 90);
    play_push_mouse_button(SDL_BUTTON_LEFT, false);
    break;
  case 25:
    play_push_mouse_motion(40, 40);
    play_push_mouse_button(SDL_BUTTON_RIGHT, true); /* erases */
    play_push_mouse_motion(90, 60);
    play_push_mouse_button(SDL_BUTTON_RIGHT, false);
    break;
  case 30:
    key(SDLK_z, true, KMOD_LCTRL); /* undo, the key held with Ctrl */
    key(SDLK_z, false, KMOD_LCTRL);
    key(SDLK_z, true, KMOD_LCTRL);
    key(SDLK_z, false, KMOD_LCTRL);
    key(SDLK_y, true, KMOD_LCTRL); /* redo one: something left to redo */
    break;
  case 40:
    button(GP2X_BUTTON_VOLUME_UP, true);
    button(GP2X_BUTTON_VOLUME_UP, false);
    button(GP2X_BUTTON_L, true); /* a bigger pen */
    button(GP2X_BUTTON_L, false);
    break;
  case 50:
    key(SDLK_m, true); /* select, and copy */
    key(SDLK_m, false);
    play_push_mouse_motion(90, 50);
    play_push_mouse_button(SDL_BUTTON_LEFT, true);
    play_push_mouse_motion(170, 100);
    break;
  case 53:
    play_push_mouse_button(SDL_BUTTON_LEFT, false);
    key(SDLK_c, true, KMOD_LCTRL);
    key(SDLK_c, false, KMOD_LCTRL);
    key(SDLK_b, true); /* the pen again */
    key(SDLK_b, false);
    key(SDLK_z, true); /* the magnifier */
    key(SDLK_z, false);
    break;
  case 100:
    button(GP2X_BUTTON_B, true); /* painting with the stick, held */
    button(GP2X_BUTTON_DOWN_RIGHT, true);
    key(SDLK_RIGHT, true); /* an arrow held */
    button(GP2X_BUTTON_A, true);
    button(GP2X_BUTTON_X, true); /* both chord buttons held */
    break;
  case 110:
    key(SDLK_F1, true); /* the help shown */
    key(SDLK_F1, false);
    key(SDLK_v, true, KMOD_LCTRL); /* the stamp follows the pointer */
    key(SDLK_v, false, KMOD_LCTRL);
    break;
  case SAVE_AT + 5:
    key(SDLK_y, false, KMOD_LCTRL); /* the release goes where its press went */
    button(GP2X_BUTTON_L, true);    /* with A and X held: undo */
    button(GP2X_BUTTON_L, false);
    break;
  case SAVE_AT + 20:
    button(GP2X_BUTTON_DOWN_RIGHT, false);
    key(SDLK_RIGHT, false);
    button(GP2X_BUTTON_B, false);
    button(GP2X_BUTTON_A, false);
    button(GP2X_BUTTON_X, false);
    key(SDLK_p, true); /* paused */
    key(SDLK_p, false);
    break;
  case SAVE_AT + 40:
    key(SDLK_n, true); /* a step */
    key(SDLK_n, false);
    play_push_mouse_button(SDL_BUTTON_MIDDLE, true); /* picks the element under the pen */
    play_push_mouse_button(SDL_BUTTON_MIDDLE, false);
    break;
  case SAVE_AT + 50:
    key(SDLK_ESCAPE, true); /* the help closed */
    key(SDLK_ESCAPE, false);
    play_push_mouse_motion(240, 160);
    play_push_mouse_button(SDL_BUTTON_LEFT, true); /* the stamp laid down */
    play_push_mouse_button(SDL_BUTTON_LEFT, false);
    break;
  case SAVE_AT + 60:
    key(SDLK_p, true);
    key(SDLK_p, false);
    break;
  default:
    break;
  }
}

constexpr int LAST = SAVE_AT + 150;

/* The frames after SAVE_AT, as they show. */
std::vector<frame_seen_t> play_on(int from) {
  std::vector<frame_seen_t> frames;
  for (int f = from; f <= LAST; f++) {
    held_script(f);
    play_frame(f);
    frames.push_back(seen());
  }
  return frames;
}

TEST(State, AGameGoesOnFromAStateAsItWentOnFromTheSave) {
  play_start(11);
  for (int f = 1; f <= SAVE_AT; f++) {
    held_script(f);
    play_frame(f);
  }
  /* what the state must carry is there to carry */
  ASSERT_TRUE(tools.paste_flag && tools.magnifier_flag && tools.stamp_w > 0);
  ASSERT_TRUE(stick_direction != 0 && pen.draw_flag && toolbar_help_page);
  ASSERT_GE(history_undo_count(), 2);
  /* an input already handed in for the next frame, kept in the state */
  play_push_mouse_motion(150, 100);
  const host_t host = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xe7, 0x03}}; /* 999 */
  const std::vector<uint8_t> saved = state_save_now(host);
  sandbox_sector_t sectors[SANDBOX_SECTORS_COUNT];
  memcpy(sectors, sandbox_sectors, sizeof sectors);
  const std::vector<frame_seen_t> straight = play_on(SAVE_AT + 1);

  /* another game, elsewhere, in another state altogether */
  play_start(5);
  for (int f = 1; f <= 30; f++) {
    if (f == 3)
      play_push_key_tap(SDLK_p);
    play_frame(f);
  }
  host_t back = {};
  ASSERT_TRUE(state_load_now(saved, &back));
  EXPECT_EQ(memcmp(back.bytes, host.bytes, sizeof host.bytes), 0);
  EXPECT_EQ(memcmp(sectors, sandbox_sectors, sizeof sectors), 0) << "sectors as they were";
  EXPECT_EQ(state_save_now(host), saved) << "saved again: the same bytes";
  const std::vector<frame_seen_t> loaded = play_on(SAVE_AT + 1);
  ASSERT_EQ(loaded.size(), straight.size());
  for (size_t i = 0; i < loaded.size(); i++)
    ASSERT_EQ(loaded[i], straight[i]) << "frame " << SAVE_AT + 1 + i;
  /* it was a game: strokes, a stamp laid down, the pen moved */
  EXPECT_GT(sandbox_particles_count(), 300);
}

/* Saving and loading between every two frames, as a frontend's rewind and
   run-ahead do, changes nothing the game does. */
TEST(State, SavedAndLoadedEveryFrameTheGameIsTheSame) {
  play_start(11);
  std::vector<frame_seen_t> straight;
  for (int f = 1; f <= LAST; f++) {
    held_script(f);
    play_frame(f);
    straight.push_back(seen());
  }
  play_start(11);
  host_t host = {};
  for (int f = 1; f <= LAST; f++) {
    held_script(f);
    play_frame(f);
    ASSERT_TRUE(state_load_now(state_save_now(), &host)) << "frame " << f;
    ASSERT_EQ(seen(), straight[f - 1]) << "frame " << f;
  }
}

/* A corpus game saved half way and loaded into the same replay started
   afresh ends on its recorded hash: every control clicked (saves, opens,
   undo and redo), and every drawing tool (a stamp saved and opened). */
class StateReplay : public ::testing::TestWithParam<const char *> {};

TEST_P(StateReplay, GoesOnFromAStateToItsRecordedHash) {
  const std::string path = std::string(TUMBLEGRIT_REPLAYS_DIR "/") + GetParam();
  char message[REPLAY_MESSAGE_SIZE];
  ASSERT_TRUE(replay_load_file(path.c_str(), message, sizeof message)) << message;
  play_start(1);
  game_replay_start();
  const int half = replay_frames() / 2;
  for (int f = 1; f <= half; f++)
    ASSERT_EQ(game_replay_frame(headless_clock()), 1);
  const std::vector<uint8_t> saved = state_save_now();
  while (game_replay_frame(headless_clock()) >= 0) {
  }
  const game_replay_result_t straight = game_replay_result;
  ASSERT_EQ(straight.frames, replay_frames());
  ASSERT_EQ(straight.hash, replay_final_hash());

  game_replay_start();
  for (int f = 1; f <= 100; f++)
    game_replay_frame(headless_clock());
  host_t host = {};
  ASSERT_TRUE(state_load_now(saved, &host));
  while (game_replay_frame(headless_clock()) >= 0) {
  }
  EXPECT_EQ(game_replay_result.frames, straight.frames);
  EXPECT_EQ(game_replay_result.hash, straight.hash);
  EXPECT_EQ(game_replay_result.first_differing, 0);

  /* another replay loaded: the state's replay is not there to go on with */
  play_start(1);
  ASSERT_TRUE(replay_load_file(TUMBLEGRIT_REPLAYS_DIR "/opened-box.tgr", message, sizeof message))
      << message;
  std::string why;
  EXPECT_FALSE(state_load_now(saved, &host, &why));
  EXPECT_NE(why.find("another replay"), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Corpus, StateReplay,
                         ::testing::Values("every-control.tgr", "every-tool.tgr"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param).substr(6, 4) == "cont"
                                      ? std::string("EveryControl")
                                      : std::string("EveryTool");
                         });

/* ---- refused states ---- */

/* Where a section's fields begin in a state, by its tag. */
size_t section_fields(const std::vector<uint8_t> &bytes, const char *tag) {
  size_t at = STATE_HEADER_SIZE;
  while (at + STATE_SECTION_HEAD <= bytes.size()) {
    const uint32_t length =
        bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | (uint32_t)bytes[at + 7] << 24;
    if (memcmp(&bytes[at], tag, 4) == 0)
      return at + STATE_SECTION_HEAD;
    at += STATE_SECTION_HEAD + length;
  }
  ADD_FAILURE() << "no section " << tag;
  return 0;
}

/* The checksum again, after a test changed a field on purpose. */
void seal(std::vector<uint8_t> *bytes) {
  const uint8_t *b = bytes->data();
  const uint32_t payload = b[12] | b[13] << 8 | b[14] << 16 | (uint32_t)b[15] << 24;
  const uint32_t crc = (uint32_t)crc32(0, b + STATE_HEADER_SIZE, payload);
  for (int i = 0; i < 4; i++)
    (*bytes)[16 + i] = (uint8_t)(crc >> (8 * i));
}

uint32_t payload_size(const std::vector<uint8_t> &bytes) {
  return bytes[12] | bytes[13] << 8 | bytes[14] << 16 | (uint32_t)bytes[15] << 24;
}

struct refusal_t {
  const char *name;
  void (*spoil)(std::vector<uint8_t> *state);
  const char *said; /* a part of the message */
};

const refusal_t refusals[] = {
    {"Empty", [](std::vector<uint8_t> *s) { s->clear(); }, "not a state of this game"},
    {"AnotherMagic", [](std::vector<uint8_t> *s) { (*s)[0] = 'P'; }, "not a state of this game"},
    {"ALaterFormat", [](std::vector<uint8_t> *s) { (*s)[8]++; }, "this game reads format"},
    {"Truncated",
     [](std::vector<uint8_t> *s) { s->resize(STATE_HEADER_SIZE + payload_size(*s) - 1); },
     "truncated"},
    {"AByteFlipped", [](std::vector<uint8_t> *s) { (*s)[section_fields(*s, "GRID") + 5000] ^= 4; },
     "checksum"},
    {"ACellOfNoElement",
     [](std::vector<uint8_t> *s) {
       (*s)[section_fields(*s, "GRID") + 5000] = 0x0c;
       seal(s);
     },
     "a cell of the box names no element"},
    {"AFieldCellMarkedAsMoved",
     [](std::vector<uint8_t> *s) {
       (*s)[section_fields(*s, "GRID") + 5000] |= 0x80;
       seal(s);
     },
     "marked"},
    {"APenOfRadiusNaught",
     [](std::vector<uint8_t> *s) {
       memset(&(*s)[section_fields(*s, "PEN_") + 8], 0, 4);
       seal(s);
     },
     "radius"},
    {"APenOffTheBox",
     [](std::vector<uint8_t> *s) {
       (*s)[section_fields(*s, "PEN_") + 1] = 0x40; /* x = 16384 */
       seal(s);
     },
     "the pen is off the box"},
    {"MoreRedoThanTheRingHolds",
     [](std::vector<uint8_t> *s) {
       (*s)[section_fields(*s, "UNDO") + 1] = HISTORY_SLOTS + 1;
       seal(s);
     },
     "undo steps"},
    {"AFlowAboveOne",
     [](std::vector<uint8_t> *s) {
       const float two = 2.0f;
       memcpy(&(*s)[section_fields(*s, "SWCH") + 1], &two, 4);
       seal(s);
     },
     "flow"},
    {"AHelpPageBeyondTheLast",
     [](std::vector<uint8_t> *s) {
       (*s)[section_fields(*s, "SWCH") + EMITTERS_COUNT * 5 + 2] = TOOLBAR_HELP_PAGES + 1;
       seal(s);
     },
     "the help shows no such page"},
    {"ARandomPlaceOffItsLine",
     [](std::vector<uint8_t> *s) {
       (*s)[section_fields(*s, "RAND") + 4096 + 1] = 0x20;
       seal(s);
     },
     "random sequence"},
    {"AReplayPlayingThatIsNotLoaded",
     [](std::vector<uint8_t> *s) {
       (*s)[section_fields(*s, "RPLY")] = 1;
       seal(s);
     },
     "another replay"},
    {"ASectionMissing",
     [](std::vector<uint8_t> *s) {
       memcpy(&(*s)[section_fields(*s, "STIK") - STATE_SECTION_HEAD], "XXXX", 4);
       seal(s);
     },
     "no STIK section"},
};

class StateRefused : public ::testing::TestWithParam<refusal_t> {};

/* The game goes on after the refusal exactly as a game that was never
   asked to load: both its box and what the host gave to be filled. */
TEST_P(StateRefused, AndTheGameCarriesOnAsItWas) {
  play_start(11);
  for (int f = 1; f <= SAVE_AT; f++) {
    held_script(f);
    play_frame(f);
  }
  const uint8_t none[1] = {0};
  char message[REPLAY_MESSAGE_SIZE];
  replay_load(none, sizeof none, message, sizeof message); /* no replay loaded */
  const std::vector<uint8_t> before = state_save_now();
  std::vector<uint8_t> spoilt = before;
  GetParam().spoil(&spoilt);
  host_t host = {{9, 9, 9}};
  std::string why;
  EXPECT_FALSE(state_load_now(spoilt, &host, &why));
  EXPECT_NE(why.find(GetParam().said), std::string::npos) << why;
  EXPECT_EQ(host.bytes[0], 9) << "the host's bytes untouched";
  EXPECT_EQ(state_save_now(), before) << "the game as it was";
}

INSTANTIATE_TEST_SUITE_P(Spoilt, StateRefused, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<refusal_t> &info) {
                           return std::string(info.param.name);
                         });

/* A host that keeps other fields than the state's is another kind of host;
   a host can refuse its own fields, and nothing is put back. */
TEST(State, AStateOfAnotherKindOfHostIsRefused) {
  play_start(3);
  play_frame(1);
  const std::vector<uint8_t> saved = state_save_now();
  const state_host_t other = {4, [](serial_writer_t *out) { out->u32(0); },
                              [](serial_reader_t *in, bool) { in->u32(); }};
  char message[STATE_MESSAGE_SIZE];
  EXPECT_FALSE(state_load(saved.data(), saved.size(), &other, message, sizeof message));
  EXPECT_STREQ(message, "saved by another kind of host");
  EXPECT_FALSE(state_load(saved.data(), saved.size(), nullptr, message, sizeof message));
  EXPECT_STREQ(message, "saved by another kind of host");
  /* the host's own fields are its to judge, before anything is put back */
  play_frame(2);
  const std::vector<uint8_t> now = state_save_now();
  const state_host_t refusing = {sizeof(host_t), test_host_write, [](serial_reader_t *in, bool) {
                                   in->take(sizeof(host_t));
                                   in->check(false, "saved with other content");
                                 }};
  EXPECT_FALSE(state_load(saved.data(), saved.size(), &refusing, message, sizeof message));
  EXPECT_STREQ(message, "HOST: saved with other content");
  EXPECT_EQ(state_save_now(), now);
}

/* The host's fields travel as the game's do: its section holds them one by
   one at their widths, little-endian, whatever the machine; one it cannot
   take is refused with its message, and neither the game nor the host's
   record changes. */
TEST(State, TheHostsFieldsAreItsSectionFieldByField) {
  play_start(3);
  play_frame(1);
  const host_t host = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xe7, 0x03}};
  const std::vector<uint8_t> saved = state_save_now(host);
  const size_t at = section_fields(saved, "HOST");
  const uint32_t length =
      saved[at - 4] | saved[at - 3] << 8 | saved[at - 2] << 16 | (uint32_t)saved[at - 1] << 24;
  ASSERT_EQ(length, sizeof(host_t));
  EXPECT_EQ(std::vector<uint8_t>(saved.begin() + at, saved.begin() + at + length),
            std::vector<uint8_t>(host.bytes, host.bytes + sizeof host.bytes));
  EXPECT_EQ(at + length, STATE_HEADER_SIZE + payload_size(saved)) << "the last section";

  const struct {
    size_t field;
    uint8_t value;
    const char *said;
  } spoils[] = {
      {0, 2, "HOST: the host's flag is neither on nor off"},
      {11, 0x04, "HOST: the host's number is out of range"}, /* 1255 */
  };
  for (const auto &spoil : spoils) {
    std::vector<uint8_t> spoilt = saved;
    spoilt[at + spoil.field] = spoil.value;
    seal(&spoilt);
    host_t back = {{7}};
    std::string why;
    EXPECT_FALSE(state_load_now(spoilt, &back, &why)) << spoil.said;
    EXPECT_EQ(why, spoil.said);
    EXPECT_EQ(back.bytes[0], 7) << "the host's record untouched";
    EXPECT_EQ(state_save_now(host), saved) << "the game as it was";
  }
}

/* A host that writes fewer fields than it names would make its own states
   another host's: the save stops there. */
TEST(StateDeathTest, AHostWritingOtherThanItsSizeAborts) {
  play_start(3);
  play_frame(1);
  const state_host_t short_host = {4, [](serial_writer_t *out) { out->u16(0); },
                                   [](serial_reader_t *in, bool) { in->u32(); }};
  std::vector<uint8_t> bytes(state_size_max(&short_host));
  char message[STATE_MESSAGE_SIZE];
  EXPECT_DEATH(state_save(bytes.data(), bytes.size(), &short_host, message, sizeof message),
               "host_written == state_host_bytes\\(host\\)");
}

/* The room a host reserves holds a state with every undo step kept and a
   box staged; less room is refused, never overrun. */
TEST(State, TheRoomReservedHoldsTheLargestState) {
  play_start(3);
  for (int f = 1; f <= HISTORY_STEPS + 10; f++) {
    play_push_key_tap(SDLK_SPACE); /* a clear: an undo step each */
    play_frame(f);
  }
  EXPECT_EQ(history_undo_count(), HISTORY_STEPS);
  std::vector<uint8_t> bytes(state_size_max(nullptr) + 64, 0xee);
  char message[STATE_MESSAGE_SIZE];
  const size_t size =
      state_save(bytes.data(), state_size_max(nullptr), nullptr, message, sizeof message);
  ASSERT_GT(size, 0u) << message;
  EXPECT_GT(size, (size_t)HISTORY_STEPS * HISTORY_STEP_BYTES);
  EXPECT_EQ(bytes[state_size_max(nullptr)], 0xee) << "written past the room";
  EXPECT_EQ(state_save(bytes.data(), state_size_max(nullptr) - 1, nullptr, message, sizeof message),
            0u);
  EXPECT_STREQ(message, "no room for a state");
}

/* ---- every state a game passes through ---- */

/* A state's payload size and checksum, from its header: two states alike
   in these are the same bytes but for a one-in-four-billion chance. */
uint64_t state_print(const std::vector<uint8_t> &bytes) {
  uint64_t print = 0;
  for (int i = 0; i < 8; i++)
    print |= (uint64_t)bytes[12 + i] << (8 * i);
  return print;
}

/* A game played twice from its start, `frame` playing frame N (false when
   the game has ended): straight, keeping each state's checksum, before the
   first frame and after every one; then with every one of those states
   loaded back at once, as a frontend's rewind or run-ahead does. Each load
   must succeed, and the second game's states must be the first's, byte for
   byte, frame by frame: a state that changes what comes after shows there.
   Returns the frames played. */
template <typename start_t, typename frame_t> int states_every_frame(start_t start, frame_t frame) {
  std::vector<uint64_t> straight;
  start();
  straight.push_back(state_print(state_save_now()));
  while (frame((int)straight.size()))
    straight.push_back(state_print(state_save_now()));
  start();
  host_t host = {};
  for (size_t f = 0;; f++) {
    const std::vector<uint8_t> saved = state_save_now();
    if (f >= straight.size() || state_print(saved) != straight[f]) {
      ADD_FAILURE() << "the state after frame " << f << " is not the straight game's";
      return (int)f;
    }
    std::string why;
    if (!state_load_now(saved, &host, &why)) {
      ADD_FAILURE() << "the state after frame " << f << " was not loaded: " << why;
      return (int)f;
    }
    if (!frame((int)f + 1)) {
      EXPECT_EQ(f + 1, straight.size()) << "both games end at one frame";
      return (int)f;
    }
  }
}

class StateEveryFrame : public ::testing::TestWithParam<const char *> {};

/* The corpus games of every control, of every tool and of a box opened at
   the start, saved and loaded between every two frames, go on to their
   recorded hashes through every checkpoint. */
TEST_P(StateEveryFrame, ACorpusGameGoesOnAlikeFromEveryStateItPassesThrough) {
  const std::string path = std::string(TUMBLEGRIT_REPLAYS_DIR "/") + GetParam();
  char message[REPLAY_MESSAGE_SIZE];
  ASSERT_TRUE(replay_load_file(path.c_str(), message, sizeof message)) << message;
  const int frames = states_every_frame(
      [] {
        play_start(1);
        game_replay_start();
      },
      [](int) { return game_replay_frame(headless_clock()) >= 0; });
  EXPECT_EQ(frames, replay_frames());
  EXPECT_EQ(game_replay_result.frames, replay_frames());
  EXPECT_EQ(game_replay_result.hash, replay_final_hash());
  EXPECT_EQ(game_replay_result.first_differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, StateEveryFrame,
                         ::testing::Values("every-control.tgr", "every-tool.tgr", "opened-box.tgr"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           std::string name;
                           bool upper = true;
                           for (const char *c = info.param; *c && *c != '.'; c++) {
                             if (*c == '-')
                               upper = true;
                             else {
                               name += upper ? (char)toupper(*c) : *c;
                               upper = false;
                             }
                           }
                           return name;
                         });

/* A player pressing anything at all: every key the game binds, every
   console button, the mouse's buttons and wheel anywhere over the box and
   the toolbar (shown while paused), things held across frames and let go
   later; the files it saves and opens in a folder of its own. */
class RandomPlayer {
public:
  explicit RandomPlayer(uint32_t seed) : draw(seed) {
    for (const gp2x_keyboard_key_t &k : gp2x_keyboard_keys)
      keys.push_back(k.key);
    for (int k = 0; k < EVENTHANDLER_KEYS; k++)
      if (map_key[k] || map_key_control[k])
        keys.push_back(k);
  }

  void frame(void) {
    const int events = (int)(draw() % 4);
    for (int i = 0; i < events; i++)
      event();
  }

private:
  std::mt19937 draw;
  std::vector<int> keys;
  std::vector<int> keys_held, buttons_held, mouse_held;
  int mod = 0;

  /* something held, let go: its index, or -1 for a new press */
  static int let_go(std::vector<int> &held, uint32_t r) {
    if (held.empty() || r % 3 != 0)
      return -1;
    const int which = held[r / 3 % held.size()];
    held.erase(std::find(held.begin(), held.end(), which));
    return which;
  }

  void event(void) {
    const uint32_t r = draw();
    switch (r % 8) {
    case 0:
    case 1: {
      int sym = let_go(keys_held, r >> 3);
      const bool down = sym < 0;
      if (down) {
        sym = keys[(r >> 3) % keys.size()];
        keys_held.push_back(sym);
      }
      if (sym == SDLK_LCTRL || sym == SDLK_RCTRL)
        mod = down ? KMOD_LCTRL : 0;
      key(sym, down, mod);
      break;
    }
    case 2: {
      int b = let_go(buttons_held, r >> 3);
      const bool down = b < 0;
      if (down) {
        b = (int)((r >> 3) % GP2X_BUTTONS);
        buttons_held.push_back(b);
      }
      play_push_joybutton(b, down);
      break;
    }
    case 3:
    case 4:
    case 5:
      play_push_mouse_motion((int)((r >> 3) % SANDBOX_WIDTH), (int)((r >> 12) % SANDBOX_HEIGHT));
      break;
    default: {
      int b = let_go(mouse_held, r >> 3);
      const bool down = b < 0;
      if (down) {
        b = 1 + (int)((r >> 3) % 5); /* left, middle, right, the wheel */
        mouse_held.push_back(b);
      }
      play_push_mouse_button(b, down);
      break;
    }
    }
  }
};

TEST(State, ARandomPlayersGameGoesOnAlikeFromEveryStateItPassesThrough) {
  constexpr int FRAMES = 2400;
  char folder[] = "/tmp/tumblegrit-state-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  int run = 0;
  std::optional<RandomPlayer> player;
  const int frames = states_every_frame(
      [&] {
        /* each game its own empty folder, so both open what they saved */
        const std::string place = std::string(folder) + "/" + std::to_string(++run);
        ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
        play_start(17);
        keep_place_set(KEEP_FOLDER_NAMED, place.c_str());
        player.emplace(2026);
      },
      [&](int f) {
        if (f > FRAMES)
          return false;
        player->frame();
        play_frame(f);
        done_flag = 0; /* the game goes on past a quit */
        return true;
      });
  keep_place_set(KEEP_FOLDER_DATA_HOME, nullptr);
  EXPECT_EQ(frames, FRAMES);
}

} // namespace
