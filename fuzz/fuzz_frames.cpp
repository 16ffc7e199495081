/*
** Fuzz target: the input bytes are a player. They become SDL events handed
** to the game as a host hands them, interleaved with whole frames of the
** real game on the headless host (dispatch, stick, pen, emitters, update,
** draw, the toolbar), and after every frame the shared invariants are
** checked; the first breach aborts with its text.
**
** Every input starts from the same freshly started game with a fixed seed,
** so an input always replays the same way. The quit flag is cleared after
** each frame, so a close request or the quit button does not end the run.
**
** The bytes are read as a list of commands; a command's arguments follow
** it, and reading past the end gives zeros:
**
**   byte % 16   command              arguments
**   0, 1        key down, up         2 bytes: key value, taken modulo 323
**   2, 3        bound key down, up   1 byte: which of the keys the game binds:
**                                    the 19 console stand-ins in button
**                                    order, then the others by key value
**   4           mouse motion         2 + 2 bytes: x, y (0..65535)
**   5, 6        mouse button down/up 1 byte: button (0..255)
**   7, 8        joy button down, up  1 byte: button (0..255), 1 byte: joystick
**   9           joy axis             joystick, axis, 2 bytes: value
**   10          joy hat              joystick, hat, value
**   11          joy ball             joystick, ball, 2 + 2 bytes: x, y motion
**   12          window close         none
**   13          any event type       1 byte: type (0..31), the rest zero (a
**                                    window-manager event points at a blank
**                                    message, as SDL requires)
**   14          one frame            none
**   15          several frames       1 byte: 1 + byte % 8 frames
**
** The events still queued at the end get one last frame. At most
** FUZZ_FRAMES_MAX frames run per input, to keep each run short. A frame that
** takes more than fuzz_frame_cpu_limit seconds of processor time (not wall
** time, which a busy machine stretches) is a finding like a broken invariant.
*/
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "eventhandler.h"
#include "gp2xkeyboard.h"
#include "invariants.h"
#include "game.h"
#include "play.h"

namespace {

constexpr unsigned int FUZZ_SEED = 20240601u;
constexpr int FUZZ_FRAMES_MAX = 16;
} // namespace

/* The processor time a frame may take before it counts as stalled: a frame
   on a full box takes a few hundredths of a second under the sanitizers;
   a flood of big strokes once took seconds. The corpus replay, which also
   runs under emulation, sets no limit (0). */
double fuzz_frame_cpu_limit = 0.5;

namespace {

struct Reader {
  const uint8_t *data;
  size_t size;
  size_t at = 0;

  bool done() const { return at >= size; }
  uint8_t u8() { return at < size ? data[at++] : 0; }
  uint16_t u16() {
    const uint16_t low = u8();
    return (uint16_t)(low | (uint16_t)(u8() << 8));
  }
};

int frames_run = 0;

/* What the whole session ran, printed when the fuzzer exits: libFuzzer
   reports inputs a second, these say how much game that was. */
struct {
  long inputs, frames, events;
  struct timespec start;
} totals;

double seconds_since(const struct timespec &start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9;
}

void totals_print(void) {
  const double seconds = seconds_since(totals.start);
  fprintf(stderr,
          "fuzz totals: %ld inputs, %ld frames, %ld events in %.0f s: %.1f inputs/s, "
          "%.1f frames/s, %.1f events/s\n",
          totals.inputs, totals.frames, totals.events, seconds, totals.inputs / seconds,
          totals.frames / seconds, totals.events / seconds);
}

/* The processor time this thread has used, in seconds: unlike the wall
   clock, other work on the machine does not stretch it. */
double cpu_seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

void frame(void) {
  frames_run++;
  totals.frames++;
  const double began = cpu_seconds();
  play_frame(frames_run);
  const double took = cpu_seconds() - began;
  if (fuzz_frame_cpu_limit > 0 && took > fuzz_frame_cpu_limit) {
    fprintf(stderr, "frame %d took %.2f s of processor time: a stalled frame\n", frames_run, took);
    abort();
  }
  done_flag = 0; /* the run goes on past any quit */
  if (const char *text = invariants_breach()) {
    fprintf(stderr, "invariant broken after frame %d: %s\n", frames_run, text);
    abort();
  }
}

void key(Reader &in, uint8_t type) {
  SDL_Event e = play_event(type);
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = (SDLKey)(in.u16() % SDLK_LAST);
  play_push(e);
}

/* Every key the game binds: the console's stand-ins first, in button order,
   so that a seed's index keeps its key when bindings are added. */
int bound_keys[EVENTHANDLER_KEYS];
int bound_keys_count = 0;

void bound_keys_find(void) {
  for (int i = 0; i < GP2X_BUTTONS; i++)
    bound_keys[bound_keys_count++] = gp2x_keyboard_keys[i].key;
  for (int key = 0; key < EVENTHANDLER_KEYS; key++) {
    bool listed = false;
    for (int i = 0; i < GP2X_BUTTONS; i++)
      listed = listed || gp2x_keyboard_keys[i].key == key;
    if (map_key[key] && !listed)
      bound_keys[bound_keys_count++] = key;
  }
}

void bound_key(Reader &in, bool down) {
  play_push_key(bound_keys[in.u8() % bound_keys_count], down);
}

void mouse_button(Reader &in, uint8_t type) {
  SDL_Event e = play_event(type);
  e.button.button = in.u8();
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  play_push(e);
}

void joy_button(Reader &in, uint8_t type) {
  SDL_Event e = play_event(type);
  e.jbutton.button = in.u8();
  e.jbutton.which = in.u8();
  e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  play_push(e);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  /* the statistics lines every 50 frames would bury the fuzzer's own report */
  const int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    fflush(stdout);
    dup2(null_fd, STDOUT_FILENO);
    close(null_fd);
  }
  play_start(FUZZ_SEED);
  bound_keys_find();
  clock_gettime(CLOCK_MONOTONIC, &totals.start);
  atexit(totals_print);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  play_start(FUZZ_SEED);
  frames_run = 0;
  Reader in{data, size};
  totals.inputs++;
  while (!in.done() && frames_run < FUZZ_FRAMES_MAX) {
    const uint8_t command = in.u8() % 16;
    totals.events += command < 14; /* 14 and 15 run frames */
    switch (command) {
    case 0:
      key(in, SDL_KEYDOWN);
      break;
    case 1:
      key(in, SDL_KEYUP);
      break;
    case 2:
      bound_key(in, true);
      break;
    case 3:
      bound_key(in, false);
      break;
    case 4: {
      SDL_Event e = play_event(SDL_MOUSEMOTION);
      e.motion.x = in.u16();
      e.motion.y = in.u16();
      play_push(e);
      break;
    }
    case 5:
      mouse_button(in, SDL_MOUSEBUTTONDOWN);
      break;
    case 6:
      mouse_button(in, SDL_MOUSEBUTTONUP);
      break;
    case 7:
      joy_button(in, SDL_JOYBUTTONDOWN);
      break;
    case 8:
      joy_button(in, SDL_JOYBUTTONUP);
      break;
    case 9: {
      SDL_Event e = play_event(SDL_JOYAXISMOTION);
      e.jaxis.which = in.u8();
      e.jaxis.axis = in.u8();
      e.jaxis.value = (Sint16)in.u16();
      play_push(e);
      break;
    }
    case 10: {
      SDL_Event e = play_event(SDL_JOYHATMOTION);
      e.jhat.which = in.u8();
      e.jhat.hat = in.u8();
      e.jhat.value = in.u8();
      play_push(e);
      break;
    }
    case 11: {
      SDL_Event e = play_event(SDL_JOYBALLMOTION);
      e.jball.which = in.u8();
      e.jball.ball = in.u8();
      e.jball.xrel = (Sint16)in.u16();
      e.jball.yrel = (Sint16)in.u16();
      play_push(e);
      break;
    }
    case 12:
      play_push_quit();
      break;
    case 13: {
      SDL_Event e = play_event((uint8_t)(in.u8() % SDL_NUMEVENTS));
      /* SDL copies the message a window-manager event points to when it
         queues one, so that event must carry a real one */
      static SDL_SysWMmsg message;
      if (e.type == SDL_SYSWMEVENT)
        e.syswm.msg = &message;
      play_push(e);
      break;
    }
    case 14:
      frame();
      break;
    case 15:
      for (int n = 1 + in.u8() % 8; n > 0 && frames_run < FUZZ_FRAMES_MAX; n--)
        frame();
      break;
    }
  }
  frame();
  return 0;
}
