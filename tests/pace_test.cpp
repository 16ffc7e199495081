// The frames' pacing, against a scripted clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "pace.h"

namespace {

/* Frames that each take `work` microseconds, paced at fps from clock 0:
   the clock after n frames and their waits, and the waits themselves. */
struct paced_run_t {
  long long clock;
  std::vector<int> waits;
};

paced_run_t paced_run(int fps, int n, const std::function<int(int)> &work, int start = 0) {
  pace_t pace;
  pace_init(&pace, fps, start);
  paced_run_t run = {start, {}};
  for (int i = 0; i < n; i++) {
    run.clock += work(i);
    const int wait = pace_wait(&pace, (int)(uint32_t)run.clock);
    run.waits.push_back(wait);
    run.clock += wait;
  }
  return run;
}

TEST(PaceTest, WaitsForTheRestOfTheSlot) {
  const paced_run_t run = paced_run(60, 3, [](int) { return 5000; });
  EXPECT_EQ(run.waits, (std::vector<int>{11666, 11667, 11667})); /* slots end at 1/60 s steps */
  EXPECT_EQ(run.clock, 50000);
}

TEST(PaceTest, SixHundredFramesTakeTenSecondsExactly) {
  for (int fps : {60, 50, 144}) {
    SCOPED_TRACE(::testing::Message() << fps << " a second");
    const paced_run_t run = paced_run(fps, 6 * fps, [](int i) { return 2000 + i % 7 * 500; });
    EXPECT_EQ(run.clock, 6000000);
  }
}

TEST(PaceTest, ALateFrameStartsTheSlotsAfreshInsteadOfRacing) {
  /* frame 1 takes 50 ms, three slots' worth; the others 4 ms */
  const paced_run_t run = paced_run(60, 4, [](int i) { return i == 1 ? 50000 : 4000; });
  EXPECT_EQ(run.waits[0], 12666);
  EXPECT_EQ(run.waits[1], 0);
  EXPECT_EQ(run.waits[2], 12666); /* a whole slot from the late frame's end */
  EXPECT_EQ(run.waits[3], 12667);
}

TEST(PaceTest, UnpacedNeverWaits) {
  const paced_run_t run = paced_run(0, 100, [](int i) { return i % 3 * 1000; });
  for (int wait : run.waits)
    EXPECT_EQ(wait, 0);
}

TEST(PaceTest, TheClockMayWrapAround) {
  const paced_run_t run = paced_run(
      60, 120, [](int) { return 3000; }, 2147483647 - 20000);
  for (size_t i = 0; i < run.waits.size(); i++)
    ASSERT_GE(run.waits[i], 13666) << "frame " << i;
  EXPECT_EQ(run.clock, 2147483647LL - 20000 + 2000000);
}

} // namespace
