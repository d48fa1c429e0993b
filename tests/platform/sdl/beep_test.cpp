// SPDX-License-Identifier: MIT
#include "platform/sdl/beep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace torvel::platform::sdl {
namespace {

// Changes between the high and the low half of the wave.
int signChanges(const std::vector<std::int16_t>& samples, int channels) {
  // Looks at the first channel only, stepping over the others, so channels must be above zero.
  // Silent samples are skipped: going from plus through zero to minus counts as one change.
  int changes = 0;
  int last = 0;
  for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(channels)) {
    const int sign = (samples[i] > 0) - (samples[i] < 0);
    if (sign != 0 && last != 0 && sign != last) ++changes;
    if (sign != 0) last = sign;
  }
  return changes;
}

// The size counts samples over all channels: 48000 / 4 = 12000 for one channel and twice that for
// two.
TEST(Beep, LastsAQuarterOfASecond) {
  EXPECT_EQ(beepSamples(48000, 1).size(), 12000u);
  EXPECT_EQ(beepSamples(44100, 1).size(), 11025u);
  EXPECT_EQ(beepSamples(48000, 2).size(), 24000u);
}

TEST(Beep, SoundsAt800Hertz) {
  // The 400 half periods have 399 changes between them. The margin of 2 allows for rates such as
  // 22050, where a period is not a whole number of samples.
  for (const int rate : {22050, 44100, 48000}) {
    // 800 periods a second make 400 half-period changes in a quarter of a second.
    EXPECT_NEAR(signChanges(beepSamples(rate, 1), 1), 399, 2) << rate;
  }
}

TEST(Beep, GivesEveryChannelTheSameSample) {
  const auto samples = beepSamples(48000, 2);
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) ASSERT_EQ(samples[i], samples[i + 1]);
  EXPECT_NEAR(signChanges(samples, 2), 399, 2);
}

TEST(Beep, FadesInAndOutWithoutAClick) {
  const auto samples = beepSamples(48000, 1);
  EXPECT_EQ(samples.front(), 0);
  EXPECT_EQ(samples.back(), 0);
  // Sample 10 lies in the rise at the start, sample 6000 in the middle of the 12000.
  EXPECT_LT(std::abs(samples[10]), std::abs(samples[6000]));
  const auto peak = *std::max_element(samples.begin(), samples.end());
  EXPECT_GT(peak, 1000);
  EXPECT_LT(peak, 16384);  // well below full scale
}

TEST(Beep, NothingForAnUnusableDevice) {
  EXPECT_TRUE(beepSamples(0, 1).empty());
  EXPECT_TRUE(beepSamples(48000, 0).empty());
}

}  // namespace
}  // namespace torvel::platform::sdl
