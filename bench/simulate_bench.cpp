// SPDX-License-Identifier: MIT
// Synthetic observations, rows a second: the model at each time with noise, and the row's text,
// for instantaneous samples and for half-hour exposures (averaged over 110 instants each).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string_view>

#include "numeric/real.h"
#include "observe/simulate.h"

namespace torvel {
namespace {

void BM_SimulateRows(benchmark::State& state) {
  const double degree = real::pi / 180;
  observe::SimulationOptions o;
  o.binary = {0.12, 0.08, 88 * degree, 0.1, 60 * degree, 0.3, 0.7};
  o.period = 2.5;
  o.t0 = 2459000.5;
  o.span = 10;
  o.cadence = 2;  // 7201 rows
  o.noise = 1e-3;
  o.seed = 42;
  o.exposure = static_cast<double>(state.range(0));
  std::size_t rows = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto points = observe::simulate(o);
    observe::writeObservations(o, points,
                               [&bytes](std::string_view piece) { bytes += piece.size(); });
    rows += points.size();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(static_cast<long>(rows));
  state.SetBytesProcessed(static_cast<long>(bytes));
}
BENCHMARK(BM_SimulateRows)->ArgName("exposure s")->Arg(0)->Arg(1800);

}  // namespace
}  // namespace torvel
