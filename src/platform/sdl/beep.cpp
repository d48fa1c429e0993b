// SPDX-License-Identifier: MIT
#include "platform/sdl/beep.h"

#include <algorithm>
#include <cstddef>

namespace torvel::platform::sdl {
namespace {

constexpr int kAmplitude = 6000;  // a square wave is loud; well below full scale
constexpr int kFadeMilliseconds = 4;

}  // namespace

std::vector<std::int16_t> beepSamples(int rate, int channels) {
  if (rate <= 0 || channels <= 0) return {};
  const long frames = static_cast<long>(rate) * kBeepMilliseconds / 1000;
  const long fade = std::max(1L, static_cast<long>(rate) * kFadeMilliseconds / 1000);
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<std::size_t>(frames * channels));
  for (long i = 0; i < frames; ++i) {
    // The first half of each period high, the second low: 2 * f * i / rate counts half
    // periods.
    const bool high = (2L * kBeepFrequency * i / rate) % 2 == 0;
    const long envelope = std::min({fade, i, frames - 1 - i});
    const auto value =
        static_cast<std::int16_t>((high ? kAmplitude : -kAmplitude) * envelope / fade);
    for (int c = 0; c < channels; ++c) samples.push_back(value);
  }
  return samples;
}

}  // namespace torvel::platform::sdl
