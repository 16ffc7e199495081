/*
** bench — runs the benchmark scenes headless and prints, per scene, the
** frames run, milliseconds per frame (median, min and max over the repeats)
** and the final grid hash and particle count.
**
**   bench [--scene NAME|all] [--frames N] [--repeats R] [--check] [--quiet]
**   bench --strokes N [--quiet]
**   bench --states N [--undo U] [--quiet]
**   bench --tools N [--quiet]
**   bench ... --scale K
**
** --check    exit non-zero when a scene with a known answer ends elsewhere
** --quiet    exactly one repeat and no timing: for callgrind, which measures
**            bench_frames alone with --toggle-collect=bench_frames
** --strokes  instead of the scenes, N pen strokes of radius 120 corner to
**            corner (bench_strokes, for callgrind likewise)
** --states   instead of the scenes, N saves then N loads of the full box's
**            state after 100 frames, with --undo U undo steps kept
**            (bench_states_save and bench_states_load, for callgrind)
** --tools    instead of the scenes, N of the largest fill (the whole box)
**            and N of the largest paste (a stamp of the whole box, its
**            nothing laid too) (bench_fills, bench_pastes, for callgrind)
** --scale    show every frame in a window of K x K pixels a cell
**            (window_present), as the game does
** --host     each frame whole, as the handheld's host runs it (headless.h):
**            the input, the frame, the pen's outline, the start's hint, the
**            caption; the figure a host of the game (the libretro core)
**            stands beside
*/
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display.h"
#include "headless.h"
#include "history.h"
#include "particle-counter.h"
#include "tools.h"
#include "pen.h"
#include "play.h"
#include "scenes.h"
#include "state.h"
#ifndef TUMBLEGRIT_BENCH_NO_WINDOW
#include "window.h"
#else
/* a libretro core's build: the frames alone, beside the core's own */
static void window_present(void) {}
#endif

/* With a window scaled by --scale, each frame is also shown in it. */
static bool bench_present = false;
/* With --host, each frame is the headless host's whole frame. */
static bool bench_host = false;

/* The picture the frames draw into: the headless host's, or with `scale` a
   window of the desktop's on SDL's dummy driver, the picture shown in it
   after every frame. False when SDL gives none. */
static bool bench_video(int scale) {
  headless_start(0);
  if (!scale)
    return true;
#ifdef TUMBLEGRIT_BENCH_NO_WINDOW
  return false;
#else
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0 || !window_open(scale, 0))
    return false;
  color_map_set(window_color);
  bench_present = true;
  return true;
#endif
}

/* Why bench_video gave no picture. */
static const char *bench_video_why(void) {
#ifdef TUMBLEGRIT_BENCH_NO_WINDOW
  return "no window in a libretro core's build";
#else
  return SDL_GetError();
#endif
}

/* The frames and nothing else, kept out of line under a plain C name so that
   callgrind can count exactly this function's instructions. */
extern "C" __attribute__((noinline)) void bench_frames(int frames) {
  for (int i = 0; i < frames; i++) {
    if (bench_host)
      headless_frame(i + 1);
    else
      scene_frame();
    if (bench_present)
      window_present();
  }
  /* keeps the call from being merged into its caller's timed region */
  __asm__ __volatile__("" ::: "memory");
}

/* Pen strokes across the box at the largest radius, corner to corner and
   back, the element switching each time so that every stroke rewrites the
   cells it covers; kept out of line for callgrind like bench_frames. */
extern "C" __attribute__((noinline)) void bench_strokes(int strokes) {
  for (int i = 0; i < strokes; i++) {
    pen.paint_element = i % 2 ? element_sand_ptr : element_wall_ptr;
    if (i % 2)
      draw_line(SANDBOX_WIDTH - 1, SANDBOX_HEIGHT - 1, 0, 0);
    else
      draw_line(0, 0, SANDBOX_WIDTH - 1, SANDBOX_HEIGHT - 1);
  }
  __asm__ __volatile__("" ::: "memory");
}

/* The full box saved as a state `saves` times, as a frontend's rewind
   saves one every frame, and loaded as often; kept out of line for
   callgrind like bench_frames. */
static uint8_t *bench_state = nullptr;
static size_t bench_state_size = 0;

extern "C" __attribute__((noinline)) void bench_states_save(int saves) {
  char message[STATE_MESSAGE_SIZE];
  for (int i = 0; i < saves; i++)
    if (!state_save(bench_state, bench_state_size, nullptr, message, sizeof message))
      fprintf(stderr, "bench: %s\n", message);
  __asm__ __volatile__("" ::: "memory");
}

extern "C" __attribute__((noinline)) void bench_states_load(int loads) {
  char message[STATE_MESSAGE_SIZE];
  for (int i = 0; i < loads; i++)
    if (!state_load(bench_state, bench_state_size, nullptr, message, sizeof message))
      fprintf(stderr, "bench: %s\n", message);
  __asm__ __volatile__("" ::: "memory");
}

/* Times `saves` saves and loads of the full scene's state after 100 frames,
   with `undo` steps kept (each a clear, 0 to HISTORY_STEPS); prints the
   state's size and ms per save and per load (or, quiet, only the size). */
static void run_states(int saves, int undo, bool quiet) {
  const scene_t *full = scene_find("full");
  headless_start(full->seed);
  full->setup();
  for (int f = 1; f <= 100; f++)
    headless_frame(f);
  for (int i = 0; i < undo; i++)
    history_clear();
  bench_state_size = state_size_max(nullptr);
  bench_state = (uint8_t *)malloc(bench_state_size);
  char message[STATE_MESSAGE_SIZE];
  const size_t used = state_save(bench_state, bench_state_size, nullptr, message, sizeof message);
  const auto start = std::chrono::steady_clock::now();
  bench_states_save(saves);
  const auto middle = std::chrono::steady_clock::now();
  bench_states_load(saves);
  const auto stop = std::chrono::steady_clock::now();
  const double save_ms = std::chrono::duration<double, std::milli>(middle - start).count() / saves;
  const double load_ms = std::chrono::duration<double, std::milli>(stop - middle).count() / saves;
  if (quiet)
    printf("states %d  undo %d  %zu bytes of %zu\n", saves, undo, used, bench_state_size);
  else
    printf("states %d  undo %d  %zu bytes of %zu  %.4f ms a save  %.4f ms a load\n", saves, undo,
           used, bench_state_size, save_ms, load_ms);
  free(bench_state);
}

/* The largest fill: the whole box, of one element, becomes another, the
   element switching each time so that every fill takes every cell. */
extern "C" __attribute__((noinline)) void bench_fills(int fills) {
  for (int i = 0; i < fills; i++)
    tools_fill((i * 37) % SANDBOX_WIDTH, (i * 11) % SANDBOX_HEIGHT,
               i % 2 ? element_sand_ptr : element_wall_ptr);
  __asm__ __volatile__("" ::: "memory");
}

/* The largest paste: a stamp of the whole box laid at its corner with its
   nothing cells too, every cell written. */
extern "C" __attribute__((noinline)) void bench_pastes(int pastes) {
  for (int i = 0; i < pastes; i++)
    tools_stamp_place(0, 0);
  __asm__ __volatile__("" ::: "memory");
}

/* Times `count` of each on a fresh box; prints ms per fill and per paste
   (or, quiet, only the counts) and the grid hash. */
static void run_tools(int count, bool quiet) {
  sandbox_init();
  pen_init_default();
  tools_init();
  const auto start = std::chrono::steady_clock::now();
  bench_fills(count);
  const auto middle = std::chrono::steady_clock::now();
  /* a stamp of the whole box, half wall and half nothing */
  tools_rectangle(0, 0, SANDBOX_WIDTH / 2 - 1, SANDBOX_HEIGHT - 1, 1, true, element_nothing_ptr);
  tools_stamp_copy(0, 0, SANDBOX_WIDTH - 1, SANDBOX_HEIGHT - 1);
  tools.holes_flag = 0;
  const auto paste_start = std::chrono::steady_clock::now();
  bench_pastes(count);
  const auto stop = std::chrono::steady_clock::now();
  const double fill_ms = std::chrono::duration<double, std::milli>(middle - start).count() / count;
  const double paste_ms =
      std::chrono::duration<double, std::milli>(stop - paste_start).count() / count;
  if (quiet)
    printf("tools %d  %016" PRIx64 "\n", count, scene_grid_hash());
  else
    printf("tools %d  %.4f ms per fill  %.4f ms per paste  %016" PRIx64 "\n", count, fill_ms,
           paste_ms, scene_grid_hash());
}

/* Times `strokes` strokes of radius 120 on an empty box; prints ms per
   stroke (or, quiet, only the count) and the grid hash. */
static void run_strokes(int strokes, bool quiet) {
  sandbox_init();
  pen_init_default();
  pen.radius = PEN_RADIUS_MAX;
  const auto start = std::chrono::steady_clock::now();
  bench_strokes(strokes);
  const auto stop = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(stop - start).count() / strokes;
  if (quiet)
    printf("strokes %d  %016" PRIx64 "\n", strokes, scene_grid_hash());
  else
    printf("strokes %d  %.4f ms per stroke  %016" PRIx64 "\n", strokes, ms, scene_grid_hash());
}

static void usage(FILE *out) {
  fprintf(out, "usage: bench [--scene NAME|all] [--frames N] [--repeats R] [--check] [--quiet]\n"
               "             [--scale K] [--host]\n"
               "       bench --strokes N [--quiet]\n"
               "       bench --states N [--undo U] [--quiet]\n"
               "       bench --tools N [--quiet]\n"
               "--scale: show each frame in a window of K x K pixels a cell\n"
               "--host: each frame whole, as the handheld's host runs it\n"
               "--strokes: N radius-120 pen strokes corner to corner instead of scenes\n"
               "--states: N saves and loads of the full box's state, U undo steps kept\n"
               "--tools: N whole-box fills and N whole-box pastes instead of scenes\n"
               "scenes:\n");
  for (int i = 0; i < scenes_count; i++)
    fprintf(out, "  %-8s %5d frames  %s\n", scenes[i].name, scenes[i].frames,
            scenes[i].description);
}

static bool parse_positive(const char *text, int *value_dst) {
  char *end = nullptr;
  const long v = strtol(text, &end, 10);
  if (!*text || *end || v < 1 || v > 100000000)
    return false;
  *value_dst = (int)v;
  return true;
}

struct run_result_t {
  double ms_per_frame;
  uint64_t hash;
  int particles;
};

static run_result_t run_once(const scene_t *scene, int frames) {
  if (bench_host)
    headless_start(scene->seed); /* a game afresh: the hint, the pen, the caption */
  scene->setup();
  const auto start = std::chrono::steady_clock::now();
  bench_frames(frames);
  const auto stop = std::chrono::steady_clock::now();
  run_result_t r;
  r.ms_per_frame = std::chrono::duration<double, std::milli>(stop - start).count() / frames;
  r.hash = scene_grid_hash();
  r.particles = sandbox_particles_count();
  return r;
}

int main(int argc, char **argv) {
  const char *scene_name = "all";
  int frames = 0; /* 0: each scene's own count */
  int repeats = 5;
  bool check = false;
  bool quiet = false;
  int strokes = 0;
  int states = 0;
  int undo = 0;
  int tools_count = 0;
  int scale = 0;
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    const bool has_value = i + 1 < argc;
    if (!strcmp(a, "--scene") && has_value) {
      scene_name = argv[++i];
    } else if (!strcmp(a, "--frames") && has_value) {
      if (!parse_positive(argv[++i], &frames)) {
        fprintf(stderr, "bench: --frames wants a positive number\n");
        return 2;
      }
    } else if (!strcmp(a, "--repeats") && has_value) {
      if (!parse_positive(argv[++i], &repeats)) {
        fprintf(stderr, "bench: --repeats wants a positive number\n");
        return 2;
      }
    } else if (!strcmp(a, "--states") && has_value) {
      if (!parse_positive(argv[++i], &states)) {
        fprintf(stderr, "bench: --states wants a positive number\n");
        return 2;
      }
    } else if (!strcmp(a, "--undo") && has_value) {
      if (!parse_positive(argv[++i], &undo) || undo > HISTORY_STEPS) {
        fprintf(stderr, "bench: --undo wants a number from 1 to %d\n", HISTORY_STEPS);
        return 2;
      }
    } else if (!strcmp(a, "--strokes") && has_value) {
      if (!parse_positive(argv[++i], &strokes)) {
        fprintf(stderr, "bench: --strokes wants a positive number\n");
        return 2;
      }
    } else if (!strcmp(a, "--tools") && has_value) {
      if (!parse_positive(argv[++i], &tools_count)) {
        fprintf(stderr, "bench: --tools wants a positive number\n");
        return 2;
      }
    } else if (!strcmp(a, "--scale") && has_value) {
      if (!parse_positive(argv[++i], &scale) || scale > DISPLAY_SCALE_MAX) {
        fprintf(stderr, "bench: --scale wants a number from 1 to %d\n", DISPLAY_SCALE_MAX);
        return 2;
      }
    } else if (!strcmp(a, "--check")) {
      check = true;
    } else if (!strcmp(a, "--quiet")) {
      quiet = true;
    } else if (!strcmp(a, "--host")) {
      bench_host = true;
    } else if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
      usage(stdout);
      return 0;
    } else {
      fprintf(stderr, "bench: unknown or incomplete argument '%s'\n", a);
      usage(stderr);
      return 2;
    }
  }
  if (quiet)
    repeats = 1;
  if (strokes) {
    bench_video(0);
    run_strokes(strokes, quiet);
    return 0;
  }
  if (states) {
    run_states(states, undo, quiet);
    return 0;
  }
  if (tools_count) {
    bench_video(0);
    run_tools(tools_count, quiet);
    return 0;
  }

  std::vector<const scene_t *> chosen;
  if (!strcmp(scene_name, "all")) {
    for (int i = 0; i < scenes_count; i++)
      chosen.push_back(&scenes[i]);
  } else if (const scene_t *s = scene_find(scene_name)) {
    chosen.push_back(s);
  } else {
    fprintf(stderr, "bench: no scene named '%s'\n", scene_name);
    usage(stderr);
    return 2;
  }

  if (!bench_video(scale)) {
    fprintf(stderr, "bench: no video: %s\n", bench_video_why());
    return 1;
  }

  if (quiet)
    printf("%-8s %7s  %-16s %9s\n", "scene", "frames", "hash", "particles");
  else
    printf("%-8s %7s %10s %9s %9s  %-16s %9s\n", "scene", "frames", "ms_median", "ms_min", "ms_max",
           "hash", "particles");

  bool failed = false;
  for (const scene_t *scene : chosen) {
    const int n = frames ? frames : scene->frames;
    std::vector<run_result_t> runs;
    for (int r = 0; r < repeats; r++)
      runs.push_back(run_once(scene, n));

    /* every repeat starts from the same seed, so all must end alike */
    bool deterministic = true;
    for (const run_result_t &r : runs)
      deterministic = deterministic && r.hash == runs[0].hash && r.particles == runs[0].particles;

    std::vector<double> ms;
    for (const run_result_t &r : runs)
      ms.push_back(r.ms_per_frame);
    std::sort(ms.begin(), ms.end());
    const size_t m = ms.size();
    const double median = (m % 2) ? ms[m / 2] : (ms[m / 2 - 1] + ms[m / 2]) / 2;

    if (quiet)
      printf("%-8s %7d  %016" PRIx64 " %9d", scene->name, n, runs[0].hash, runs[0].particles);
    else
      printf("%-8s %7d %10.4f %9.4f %9.4f  %016" PRIx64 " %9d", scene->name, n, median, ms.front(),
             ms.back(), runs[0].hash, runs[0].particles);

    if (!deterministic) {
      printf("  REPEATS DIFFER");
      failed = true;
    }
    if (check) {
      if (n != scene->frames || (scene->hash == 0 && scene->particles == 0)) {
        printf("  (no known answer)");
      } else if (runs[0].hash == scene->hash && runs[0].particles == scene->particles) {
        printf("  ok");
      } else {
        printf("  WRONG: want %016" PRIx64 " %d", scene->hash, scene->particles);
        failed = true;
      }
    }
    printf("\n");
    fflush(stdout);
  }
  return failed ? 1 : 0;
}
