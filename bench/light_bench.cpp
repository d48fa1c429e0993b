// SPDX-License-Identifier: MIT
// The light at any phase, per phase: a circular and an eccentric system over a whole orbit
// (about a fifth of the phases in eclipse), and the phases of an eclipse alone.
#include <benchmark/benchmark.h>

#include "numeric/real.h"
#include "observe/light.h"

namespace torvel {
namespace {

void BM_LightAtPhase(benchmark::State& state) {
  const double degree = real::pi / 180;
  const double e = static_cast<double>(state.range(0)) / 100.0;
  const observe::Binary b{0.2, 0.15, 86 * degree, e, 40 * degree, 0.4, 0.6};
  const observe::LightModel light(b);
  const double span =
      static_cast<double>(state.range(1)) / 100.0;  // the part of the orbit the phases cover
  constexpr int kPhases = 4096;
  double sum = 0;
  for (auto _ : state) {
    for (int k = 0; k < kPhases; ++k) sum += light.flux(span * (k - kPhases / 2) / kPhases);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPhases);
}
BENCHMARK(BM_LightAtPhase)
    ->ArgNames({"e%", "span%"})
    ->Args({0, 100})
    ->Args({30, 100})
    ->Args({30, 6});

}  // namespace
}  // namespace torvel
