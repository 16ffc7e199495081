// The desktop host: start-up, the frame loop and its quit, the statistics
// lines, the hand-over at exit, and the game as a process, as the player
// starts it. desktop_init brings up SDL and every module once per process,
// so each test that needs it runs in a child process of its own (a
// re-executed death-test child, or the real game binary).

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "display.h"
#include "emitter.h"
#include "eventhandler.h"
#include "fpscounter.h"
#include "gp2xbuttons.h"
#include "desktop.h"
#include "game.h"
#include "options.h"
#include "window.h"
#include "invariants.h"
#include "particle-counter.h"
#include "play.h"
#include "scenes.h"
#include "pen.h"
#include "sandbox.h"
#include "toolbar.h"
#include "support.h"

#ifndef TUMBLEGRIT_BINARY
#error "TUMBLEGRIT_BINARY must name the game binary"
#endif

namespace {

const char MENU_PROGRAM[] = "/usr/gp2x/gp2xmenu";

bool menu_program_present() {
  return access(MENU_PROGRAM, F_OK) == 0;
}

// Collects failed checks inside a child process and ends it: exit status 0
// when all held, else 1 with the failures on stderr for the parent to show.
struct ChildChecks {
  std::string failures;
  void expect(bool ok, const std::string &what) {
    if (!ok)
      failures += "failed: " + what + "\n";
  }
  [[noreturn]] void finish() {
    if (!failures.empty()) {
      fputs(failures.c_str(), stderr);
      fflush(stderr);
      exit(1);
    }
    exit(0);
  }
};

std::string num(long long v) {
  return std::to_string(v);
}

bool all_sectors_clean() {
  for (const sandbox_sector_t &s : sandbox_sectors)
    if (s.dirty_flag)
      return false;
  return true;
}

bool all_field_bits_clear() {
  for (int y = 0; y < SANDBOX_HEIGHT; y++)
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      if (sandbox_particle_get(x, y) & (PARTICLE_MOVED_BIT | PARTICLE_TRANSFORMED_BIT))
        return false;
  return true;
}

// The screen shows the grid: every pixel has its cell's element colour.
// The pen's outline is drawn over it only where the pointer is over the
// box, and no pointer has come here: nothing is drawn over the box.
bool screen_matches_grid() {
  for (int y = 0; y < SANDBOX_HEIGHT; y++) {
    const uint16_t *row = (const uint16_t *)((const uint8_t *)screen.pixels + y * screen.pitch);
    for (int x = 0; x < SANDBOX_WIDTH; x++)
      if (row[x] != particle_color_get(sandbox_particle_get(x, y)))
        return false;
  }
  return true;
}

// Parses exactly the two statistics lines, "FPS: <int>\n" then
// "Particle count: <int>\n"; gives the count.
bool parse_statistics(const std::string &text, int *count_dst) {
  int fps = 0;
  int count = 0;
  if (sscanf(text.c_str(), "FPS: %d Particle count: %d", &fps, &count) != 2)
    return false;
  char exact[80];
  snprintf(exact, sizeof exact, "FPS: %d\nParticle count: %d\n", fps, count);
  if (text != exact)
    return false;
  *count_dst = count;
  return true;
}

// ---- start-up, frame and quit, in a child process each ----

[[noreturn]] void child_init_sets_up() {
  // the fatal signals' handlers before start-up (a sanitizer's own, say)
  const int fatal[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE};
  struct sigaction before[4];
  for (int i = 0; i < 4; i++)
    sigaction(fatal[i], nullptr, &before[i]);
  desktop_init(1);
  ChildChecks c;
  c.expect(window_surface != nullptr, "window set");
  if (window_surface) {
    c.expect(window_surface->w == 320 && window_surface->h == 240, "320x240 mode");
    c.expect(window_surface->format->BitsPerPixel == 16, "16 bits per pixel");
    c.expect(screen.pixels == window_surface->pixels, "the game draws into the window");
  }
  c.expect((SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) &
            (SDL_INIT_VIDEO | SDL_INIT_JOYSTICK)) == (SDL_INIT_VIDEO | SDL_INIT_JOYSTICK),
           "video and joystick subsystems up");
  char *title = nullptr;
  char *icon = nullptr;
  SDL_WM_GetCaption(&title, &icon);
  c.expect(title && strcmp(title, "Tumblegrit - wall, radius 2") == 0,
           std::string("caption: ") + (title ? title : "none"));
  c.expect(icon == nullptr, "no icon title");
  c.expect(done_flag == 0, "not quitting yet");
  // no crash handler of SDL's: fatal signals keep what they had
  for (int i = 0; i < 4; i++) {
    struct sigaction action;
    sigaction(fatal[i], nullptr, &action);
    c.expect(action.sa_handler == before[i].sa_handler,
             "signal " + num(fatal[i]) + " left as it was");
  }
  struct sigaction pipe_action;
  sigaction(SIGPIPE, nullptr, &pipe_action);
  c.expect(pipe_action.sa_handler == SIG_IGN, "SIGPIPE ignored: failed output ends statistics");
  c.expect(action_quit.function == action_quit_function, "quit action set up");
  c.expect(action_quit_ptr == &action_quit, "window close runs the quit action");
  // the element table was built after the video mode: colours are mapped
  c.expect(elements[ELEMENT_SAND].color ==
               (uint16_t)SDL_MapRGB(window_surface->format, 255, 230, 127),
           "sand colour mapped through the window's format");
  // start-up leaves an empty, fully recounted box
  c.expect(sandbox_particles_count() == 0, "empty box");
  c.expect(all_sectors_clean(), "sectors recounted");
  c.expect(fps_counter.sample_index == 0 && fps_counter.sample_count == 20,
           "frame-rate counter initialised");
  struct EmitterRow {
    const char *name;
    const emitter_t *emitter;
    const sandbox_element_t *element;
    int x;
  };
  const EmitterRow emitters[] = {{"sand", &emitter_sand, element_sand_ptr, 64},
                                 {"water", &emitter_water, element_water_ptr, 128},
                                 {"oil", &emitter_oil, element_oil_ptr, 192},
                                 {"salt", &emitter_salt, element_salt_ptr, 256}};
  for (const EmitterRow &e : emitters) {
    const std::string n = std::string("emitter ") + e.name;
    c.expect(e.emitter->element == e.element, n + " element");
    c.expect(e.emitter->flow == 0.3f, n + " flow 0.3");
    c.expect(e.emitter->x == e.x, n + " x");
    c.expect(e.emitter->width == 5, n + " width 5");
    c.expect(e.emitter->enabled_flag != 0, n + " enabled");
  }
  c.finish();
}

TEST(DesktopDeathTest, InitSetsUpVideoAndModules) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(child_init_sets_up(), testing::ExitedWithCode(0), "");
}

[[noreturn]] void child_quit_finishes_frame() {
  desktop_init(1);
  ChildChecks c;
  // The emitters draw first in the frame: sixteen zeros make each of
  // their four columns pour, so the frame visibly changes the grid.
  test_random::set({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true);
  prob_seed(1);
  SDL_Event quit;
  memset(&quit, 0, sizeof quit);
  quit.type = SDL_QUIT;
  c.expect(SDL_PushEvent(&quit) == 0, "quit event pushed");
  toolbar_hint_frames = 0; /* the start's hint would cover the box's bottom rows */
  const int frames = desktop_loop();
  c.expect(frames == 1, "frames run: " + num(frames) + ", want 1");
  c.expect(done_flag == 1, "done flag set");
  c.expect(sandbox_particles_count() == 16,
           "particles poured: " + num(sandbox_particles_count()) + ", want 16");
  c.expect(test_random::draws > 16, "update pass drew after the emitters");
  c.expect(all_sectors_clean(), "update pass recounted every sector");
  c.expect(all_field_bits_clear(), "update pass cleared the per-frame bits");
  c.expect(screen_matches_grid(), "frame drawn after the update");
  c.expect(fps_counter.sample_index == 1, "one frame timestamp pushed");
  // the loop tests the flag before every frame: nothing more runs
  const long draws = test_random::draws;
  c.expect(desktop_loop() == 0, "no frame once quitting");
  c.expect(test_random::draws == draws && fps_counter.sample_index == 1,
           "the loop ran no frame once quitting");
  test_random::reset();
  c.finish();
}

// A quit request in the events of frame 1 lets frame 1 run to its end (pour,
// update, draw, timestamp) and no frame 2 begin.
TEST(DesktopDeathTest, QuitEventFinishesCurrentFrameOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(child_quit_finishes_frame(), testing::ExitedWithCode(0), "");
}

[[noreturn]] void child_statistics() {
  desktop_init(1);
  ChildChecks c;
  for (int block = 0; block < 2; block++) {
    const int base = 50 * block;
    testing::internal::CaptureStdout();
    for (int frame = base + 1; frame <= base + 49; frame++)
      desktop_frame(frame);
    const std::string quiet = testing::internal::GetCapturedStdout();
    c.expect(quiet.empty(),
             "frames " + num(base + 1) + ".." + num(base + 49) + " printed: '" + quiet + "'");
    testing::internal::CaptureStdout();
    desktop_frame(base + 50);
    const std::string out = testing::internal::GetCapturedStdout();
    int count = -1;
    const bool matched = parse_statistics(out, &count);
    c.expect(matched, "frame " + num(base + 50) + " printed: '" + out + "'");
    if (matched)
      c.expect(count == sandbox_particles_count(), "count line is the particle count");
  }
  c.expect(done_flag == 0, "frames alone do not quit");
  c.finish();
}

// Frames 1 to 49 print nothing; frame 50 prints the rate and the count, and
// so does frame 100 but no frame between.
TEST(DesktopDeathTest, StatisticsEveryFiftiethFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(child_statistics(), testing::ExitedWithCode(0), "");
}

TEST(DesktopTest, LoopRunsNoFrameWhenAlreadyQuitting) {
  done_flag = 1;
  fps_counter_init(0);
  EXPECT_EQ(desktop_loop(), 0);
  EXPECT_EQ(fps_counter.sample_index, 0);
  done_flag = 0;
}

[[noreturn]] void child_cleanup_returns() {
  desktop_init(1);
  desktop_cleanup();
  ChildChecks c;
  c.expect(SDL_WasInit(SDL_INIT_EVERYTHING) == 0, "SDL shut down");
  struct sigaction pipe_action;
  sigaction(SIGPIPE, nullptr, &pipe_action);
  c.expect(pipe_action.sa_handler == SIG_DFL, "SIGPIPE back to the default for the menu program");
  c.finish();
}

// With the menu program absent, the hand-over fails and cleanup returns, with
// SDL already shut down and SIGPIPE as the menu program would have found it.
TEST(DesktopDeathTest, CleanupReturnsWhenMenuIsAbsent) {
  if (menu_program_present())
    GTEST_SKIP() << MENU_PROGRAM << " exists here; the hand-over would succeed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(child_cleanup_returns(), testing::ExitedWithCode(0), "");
}

// ---- processes ----

using Clock = std::chrono::steady_clock;

// A child process with its stdout and stderr on pipes, read as they come.
// The child runs `body`, which must not return (it execs or exits).
class Process {
public:
  explicit Process(const std::function<void()> &body) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
      return;
    fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      close(err[0]);
      close(err[1]);
      const int null_fd = open("/dev/null", O_RDONLY);
      if (null_fd >= 0)
        dup2(null_fd, STDIN_FILENO);
      body();
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
  }

  // The game binary under the given SDL video driver.
  static std::function<void()> game(const char *video_driver) {
    return [video_driver] {
      setenv("SDL_VIDEODRIVER", video_driver, 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(TUMBLEGRIT_BINARY, TUMBLEGRIT_BINARY, (char *)NULL);
    };
  }

  ~Process() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0)
      close(out_fd_);
    if (err_fd_ >= 0)
      close(err_fd_);
  }

  // Stops reading stdout, as a reader that has seen enough (head -1) does.
  void close_stdout() {
    if (out_fd_ >= 0)
      close(out_fd_);
    out_fd_ = -1;
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string &out() const { return out_; }
  const std::string &err() const { return err_; }
  int status() const { return status_; }

  // Reads until stdout holds `text`; false at the deadline or at end of output.
  bool wait_for_stdout(const std::string &text, Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (out_.find(text) == std::string::npos) {
      if (Clock::now() >= deadline || !pump(deadline))
        return false;
    }
    return true;
  }

  // Reads all output and reaps the process; false if it is still running at the deadline.
  bool wait_exit(Clock::duration timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (pump(deadline)) {
    }
    while (!exited_) {
      pid_t r = waitpid(pid_, &status_, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        break;
      }
      if (Clock::now() >= deadline)
        return false;
      // output is closed; wait for the exit itself in short steps
      poll(nullptr, 0, 10);
    }
    return true;
  }

private:
  // Waits for and reads output from either pipe; false once both are closed
  // or the deadline has passed.
  bool pump(Clock::time_point deadline) {
    struct pollfd fds[2];
    int n = 0;
    if (out_fd_ >= 0)
      fds[n++] = {out_fd_, POLLIN, 0};
    if (err_fd_ >= 0)
      fds[n++] = {err_fd_, POLLIN, 0};
    if (n == 0)
      return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    const int r = poll(fds, n, (int)std::min<long long>(left, 1000));
    if (r < 0 && errno != EINTR)
      return false;
    for (int i = 0; i < n; i++) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buf[4096];
      const ssize_t got = read(fds[i].fd, buf, sizeof buf);
      int &fd = fds[i].fd == out_fd_ ? out_fd_ : err_fd_;
      std::string &text = fds[i].fd == out_fd_ ? out_ : err_;
      if (got > 0) {
        text.append(buf, (size_t)got);
      } else if (got == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string out_;
  std::string err_;
};

// Generous limits: they only stop a hung process, nothing is timed.
constexpr auto kStartLimit = std::chrono::seconds(120);
constexpr auto kExitLimit = std::chrono::seconds(60);

TEST(DesktopProcessTest, NoVideoReportsBothFailuresAndExitsNonZero) {
  Process game(Process::game("nonexistent"));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_exit(kExitLimit)) << "still running";
  ASSERT_TRUE(WIFEXITED(game.status())) << "ended by signal " << WTERMSIG(game.status());
  EXPECT_NE(WEXITSTATUS(game.status()), 0);
  const std::string &err = game.err();
  const size_t init_failed = err.find("Video initialization failed: ");
  const size_t mode_failed = err.find("Unable to set video mode: ");
  EXPECT_NE(init_failed, std::string::npos) << "stderr: " << err;
  EXPECT_NE(mode_failed, std::string::npos) << "stderr: " << err;
  EXPECT_LT(init_failed, mode_failed) << "stderr: " << err;
  EXPECT_EQ(game.out(), "") << "no frame may run without a screen";
}

// SDL turns SIGTERM into a quit event; the frame ends, SDL shuts down, the
// hand-over to the absent menu fails and the program returns 0.
TEST(DesktopProcessTest, SigtermQuitsAndReturnsZeroWhenMenuIsAbsent) {
  if (menu_program_present())
    GTEST_SKIP() << MENU_PROGRAM << " exists here; the hand-over would succeed";
  Process game(Process::game("dummy"));
  ASSERT_TRUE(game.started());
  // the first statistics lines show that 50 frames have run
  ASSERT_TRUE(game.wait_for_stdout("FPS: ", kStartLimit))
      << "no statistics line; stdout: " << game.out() << "\nstderr: " << game.err();
  ASSERT_EQ(kill(game.pid(), SIGTERM), 0);
  ASSERT_TRUE(game.wait_exit(kExitLimit)) << "did not end after SIGTERM";
  ASSERT_TRUE(WIFEXITED(game.status())) << "ended by signal " << WTERMSIG(game.status())
                                        << (WCOREDUMP(game.status()) ? " (core dumped)" : "");
  EXPECT_EQ(WEXITSTATUS(game.status()), 0) << "stderr: " << game.err();
  EXPECT_NE(game.out().find("Particle count: "), std::string::npos);
}

// A child that dumps no core when a signal ends it.
void no_core_dump(void) {
  const struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// Without SDL's crash handler SIGQUIT ends the game at once, by that signal;
// the handler used to shut SDL down inside the signal and could hang.
TEST(DesktopProcessTest, SigquitEndsTheGameByThatSignal) {
  Process game([] {
    no_core_dump();
    Process::game("dummy")();
  });
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_for_stdout("FPS: ", kStartLimit)) << "stderr: " << game.err();
  ASSERT_EQ(kill(game.pid(), SIGQUIT), 0);
  ASSERT_TRUE(game.wait_exit(kExitLimit)) << "did not end after SIGQUIT";
  ASSERT_TRUE(WIFSIGNALED(game.status())) << "exited with status " << WEXITSTATUS(game.status());
  EXPECT_EQ(WTERMSIG(game.status()), SIGQUIT);
  EXPECT_EQ(game.err().find("Fatal signal"), std::string::npos) << game.err();
}

// With no display and no driver asked for, SDL would fall back on drawing
// the box as characters into the terminal; the game says why it cannot
// start instead, and ends with status 1 having written nothing else.
TEST(DesktopProcessTest, NoDisplayEndsWithOneLineAndStatusOne) {
  if (access("/dev/fb0", R_OK | W_OK) == 0)
    GTEST_SKIP() << "a framebuffer console is usable here, so there is a screen";
  Process game([] {
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    execl(TUMBLEGRIT_BINARY, TUMBLEGRIT_BINARY, (char *)NULL);
  });
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_exit(kExitLimit))
      << "still running; stdout: " << game.out().size() << " bytes";
  ASSERT_TRUE(WIFEXITED(game.status())) << "ended by signal " << WTERMSIG(game.status());
  EXPECT_EQ(WEXITSTATUS(game.status()), 1);
  EXPECT_EQ(game.err(),
            "tumblegrit: no display: set DISPLAY, or choose a driver with SDL_VIDEODRIVER\n");
  EXPECT_EQ(game.out(), "");
}

// DISPLAY names a display that nobody serves: after its short patience the
// game names that display and ends with status 1, trying no other driver.
TEST(DesktopProcessTest, AnUnservedDisplayIsNamedAndEndsWithStatusOne) {
  std::string display;
  for (int n = 4242; display.empty(); n++)
    if (access(("/tmp/.X11-unix/X" + num(n)).c_str(), F_OK) != 0)
      display = ":" + num(n);
  Process game([display] {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    execl(TUMBLEGRIT_BINARY, TUMBLEGRIT_BINARY, (char *)NULL);
  });
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_exit(kExitLimit))
      << "still running; stdout: " << game.out().size() << " bytes";
  ASSERT_TRUE(WIFEXITED(game.status())) << "ended by signal " << WTERMSIG(game.status());
  EXPECT_EQ(WEXITSTATUS(game.status()), 1);
  EXPECT_EQ(game.err(), "tumblegrit: no display: cannot open the X display \"" + display + "\"\n");
  EXPECT_EQ(game.out(), "");
}

// A reader that goes away (tumblegrit | head -1) ends the statistics, not
// the game: it plays on and still quits cleanly.
TEST(DesktopProcessTest, AClosedPipeStopsTheStatisticsNotTheGame) {
  if (menu_program_present())
    GTEST_SKIP() << MENU_PROGRAM << " exists here; the hand-over would succeed";
  Process game(Process::game("dummy"));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_for_stdout("\n", kStartLimit)) << "stderr: " << game.err();
  game.close_stdout();
  // long enough for many more statistics lines, were it still printing
  poll(nullptr, 0, 1000);
  ASSERT_EQ(kill(game.pid(), SIGTERM), 0);
  ASSERT_TRUE(game.wait_exit(kExitLimit)) << "did not end after SIGTERM";
  ASSERT_TRUE(WIFEXITED(game.status())) << "ended by signal " << WTERMSIG(game.status());
  EXPECT_EQ(WEXITSTATUS(game.status()), 0) << "stderr: " << game.err();
}

// Started with its standard streams closed, the game opens them on
// /dev/null before SDL can take their numbers; output that fails (here a
// full disk) then ends the statistics and nothing else.
TEST(DesktopProcessTest, ClosedStreamsAreOpenedOnDevNullAndFailedOutputStopsTheStatistics) {
  Process child([] {
    close(STDIN_FILENO);
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    close(full);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    desktop_init(1);
    char target[64] = {};
    const bool null_stdin = readlink("/proc/self/fd/0", target, sizeof target - 1) > 0 &&
                            strcmp(target, "/dev/null") == 0;
    for (int frame = 1; frame <= 100; frame++)
      desktop_frame(frame);
    fprintf(stderr, "stdin on /dev/null: %d, statistics on: %d\n", null_stdin,
            desktop_statistics_flag);
    _exit(0);
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_exit(kStartLimit)) << "still running";
  ASSERT_TRUE(WIFEXITED(child.status())) << "ended by signal " << WTERMSIG(child.status());
  EXPECT_EQ(child.err(), "stdin on /dev/null: 1, statistics on: 0\n");
}

// The hand-over replaces the process image, which discards whatever stdio
// still buffers: the statistics of frame 50 must already be on their way out
// when the process is replaced. Here /bin/true stands in for the menu program.
TEST(DesktopProcessTest, StatisticsSurviveTheHandOver) {
  Process child([] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    desktop_init(1);
    for (int frame = 1; frame <= 50; frame++)
      desktop_frame(frame);
    SDL_Quit();
    execl("/bin/true", "true", (char *)NULL);
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.wait_exit(kStartLimit)) << "still running";
  ASSERT_TRUE(WIFEXITED(child.status())) << "ended by signal " << WTERMSIG(child.status());
  EXPECT_EQ(WEXITSTATUS(child.status()), 0) << "stderr: " << child.err();
  int count = -1;
  EXPECT_TRUE(parse_statistics(child.out(), &count)) << "stdout: '" << child.out() << "'";
}

// A bad option ends the program before any window opens: no display needed.
TEST(DesktopProcessTest, ABadOptionEndsWithStatusTwoBeforeAnyWindow) {
  Process game([] {
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    execl(TUMBLEGRIT_BINARY, TUMBLEGRIT_BINARY, "--scale", "0", (char *)NULL);
  });
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_exit(kExitLimit));
  ASSERT_TRUE(WIFEXITED(game.status()));
  EXPECT_EQ(WEXITSTATUS(game.status()), 2);
  EXPECT_EQ(game.err(), "tumblegrit: --scale wants a whole number from 1 to 8, not '0'\n"
                        "Try 'tumblegrit --help'.\n");
  EXPECT_EQ(game.out(), "");
}

} // namespace
