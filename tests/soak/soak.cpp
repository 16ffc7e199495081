/*
** The soak: a long headless game of a busy scene, driven the way a player
** would drive it, through SDL's event queue.
**
** All four emitters pour at full flow for the whole run; fire, plants, water,
** salt, steam and walls are painted in turns with the mouse and with the
** stick, the radius goes up and down, and the box is cleared now and then.
** The invariants are checked every `check_every` frames, and the heap the
** program holds at the end must equal what it held after the first frame.
**
** usage: tumblegrit_soak [frames [check_every]]   (defaults 100000 and 1000)
** Exit status 0 when every check held, 1 otherwise.
*/
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "emitter.h"
#include "gp2xkeyboard.h"
#include "invariants.h"
#include "game.h"
#include "pen.h"
#include "play.h"

namespace {

/* A private generator for the scene's choices, so that the player's script
   draws nothing from the game's own random sequence. */
unsigned int scene_state = 12345u;
int scene_rand(int n) {
  scene_state = scene_state * 1103515245u + 12345u;
  return (int)((scene_state >> 16) % (unsigned int)n);
}

/* Walls first so that the rest has something to pile on and burn against. */
const int kStrokeElements[] = {ELEMENT_WALL,  ELEMENT_PLANT, ELEMENT_WATER, ELEMENT_SALT,
                               ELEMENT_STEAM, ELEMENT_FIRE,  ELEMENT_PLANT, ELEMENT_FIRE,
                               ELEMENT_WATER, ELEMENT_STEAM};
const int kStrokeCount = sizeof kStrokeElements / sizeof kStrokeElements[0];

constexpr int kStrokePeriod = 60; /* frames from one stroke to the next */
constexpr int kClearPeriod = 2500;

enum class Step { select, place, draw, idle };

struct Player {
  int stroke = 0;
  Step step = Step::idle;
  int step_frames = 0;
  bool use_stick = false;
  SDLKey stick_key = SDLK_KP2;
  int x = 0, y = 0, dx = 0, dy = 0;

  int target() const { return kStrokeElements[stroke % kStrokeCount]; }

  /* Pushes this frame's events. Frame 1 is the first frame. */
  void events(int frame) {
    if (frame <= 4 * 16) {
      set_up_emitters(frame);
      return;
    }
    if (frame % kClearPeriod == 0)
      play_push_key_tap(SDLK_SPACE);
    if (frame % 1499 == 0)
      play_push_quit(); /* the close request: the run resets the flag and goes on */
    switch (step) {
    case Step::idle:
      if (frame % kStrokePeriod == 0) {
        step = Step::select;
        stroke++;
      }
      break;
    case Step::select:
      /* one tap of the next-element key a frame until the pen holds it */
      if (pen.paint_element != &elements[target()])
        play_push_key_tap(SDLK_w);
      else
        step = Step::place;
      break;
    case Step::place:
      if (target() == 1) {
        /* a wall floor across the box, so that the pour piles up instead of
           falling out of the bottom */
        x = 0;
        y = 150 + scene_rand(SANDBOX_HEIGHT - 150);
        dx = 27;
        dy = scene_rand(3) - 1;
        use_stick = false;
      } else {
        x = scene_rand(SANDBOX_WIDTH);
        y = 20 + scene_rand(SANDBOX_HEIGHT - 20);
        dx = scene_rand(7) - 3;
        dy = scene_rand(7) - 3;
        use_stick = scene_rand(2) != 0;
        play_push_key_tap(scene_rand(2) ? SDLK_e : SDLK_q);
      }
      play_push_mouse_motion(x, y);
      if (use_stick) {
        stick_key = (SDLKey)gp2x_keyboard_keys[scene_rand(GP2X_BUTTON_DIRECTIONS)].key;
        play_push_key(SDLK_d, true);
        play_push_key(stick_key, true);
      } else {
        play_push_mouse_button(1 + scene_rand(3), true);
      }
      step = Step::draw;
      step_frames = 0;
      break;
    case Step::draw:
      if (!use_stick) {
        x += dx;
        y += dy;
        play_push_mouse_motion(x < 0 ? 0 : x, y < 0 ? 0 : y);
      }
      if (++step_frames == 12) {
        if (use_stick) {
          play_push_key(stick_key, false);
          play_push_key(SDLK_d, false);
        } else {
          play_push_mouse_button(1, false);
        }
        step = Step::idle;
      }
      break;
    }
  }

  /* Frames 1..64: for sand, water, oil and salt in turn, select the element
     (the pen starts on wall, the one before sand) and raise its emitter's
     flow fourteen times, past 1. */
  static void set_up_emitters(int frame) {
    const int phase = (frame - 1) % 16;
    if (phase == 0)
      play_push_key_tap(SDLK_w);
    else if (phase <= 14)
      play_push_key_tap(SDLK_KP_PLUS);
  }
};

bool emitters_full(void) {
  const emitter_t *emitters[] = {&emitter_sand, &emitter_water, &emitter_oil, &emitter_salt};
  for (const emitter_t *e : emitters)
    if (e->flow != 1.0f || !e->enabled_flag)
      return false;
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const long frames = argc > 1 ? atol(argv[1]) : 100000;
  const long check_every = argc > 2 ? atol(argv[2]) : 1000;
  if (frames < 1 || check_every < 1) {
    fprintf(stderr, "usage: %s [frames [check_every]]\n", argv[0]);
    return 2;
  }

  play_start(1);
  Player player;
  long long heap_first = 0;
  long long rss_first = 0;
  int failures = 0;
  int quits = 0;

  for (long frame = 1; frame <= frames; frame++) {
    player.events((int)frame);
    play_frame((int)frame);
    if (done_flag) {
      quits++;
      done_flag = 0;
    }
    if (frame == 1) {
      /* the status read comes first: the C library keeps a little of what
         opening the file took, and that must not count as growth */
      rss_first = play_status_kib("VmRSS");
      heap_first = play_heap_in_use();
    }
    if (frame == 4 * 16 && !emitters_full()) {
      fprintf(stderr, "soak: the emitters did not reach full flow\n");
      failures++;
    }
    if (frame % check_every == 0 || frame == frames) {
      if (const char *text = invariants_breach()) {
        fprintf(stderr, "soak: frame %ld: %s\n", frame, text);
        return 1;
      }
    }
  }
  const long long heap_last = play_heap_in_use();
  const long long rss_last = play_status_kib("VmRSS");
  fflush(stdout);
  fprintf(stderr,
          "soak: %ld frames, invariants held at every check; %d close requests; heap in use "
          "after frame 1: %lld bytes, at the end: %lld bytes; resident: %lld KiB after frame "
          "1, %lld KiB at the end, peak %lld KiB\n",
          frames, quits, heap_first, heap_last, rss_first, rss_last, play_status_kib("VmHWM"));
  if (heap_last != heap_first) {
    fprintf(stderr, "soak: the heap changed while running\n");
    failures++;
  }
  if (!emitters_full()) {
    fprintf(stderr, "soak: the emitters left full flow\n");
    failures++;
  }
  return failures ? 1 : 0;
}
