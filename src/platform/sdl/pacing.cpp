// SPDX-License-Identifier: MIT
#include "platform/sdl/pacing.h"

#include <algorithm>

namespace torvel::platform::sdl {

StepPacer::StepPacer(int speed, Clock::duration catchUp) {
  if (speed > 0) {
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / speed;
  }
  catchUp_ = std::max(catchUp, period_);
}

Clock::duration StepPacer::waitAt(Clock::time_point now) const {
  if (!paced() || !started_ || now >= next_) return Clock::duration::zero();
  return next_ - now;
}

void StepPacer::stepped(Clock::time_point now) {
  if (!paced()) return;
  if (!started_ || now - next_ > catchUp_) {
    next_ = now + period_;  // the first step, or one that came late: a fresh rhythm from now
  } else {
    next_ += period_;
  }
  started_ = true;
}

}  // namespace torvel::platform::sdl
