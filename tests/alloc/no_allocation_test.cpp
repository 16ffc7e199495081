// Nothing is allocated while the game runs: after start-up, a thousand
// frames of play with every control in use, recorded as a replay, see no
// heap allocation at all, and neither does playing that replay back;
// neither in the game's code nor in the SDL and C library calls it makes,
// but for the copy SDL keeps of each new window caption.
//
// This binary counts allocations itself. In a plain build it replaces malloc
// and its relatives (and operator new, which goes through them) with
// forwarders to the C library's own allocator. Under AddressSanitizer, whose
// allocator must stay in place, it installs the sanitizer's allocation hooks
// instead. Only allocations between two marks inside a test are counted, so
// GoogleTest's own bookkeeping outside them does not matter.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cerrno>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "desktop.h"
#include "display.h"
#include "emitter.h"
#include "gp2xkeyboard.h"
#include "invariants.h"
#include "game.h"
#include "pen.h"
#include "play.h"
#include "replay.h"

#if defined(__SANITIZE_ADDRESS__)
#define ALLOC_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOC_TEST_ASAN 1
#endif
#endif

namespace alloc_count {
bool armed = false;
long count = 0;
size_t first_sizes[8];

void note(size_t size) {
  if (!armed)
    return;
  if (count < 8)
    first_sizes[count] = size;
  count++;
}

void arm() {
  count = 0;
  armed = true;
}

long disarm() {
  armed = false;
  return count;
}

std::string first_sizes_text() {
  std::string text;
  for (long i = 0; i < count && i < 8; i++)
    text += (i ? ", " : "") + std::to_string(first_sizes[i]);
  return text;
}
} // namespace alloc_count

#ifdef ALLOC_TEST_ASAN

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void *));

namespace {
void malloc_hook(const volatile void *, size_t size) {
  alloc_count::note(size);
}
void free_hook(const volatile void *) {}
[[maybe_unused]] const int hooks_installed =
    __sanitizer_install_malloc_and_free_hooks(malloc_hook, free_hook);
} // namespace

#else

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *ptr, size_t size);
void __libc_free(void *ptr);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);

void *malloc(size_t size) noexcept {
  alloc_count::note(size);
  return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) noexcept {
  alloc_count::note(count * size);
  return __libc_calloc(count, size);
}
void *realloc(void *ptr, size_t size) noexcept {
  alloc_count::note(size);
  return __libc_realloc(ptr, size);
}
void free(void *ptr) noexcept {
  __libc_free(ptr);
}
void *memalign(size_t alignment, size_t size) noexcept {
  alloc_count::note(size);
  return __libc_memalign(alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size) noexcept {
  alloc_count::note(size);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void **ptr_dst, size_t alignment, size_t size) noexcept {
  alloc_count::note(size);
  void *ptr = __libc_memalign(alignment, size);
  if (!ptr)
    return ENOMEM;
  *ptr_dst = ptr;
  return 0;
}
void *valloc(size_t size) noexcept {
  alloc_count::note(size);
  return __libc_valloc(size);
}
void *pvalloc(size_t size) noexcept {
  alloc_count::note(size);
  return __libc_pvalloc(size);
}
}

// Counted once, in malloc.
void *operator new(size_t size) {
  if (void *ptr = malloc(size ? size : 1))
    return ptr;
  throw std::bad_alloc();
}
void *operator new[](size_t size) {
  return operator new(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  return malloc(size ? size : 1);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  return malloc(size ? size : 1);
}
void operator delete(void *ptr) noexcept {
  free(ptr);
}
void operator delete[](void *ptr) noexcept {
  free(ptr);
}
void operator delete(void *ptr, size_t) noexcept {
  free(ptr);
}
void operator delete[](void *ptr, size_t) noexcept {
  free(ptr);
}

#endif

// The window's caption changes with the player's choices, and SDL keeps a
// copy of every caption it is given: an allocation of SDL's own for each
// change, which the game cannot avoid. The caption setter is interposed
// here to count those changes and leave their copies uncounted; everything
// else stays under the counter.
long caption_changes = 0;
extern "C" void SDL_WM_SetCaption(const char *title, const char *icon) {
  const bool armed = alloc_count::armed;
  alloc_count::armed = false;
  static const auto real =
      (void (*)(const char *, const char *))dlsym(RTLD_NEXT, "SDL_WM_SetCaption");
  caption_changes++;
  real(title, icon);
  alloc_count::armed = armed;
}

namespace {

// The counter must see what it is meant to see, or a zero below means nothing.
TEST(NoAllocationTest, CounterSeesMallocCallocReallocAndNew) {
  alloc_count::arm();
  void *volatile block = malloc(24);
  block = realloc(block, 4096);
  free(block);
  void *volatile zeroed = calloc(3, 8);
  free(zeroed);
  int *volatile number = new int(5);
  delete number;
  const long counted = alloc_count::disarm();
  EXPECT_EQ(counted, 4) << "sizes: " << alloc_count::first_sizes_text();
}

// One frame's input of a hundred-frame round that uses every control: each
// emulating key and each console button pressed and released, the stick and
// the mouse painting (every button: left paints, right erases, middle picks,
// the wheel sizes), the toolbar clicked, the number keys, the help shown and
// hidden, the window closed, and events nothing is bound to.
void push_round_events(int frame) {
  const int round = frame / 100;
  const int step = frame % 100;
  if (step >= 1 && step <= GP2X_BUTTONS) {
    play_push_key_tap(gp2x_keyboard_keys[step - 1].key);
  } else if (step >= 20 && step < 20 + GP2X_BUTTONS) {
    play_push_joybutton(step - 20, true);
    play_push_joybutton(step - 20, false);
  } else if (step == 30) {
    // paused since keypad 5 (step 19): the toolbar covers the box's right
    // half, and a click on it chooses an element
    for (bool down : {true, false}) {
      SDL_Event click = play_mouse_button_event(SDL_BUTTON_LEFT, down);
      click.button.x = (Uint16)(SANDBOX_WIDTH - DISPLAY_PANEL_WIDTH + 40 + 80 * (round % 2));
      click.button.y = (Uint16)(10 + 20 * (round % 5));
      play_push(click);
    }
  } else if (step == 40) {
    play_push_key(SDLK_d, true); // draw while the stick moves the pen
    play_push_key(gp2x_keyboard_keys[round % GP2X_BUTTON_DIRECTIONS].key, true);
  } else if (step == 50) {
    play_push_key(gp2x_keyboard_keys[round % GP2X_BUTTON_DIRECTIONS].key, false);
    play_push_key(SDLK_d, false);
  } else if (step == 52) {
    play_push_mouse_motion(37 * round % 320, 23 * round % 240);
  } else if (step == 53) {
    play_push_mouse_button(1 + round % 5, true);
  } else if (step > 53 && step < 61) {
    play_push_mouse_motion((37 * round + 9 * step) % 400, (23 * round + 5 * step) % 300);
  } else if (step == 61) {
    play_push_mouse_motion(65535, 65535);
    play_push_mouse_button(1 + round % 5, false);
  } else if (step == 70) {
    SDL_Event axis = play_event(SDL_JOYAXISMOTION);
    axis.jaxis.axis = 1;
    axis.jaxis.value = -32768;
    play_push(axis);
    SDL_Event hat = play_event(SDL_JOYHATMOTION);
    hat.jhat.value = SDL_HAT_LEFTUP;
    play_push(hat);
    SDL_Event ball = play_event(SDL_JOYBALLMOTION);
    ball.jball.xrel = 300;
    play_push(ball);
    play_push(play_event(SDL_ACTIVEEVENT));
    play_push(play_event(SDL_VIDEOEXPOSE));
    play_push(play_event(SDL_USEREVENT));
    play_push_key_tap(SDLK_z);
    play_push_joybutton(200, true);
    play_push_joybutton(200, false);
  } else if (step == 75) {
    play_push_quit();
  } else if (step == 80) {
    play_push_joybutton(GP2X_BUTTON_B, true); // the draw button and a held stick direction
    play_push_joybutton(round % GP2X_BUTTON_DIRECTIONS, true);
  } else if (step == 90) {
    play_push_joybutton(round % GP2X_BUTTON_DIRECTIONS, false);
    play_push_joybutton(GP2X_BUTTON_B, false);
  } else if (step >= 91 && step <= 94) {
    // the emitter controls act on the pen's element: cycle to the next one
    play_push_key_tap(SDLK_w);
    play_push_key_tap(step % 2 ? SDLK_KP_PLUS : SDLK_s);
  } else if (step == 95) {
    play_push_key_tap(SDLK_0 + round % 10); // an element by its number
    play_push_key_tap(SDLK_F1);             // the help over the box, drawn for a few frames
  } else if (step == 98) {
    play_push_key_tap(round % 2 ? SDLK_SLASH : SDLK_ESCAPE); // and gone again
  }
}

// The counted game runs in a fresh process of this same binary, so that
// nothing has touched the C library's streams before the game starts, just
// as in the real program. Its stdout goes to /dev/null, a file, where stdio
// buffers fully; its verdict comes back on stderr and in its exit status.
const char kPlayChildFlag[] = "--play-counting-allocations";

int play_counting_allocations(void) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  desktop_init(11);
  /* the game is recorded as it runs: into a file opened before, written
     between frames */
  char message[REPLAY_MESSAGE_SIZE];
  char replay_path[] = "/tmp/tumblegrit-alloc-XXXXXX";
  const int replay_fd = mkstemp(replay_path);
  if (replay_fd < 0 ||
      !replay_record_open(replay_path, game_seed, 60, nullptr, message, sizeof message)) {
    fprintf(stderr, "no recording\n");
    return 1;
  }
  close(replay_fd);

  alloc_count::arm();
  const long captions_before = caption_changes;
  int quits = 0;
  for (int frame = 1; frame <= 1000; frame++) {
    push_round_events(frame);
    desktop_frame(frame);
    if (done_flag) {
      quits++;
      done_flag = 0;
    }
  }
  const long counted = alloc_count::disarm();

  int failures = 0;
  if (counted != 0) {
    fprintf(stderr, "%ld allocations while playing; first sizes: %s\n", counted,
            alloc_count::first_sizes_text().c_str());
    failures++;
  }
  /* and played back, from its start-up on: nothing allocated either */
  if (!replay_record_close(1000, message, sizeof message) ||
      !replay_load_file(replay_path, message, sizeof message)) {
    fprintf(stderr, "the recording: %s\n", message);
    failures++;
  } else {
    alloc_count::arm();
    const game_replay_result_t result = game_replay_headless();
    const long replay_counted = alloc_count::disarm();
    if (replay_counted != 0) {
      fprintf(stderr, "%ld allocations while replaying; first sizes: %s\n", replay_counted,
              alloc_count::first_sizes_text().c_str());
      failures++;
    }
    if (result.hash != replay_final_hash() || result.first_differing) {
      fprintf(stderr, "the replay of the thousand frames does not match\n");
      failures++;
    }
  }
  unlink(replay_path);
  // the rounds really reached the controls they mean to use
  if (caption_changes - captions_before < 10) {
    fprintf(stderr, "%ld caption changes; the element and flow keys change it every round\n",
            caption_changes - captions_before);
    failures++;
  }
  if (quits < 10 * 3) {
    fprintf(stderr, "%d quits; Return, button 8 and the close request each quit once a round\n",
            quits);
    failures++;
  }
  if (const char *breach = invariants_breach()) {
    fprintf(stderr, "invariant broken: %s\n", breach);
    failures++;
  }
  return failures ? 1 : 0;
}

TEST(NoAllocationTest, ThousandFramesOfPlayAllocateNothing) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    close(err[1]);
    execl("/proc/self/exe", "tumblegrit_alloc_tests", kPlayChildFlag, (char *)NULL);
    _exit(127);
  }
  close(err[1]);
  std::string report;
  char buffer[1024];
  ssize_t got;
  while ((got = read(err[0], buffer, sizeof buffer)) != 0)
    if (got > 0)
      report.append(buffer, (size_t)got);
    else if (errno != EINTR)
      break;
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << report;
  EXPECT_EQ(WEXITSTATUS(status), 0) << report;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], kPlayChildFlag) == 0)
    return play_counting_allocations();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
