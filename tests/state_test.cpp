// Saved states: a game goes on from a state bit for bit as it went on from
// the save, with every kind of input held across it, and a corpus game
// played back goes on to its recorded hash; a state saved again after a
// load is the same bytes; a damaged, truncated or foreign state, or one
// holding what the game cannot, is refused and the game carries on as it was.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display.h"
#include "game.h"
#include "gp2xbuttons.h"
#include "headless.h"
#include "history.h"
#include "keys.h"
#include "particle-counter.h"
#include "pause.h"
#include "pen.h"
#include "play.h"
#include "replay.h"
#include "sandbox.h"
#include "state.h"
#include "gp2xstick.h"
#include "toolbar.h"
#include "tools.h"

#ifndef TUMBLEGRIT_REPLAYS_DIR
#error "TUMBLEGRIT_REPLAYS_DIR must name the corpus of replays"
#endif

namespace {

/* A host's own bytes, as the libretro core keeps its input. */
struct host_t {
  uint8_t bytes[12];
};

std::vector<uint8_t> state_save_now(const host_t &host = {}) {
  std::vector<uint8_t> bytes(state_size_max(sizeof host));
  char message[STATE_MESSAGE_SIZE] = "";
  const size_t size =
      state_save(bytes.data(), bytes.size(), &host, sizeof host, message, sizeof message);
  EXPECT_GT(size, 0u) << message;
  return bytes;
}

bool state_load_now(const std::vector<uint8_t> &bytes, host_t *host, std::string *why = nullptr) {
  char message[STATE_MESSAGE_SIZE] = "";
  const bool loaded =
      state_load(bytes.data(), bytes.size(), host, sizeof *host, nullptr, message, sizeof message);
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
  ASSERT_TRUE(stick_direction != 0 && pen.draw_flag && toolbar_help_flag);
  ASSERT_GE(history_undo_count(), 2);
  /* an input already handed in for the next frame, kept in the state */
  play_push_mouse_motion(150, 100);
  const host_t host = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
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
  host_t host;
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
    {"ALaterFormat", [](std::vector<uint8_t> *s) { (*s)[8]++; }, "this game reads format 2"},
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

/* A host that keeps other bytes than the state's is another kind of host;
   a host can refuse its own bytes, and nothing is put back. */
TEST(State, AStateOfAnotherKindOfHostIsRefused) {
  play_start(3);
  play_frame(1);
  const std::vector<uint8_t> saved = state_save_now();
  uint8_t other[4];
  char message[STATE_MESSAGE_SIZE];
  EXPECT_FALSE(state_load(saved.data(), saved.size(), other, sizeof other, nullptr, message,
                          sizeof message));
  EXPECT_STREQ(message, "saved by another kind of host");
  /* the host's own bytes are its to judge, before anything is put back */
  play_frame(2);
  const std::vector<uint8_t> now = state_save_now();
  host_t host = {};
  const auto refuse = [](const void *) -> const char * { return "saved with other content"; };
  EXPECT_FALSE(
      state_load(saved.data(), saved.size(), &host, sizeof host, refuse, message, sizeof message));
  EXPECT_STREQ(message, "saved with other content");
  EXPECT_EQ(state_save_now(), now);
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
  std::vector<uint8_t> bytes(state_size_max(0) + 64, 0xee);
  char message[STATE_MESSAGE_SIZE];
  const size_t size =
      state_save(bytes.data(), state_size_max(0), nullptr, 0, message, sizeof message);
  ASSERT_GT(size, 0u) << message;
  EXPECT_GT(size, (size_t)HISTORY_STEPS * HISTORY_STEP_BYTES);
  EXPECT_EQ(bytes[state_size_max(0)], 0xee) << "written past the room";
  EXPECT_EQ(state_save(bytes.data(), state_size_max(0) - 1, nullptr, 0, message, sizeof message),
            0u);
  EXPECT_STREQ(message, "no room for a state");
}

} // namespace
