// SPDX-License-Identifier: MIT
// The fit of HD 23642's K2 curve from no guess, the global stage included: 2,804 points, each
// integrated over its 1766 s exposure.
#include <benchmark/benchmark.h>

#include <vector>

#include "observe/fit.h"
#include "observe/reader.h"

namespace torvel {
namespace {

// The curve as the observing commands read it; nothing when the file is not found.
std::vector<observe::Observation> curve() {
  try {
    return observe::readCurve("data/hd23642-k2.txt",
                              *observe::parseColumns("time,mag,error,flag").choice)
        .points;
  } catch (const observe::ReadError&) {
    return {};
  }
}

void BM_FitHd23642(benchmark::State& state) {
  const std::vector<observe::Observation> points = curve();
  if (points.empty()) {
    state.SkipWithError("run from the source folder: data/hd23642-k2.txt not found");
    return;
  }
  observe::FitOptions options;
  options.period = 2.4611357;
  options.exposure = 1766;
  for (auto _ : state) {
    const observe::FitResult r = observe::fitLightCurve(points, options);
    benchmark::DoNotOptimize(r.chiSquare);
  }
}
BENCHMARK(BM_FitHd23642)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
