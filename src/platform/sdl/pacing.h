// SPDX-License-Identifier: MIT
// The timing of the window: how fast the main cycle steps and how often the window is redrawn.
//
// Plain arithmetic on time points, so that it can be checked without a clock.
#pragma once

#include <chrono>

namespace torvel::platform::sdl {

using Clock = std::chrono::steady_clock;

// The rate the window is redrawn at, at most (and one frame per step up to it).
inline constexpr int kFrameRate = 60;
inline constexpr Clock::duration kFrameInterval =
    std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / kFrameRate;

// Gives each step of the main cycle its time: `speed` steps per second, 0 for no pacing.
// A step that comes late starts at once; the steps after it keep the rhythm, making up at
// most `catchUp` of lateness (one step's period when not given), so that after a pause (a
// prompt, a slow step) the cycle carries on at its speed instead of rushing to catch up. A
// host whose sleeps last longer than a short period (a browser's timers) gives a longer
// catch-up, so that the steps a sleep overslept follow at once and the speed is kept.
class StepPacer {
 public:
  explicit StepPacer(int speed, Clock::duration catchUp = Clock::duration::zero());

  bool paced() const { return period_ != Clock::duration::zero(); }
  Clock::duration period() const { return period_; }

  // The time the next step may start; any time point when the cycle has not yet stepped.
  Clock::time_point due() const { return next_; }
  // How long a step arriving at `now` waits.
  Clock::duration waitAt(Clock::time_point now) const;
  // The step has started at `now`.
  void stepped(Clock::time_point now);

 private:
  Clock::duration period_{};
  Clock::duration catchUp_{};
  Clock::time_point next_{};
  bool started_ = false;
};

// Holds the redraws of the window to at most one per frame interval.
class FrameThrottle {
 public:
  // The earliest time of the next redraw.
  Clock::time_point next() const { return last_ + kFrameInterval; }
  bool ready(Clock::time_point now) const { return !drawn_ || now >= next(); }
  void drawn(Clock::time_point now) {
    last_ = now;
    drawn_ = true;
  }

 private:
  Clock::time_point last_{};
  bool drawn_ = false;
};

}  // namespace torvel::platform::sdl
