// The frame-rate counter: a ring of the last 20 frame durations, fed with
// timestamps in microseconds; an earlier timestamp is ignored, and the rate
// is the frames measured over the time they took.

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

// Checked in a freshly started process, before anything has touched the counter.
TEST(FpsCounterDeathTest, StaticInitialState) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = fps_counter.sample_index == 0 && fps_counter.last_timestamp == 0 &&
                  fps_counter.sample_count == FPS_COUNTER_SAMPLES &&
                  fps_counter.samples_filled == 0;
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
  EXPECT_EQ(fps_counter.samples_filled, 0);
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

// The printed rate is the true one, whether frames take 16.7 ms or a third
// of a millisecond; durations are microseconds.
TEST(FpsCounterTest, FramerateIsFramesOverTheirTime) {
  struct Case {
    const char *name;
    int duration, last_duration;
    int expected;
  };
  const Case cases[] = {
      {"60 a second", 16667, 16667, 60},
      {"16 ms frames: 62.5 rounds up", 16000, 16000, 63},
      {"17 ms frames", 17000, 17000, 59},
      {"one long frame is not truncated away", 16000, 35000, 59},
      {"900 a second, under whole milliseconds", 1111, 1111, 900},
      {"500 a second", 2000, 2000, 500},
      {"above a thousand, told as it is", 345, 345, 2899},
      {"one slow frame among instant ones", 0, 1000000, 20},
      {"a frame in three seconds is still a frame", 3000000, 3000000, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fps_counter_init(0);
    int t = 0;
    for (int i = 0; i < FPS_COUNTER_SAMPLES; i++) {
      t += i + 1 < FPS_COUNTER_SAMPLES ? c.duration : c.last_duration;
      fps_counter_frame_timestamp_push(t);
    }
    EXPECT_EQ(fps_counter_framerate_get(), c.expected);
  }
}

// Before the ring is full only the measured frames count; before any, 0.
TEST(FpsCounterTest, OnlyMeasuredFramesCount) {
  fps_counter_init(0);
  EXPECT_EQ(fps_counter_framerate_get(), 0);
  for (int t = 10000; t <= 50000; t += 10000)
    fps_counter_frame_timestamp_push(t);
  EXPECT_EQ(fps_counter.samples_filled, 5);
  EXPECT_EQ(fps_counter_framerate_get(), 100);
  fps_counter_frame_timestamp_push(50000); /* an instant frame */
  EXPECT_EQ(fps_counter_framerate_get(), 120);
}

// A microsecond clock wraps a 32-bit int after 36 minutes; durations across
// the wrap are still right.
TEST(FpsCounterTest, DurationsAcrossTheClocksWrap) {
  const int start = 2147483647 - 5000;
  fps_counter_init(start);
  fps_counter_frame_timestamp_push((int)((unsigned)start + 16000u));
  EXPECT_EQ(fps_counter.samples[0], 16000);
  EXPECT_EQ(fps_counter.sample_index, 1);
}

} // namespace
