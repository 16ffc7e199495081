/*
** Fuzz target: the input bytes spoil a saved state, which is then loaded
** into a game, as the libretro core's frontend hands a state file in.
**
** The state is one the game saved itself after a short game (strokes, undo
** steps and a redo, the emitters, a paused frame, input waiting), so the
** fuzzer starts from a state whose every section the loader reads. The
** input is read as:
**
**   byte 0       bit 0: seal the spoilt state (its size and checksum made
**                right, so that the fuzzer reaches the sections' fields);
**                bit 1: cut it at the place given by bytes 1 to 3
**   bytes 1..3   where to cut, modulo the state's size
**   then         edits, 4 bytes each: a place (3 bytes, modulo the state's
**                size) and the byte to put there
**
** A refused state must say why in one line and leave the game exactly as it
** was (it saves the same bytes again). An accepted one must give a game
** whose frames keep every invariant of the box; then the saved state goes
** back in, which must be accepted.
*/
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game.h"
#include "codec.h"
#include "invariants.h"
#include "keys.h"
#include "play.h"
#include "replay.h"
#include "serial.h"
#include "state.h"

/* The replay driver's knob for the frame target; no frame here is timed. */
double fuzz_frame_cpu_limit = 0;

namespace {

/* A host's own fields, as the core keeps its input: a byte each, the
   first a flag. */
constexpr size_t FUZZ_HOST = 8;
uint8_t fuzz_host[FUZZ_HOST];

void fuzz_host_write(serial_writer_t *out) {
  for (const uint8_t field : fuzz_host)
    out->u8(field);
}

void fuzz_host_read(serial_reader_t *in, bool apply) {
  uint8_t fields[FUZZ_HOST];
  fields[0] = in->flag("the host's flag is neither on nor off");
  for (size_t i = 1; i < FUZZ_HOST; i++)
    fields[i] = in->u8();
  if (apply && in->ok())
    memcpy(fuzz_host, fields, sizeof fuzz_host);
}

constexpr state_host_t fuzz_host_state = {FUZZ_HOST, fuzz_host_write, fuzz_host_read};

std::vector<uint8_t> base;  /* the state the game saved */
size_t base_used = 0;       /* of which its bytes */
std::vector<uint8_t> again; /* saved again, to compare */
int frame = 0;

void fuzz_fail(const char *what, const char *detail = "") {
  fprintf(stderr, "fuzz_state: %s%s\n", what, detail);
  abort();
}

size_t save_into(std::vector<uint8_t> *bytes) {
  char message[STATE_MESSAGE_SIZE];
  const uint8_t host[FUZZ_HOST] = {1, 2, 3, 4, 5, 6, 7, 8};
  memcpy(fuzz_host, host, sizeof fuzz_host);
  const size_t used =
      state_save(bytes->data(), bytes->size(), &fuzz_host_state, message, sizeof message);
  if (!used)
    fuzz_fail("the game's state was not saved: ", message);
  return used;
}

/* A short game with something in every section. */
void base_make(void) {
  play_start(7);
  for (frame = 1; frame <= 40; frame++) {
    if (frame == 2) {
      play_push_mouse_motion(100, 80);
      play_push_key_tap(SDLK_2);
      play_push_mouse_button(SDL_BUTTON_LEFT, true);
    } else if (frame == 10) {
      play_push_mouse_motion(180, 120);
      play_push_mouse_button(SDL_BUTTON_LEFT, false);
    } else if (frame == 15 || frame == 20) {
      play_push_key_tap(SDLK_SPACE);
    } else if (frame == 25) {
      SDL_Event undo = play_key_event(SDLK_z, true);
      undo.key.keysym.mod = KMOD_LCTRL;
      play_push(undo);
    } else if (frame == 30) {
      play_push_key_tap(SDLK_p);
    }
    play_frame(frame);
  }
  play_push_mouse_motion(20, 20); /* waiting for the next frame */
  base.assign(state_size_max(&fuzz_host_state), 0);
  again.assign(base.size(), 0);
  base_used = save_into(&base);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  base_make();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (base.empty())
    base_make();
  static std::vector<uint8_t> spoilt;
  spoilt.assign(base.begin(), base.begin() + base_used);
  const uint8_t how = size > 0 ? data[0] : 0;
  for (size_t at = 4; at + 4 <= size; at += 4) {
    const uint32_t place =
        (data[at] | data[at + 1] << 8 | (uint32_t)data[at + 2] << 16) % base_used;
    spoilt[place] = data[at + 3];
  }
  if ((how & 2) && size >= 4)
    spoilt.resize((data[1] | data[2] << 8 | (uint32_t)data[3] << 16) % base_used);
  if ((how & 1) && spoilt.size() >= STATE_HEADER_SIZE) {
    const uint32_t payload = (uint32_t)(spoilt.size() - STATE_HEADER_SIZE);
    for (int i = 0; i < 4; i++)
      spoilt[12 + i] = (uint8_t)(payload >> (8 * i));
    const uint32_t crc = codec_crc(0, spoilt.data() + STATE_HEADER_SIZE, payload);
    for (int i = 0; i < 4; i++)
      spoilt[16 + i] = (uint8_t)(crc >> (8 * i));
  }
  memset(fuzz_host, 0, sizeof fuzz_host);
  char message[STATE_MESSAGE_SIZE] = "";
  if (!state_load(spoilt.data(), spoilt.size(), &fuzz_host_state, message, sizeof message)) {
    if (!message[0] || strchr(message, '\n'))
      fuzz_fail("a refusal without its one line");
    for (const uint8_t field : fuzz_host)
      if (field != 0)
        fuzz_fail("a refused state wrote the host's fields");
    if (save_into(&again) != base_used || memcmp(again.data(), base.data(), base_used) != 0)
      fuzz_fail("a refused state changed the game: ", message);
    return 0;
  }
  /* accepted: a game that keeps every invariant */
  for (int f = 0; f < 3; f++) {
    play_frame(frame + f);
    done_flag = 0;
    if (const char *breach = invariants_breach())
      fuzz_fail("after a loaded state: ", breach);
  }
  if (!state_load(base.data(), base.size(), &fuzz_host_state, message, sizeof message))
    fuzz_fail("the game's own state was refused: ", message);
  return 0;
}
