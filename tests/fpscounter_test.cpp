// The frame-rate counter: a ring of the last 20 frame durations, fed with
// timestamps; an earlier timestamp is ignored, and the rate is 1000 over the
// truncated average.

#include <gtest/gtest.h>

#include <cstdlib>

#include "fpscounter.h"

namespace {

void expect_samples(const int (&expected)[FPS_COUNTER_SAMPLES]) {
  for (int i = 0; i < FPS_COUNTER_SAMPLES; i++) {
    SCOPED_TRACE(testing::Message() << "sample " << i);
    EXPECT_EQ(fps_counter.samples[i], expected[i]);
  }
}

// Pushes 20 frames of the given durations after init at 0.
void push_durations(const int (&durations)[FPS_COUNTER_SAMPLES]) {
  fps_counter_init(0);
  int t = 0;
  for (int d : durations) {
    t += d;
    fps_counter_frame_timestamp_push(t);
  }
}

// Checked in a freshly started process, before anything has touched the counter.
TEST(FpsCounterDeathTest, StaticInitialState) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = fps_counter.sample_index == 0 && fps_counter.last_timestamp == 0 &&
                  fps_counter.sample_count == FPS_COUNTER_SAMPLES;
        for (int s : fps_counter.samples)
          ok = ok && s == 0;
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(FpsCounterTest, InitResetsEverything) {
  fps_counter_init(100);
  for (int t = 110; t < 400; t += 13)
    fps_counter_frame_timestamp_push(t);
  fps_counter_init(5000);
  EXPECT_EQ(fps_counter.sample_index, 0);
  EXPECT_EQ(fps_counter.last_timestamp, 5000);
  EXPECT_EQ(fps_counter.sample_count, 20);
  const int zeros[FPS_COUNTER_SAMPLES] = {};
  expect_samples(zeros);
}

TEST(FpsCounterTest, PushStoresDurationAndAdvances) {
  fps_counter_init(1000);
  fps_counter_frame_timestamp_push(1016);
  EXPECT_EQ(fps_counter.samples[0], 16);
  EXPECT_EQ(fps_counter.sample_index, 1);
  EXPECT_EQ(fps_counter.last_timestamp, 1016);
  // an equal timestamp is a 0 ms frame, recorded like any other
  fps_counter_frame_timestamp_push(1016);
  EXPECT_EQ(fps_counter.samples[1], 0);
  EXPECT_EQ(fps_counter.sample_index, 2);
  EXPECT_EQ(fps_counter.last_timestamp, 1016);
}

TEST(FpsCounterTest, EarlierTimestampIsIgnoredEntirely) {
  fps_counter_init(1000);
  fps_counter_frame_timestamp_push(1020);
  const fps_counter_t before = fps_counter;
  fps_counter_frame_timestamp_push(1019);
  fps_counter_frame_timestamp_push(0);
  fps_counter_frame_timestamp_push(-5);
  EXPECT_EQ(fps_counter.sample_index, before.sample_index);
  EXPECT_EQ(fps_counter.last_timestamp, before.last_timestamp);
  for (int i = 0; i < FPS_COUNTER_SAMPLES; i++)
    EXPECT_EQ(fps_counter.samples[i], before.samples[i]) << "sample " << i;
  // the next later timestamp measures from the last accepted one
  fps_counter_frame_timestamp_push(1030);
  EXPECT_EQ(fps_counter.samples[1], 10);
}

// The comparison is signed: negative timestamps order as numbers.
TEST(FpsCounterTest, SignedComparison) {
  fps_counter_init(-50);
  fps_counter_frame_timestamp_push(-20);
  EXPECT_EQ(fps_counter.samples[0], 30);
  fps_counter_frame_timestamp_push(10);
  EXPECT_EQ(fps_counter.samples[1], 30);
  EXPECT_EQ(fps_counter.last_timestamp, 10);
}

TEST(FpsCounterTest, RingOverwritesOldestFirst) {
  fps_counter_init(0);
  int t = 0;
  for (int frame = 1; frame <= 21; frame++) {
    t += frame; // frame n lasts n ms
    fps_counter_frame_timestamp_push(t);
  }
  EXPECT_EQ(fps_counter.samples[0], 21);
  EXPECT_EQ(fps_counter.sample_index, 1);
  for (int i = 1; i < FPS_COUNTER_SAMPLES; i++)
    EXPECT_EQ(fps_counter.samples[i], i + 1) << "sample " << i;
  // and the ring goes on around
  for (int frame = 22; frame <= 40; frame++) {
    t += frame;
    fps_counter_frame_timestamp_push(t);
  }
  EXPECT_EQ(fps_counter.sample_index, 0);
  EXPECT_EQ(fps_counter.samples[19], 40);
}

TEST(FpsCounterTest, FramerateFromTruncatedAverage) {
  struct Case {
    const char *name;
    int durations[FPS_COUNTER_SAMPLES];
    int expected;
  };
  const Case cases[] = {
      {"20 x 16 ms",
       {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16},
       62},
      {"20 x 17 ms",
       {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17},
       58},
      // sum 339: average 16 (truncated first), then 1000 / 16
      {"sum 339",
       {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 35},
       62},
      // sum 359: average 17, not 17.95
      {"sum 359",
       {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 36},
       58},
      {"one slow frame", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000}, 20},
      {"20 x 1 ms", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1000},
      {"20 x 3000 ms",
       {3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000,
        3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    push_durations(c.durations);
    EXPECT_EQ(fps_counter_framerate_get(), c.expected);
  }
}

// An average below 1 ms would divide by zero; this counter reports 0 then,
// which is also what a freshly initialised counter reports.
TEST(FpsCounterTest, ZeroAverageReportsZero) {
  fps_counter_init(0);
  EXPECT_EQ(fps_counter_framerate_get(), 0);
  const int fast[FPS_COUNTER_SAMPLES] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 19};
  push_durations(fast);
  EXPECT_EQ(fps_counter_framerate_get(), 0);
}

} // namespace
