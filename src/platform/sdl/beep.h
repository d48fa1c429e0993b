// SPDX-License-Identifier: MIT
// The bell: a short square-wave tone, as samples ready to queue on an audio device.
#pragma once

#include <cstdint>
#include <vector>

namespace torvel::platform::sdl {

inline constexpr int kBeepFrequency = 800;  // Hz
inline constexpr int kBeepMilliseconds = 250;

// The tone as signed 16-bit samples for `rate` frames per second, every channel the same,
// interleaved. It fades in and out over a few milliseconds so that it starts and ends
// without a click.
std::vector<std::int16_t> beepSamples(int rate, int channels);

}  // namespace torvel::platform::sdl
