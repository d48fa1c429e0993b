// SPDX-License-Identifier: MIT
#include "platform/sdl/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace torvel::platform::sdl {
namespace {

using std::chrono::milliseconds;

const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);

TEST(StepPacer, UnpacedNeverWaits) {
  StepPacer pacer(0);
  EXPECT_FALSE(pacer.paced());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pacer.waitAt(t0), Clock::duration::zero());
    pacer.stepped(t0);
  }
}

TEST(StepPacer, TheFirstStepStartsAtOnce) {
  StepPacer pacer(60);
  EXPECT_EQ(pacer.waitAt(t0), Clock::duration::zero());
}

TEST(StepPacer, SpacesStepsByOnePeriod) {
  StepPacer pacer(50);
  EXPECT_EQ(pacer.period(), milliseconds(20));
  pacer.stepped(t0);
  EXPECT_EQ(pacer.waitAt(t0 + milliseconds(1)), milliseconds(19));
  EXPECT_EQ(pacer.due(), t0 + milliseconds(20));
  // Steps that start on time keep an exact rhythm.
  Clock::time_point now = t0;
  for (int i = 1; i <= 100; ++i) {
    now = pacer.due();
    pacer.stepped(now);
  }
  EXPECT_EQ(now, t0 + milliseconds(2000));
}

TEST(StepPacer, ASlightlyLateStepKeepsTheRhythm) {
  StepPacer pacer(50);
  pacer.stepped(t0);
  pacer.stepped(t0 + milliseconds(30));  // 10 ms late
  EXPECT_EQ(pacer.due(), t0 + milliseconds(40));
  EXPECT_EQ(pacer.waitAt(t0 + milliseconds(31)), milliseconds(9));
}

TEST(StepPacer, AfterAPauseStartsAFreshRhythmInsteadOfRushing) {
  StepPacer pacer(50);
  pacer.stepped(t0);
  const Clock::time_point later = t0 + milliseconds(5000);  // a prompt in between
  EXPECT_EQ(pacer.waitAt(later), Clock::duration::zero());
  pacer.stepped(later);
  EXPECT_EQ(pacer.due(), later + milliseconds(20));
  EXPECT_EQ(pacer.waitAt(later), milliseconds(20));
}

// A host whose sleeps last 4 ms at least, as a browser's nested timers do: with a catch-up
// the steps a sleep overslept follow at once and the speed is kept; without one, every
// oversleep starts a fresh rhythm and the speed falls to one step per sleep.
TEST(StepPacer, ACatchUpKeepsASpeedAboveWhatTheSleepsAllow) {
  const struct {
    int speed;
    Clock::duration catchUp;
    int low, high;  // steps in one second
  } cases[] = {
      {1000, milliseconds(100), 995, 1001},
      {100000, milliseconds(100), 99500, 100001},
      {1000, Clock::duration::zero(), 240, 260},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " steps a second");
    StepPacer pacer(c.speed, c.catchUp);
    Clock::time_point now = t0;
    int steps = 0;
    while (now < t0 + std::chrono::seconds(1)) {
      if (const auto wait = pacer.waitAt(now); wait > Clock::duration::zero()) {
        now += std::max<Clock::duration>(wait, milliseconds(4));
      }
      pacer.stepped(now);
      ++steps;
    }
    EXPECT_GE(steps, c.low);
    EXPECT_LE(steps, c.high);
  }
}

TEST(StepPacer, RunsTheGivenNumberOfStepsPerSecond) {
  for (const int speed : {1, 10, 30, 60, 144, 1000}) {
    StepPacer pacer(speed);
    Clock::time_point now = t0;
    pacer.stepped(now);
    for (int i = 0; i < speed; ++i) {
      now += pacer.waitAt(now);
      pacer.stepped(now);
    }
    EXPECT_NEAR(std::chrono::duration<double>(now - t0).count(), 1.0, 1e-6) << speed;
  }
}

TEST(FrameThrottle, AllowsOneRedrawPerFrameInterval) {
  FrameThrottle throttle;
  EXPECT_TRUE(throttle.ready(t0));
  throttle.drawn(t0);
  EXPECT_FALSE(throttle.ready(t0 + milliseconds(1)));
  EXPECT_FALSE(throttle.ready(t0 + milliseconds(16)));
  EXPECT_TRUE(throttle.ready(t0 + milliseconds(17)));
  EXPECT_EQ(throttle.next(), t0 + kFrameInterval);
}

}  // namespace
}  // namespace torvel::platform::sdl
