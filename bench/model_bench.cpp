// SPDX-License-Identifier: MIT
// The model alone: one step of the orbit and the eclipse, and the curve export.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "flow/curve.h"
#include "model/eclipse.h"
#include "model/orbit.h"
#include "model/parameters.h"

namespace torvel {
namespace {

// Model steps as the main cycle takes them: positions, eclipse, anomaly advance.
void runModelSteps(benchmark::State& state, const SystemParameters& params) {
  ModelState model;
  long steps = 0;
  for (auto _ : state) {
    if (++steps % 199 == 0) model.trueAnomaly = 0;
    computePositions(params, model);
    computeEclipse(params, model);
    advanceAnomaly(params, model);
    benchmark::DoNotOptimize(model.receivedLight);
  }
  state.SetItemsProcessed(state.iterations());
}

// The default system: a circular orbit.
void BM_ModelStep(benchmark::State& state) {
  SystemParameters params;
  loadDefaults(params);
  recomputeDerived(params);
  runModelSteps(state, params);
}
BENCHMARK(BM_ModelStep);

// An eccentric orbit (where the anomaly's advance takes the fractional power) with an inclined
// periapsis (where sine and cosine take an angle apart from the anomaly).
void BM_ModelStepEccentric(benchmark::State& state) {
  SystemParameters params;
  loadDefaults(params);
  params.eccentricity = 0.4f;
  params.periapsisDeg = 30;
  params.periapsis = 0.5235988f;
  recomputeDerived(params);
  runModelSteps(state, params);
}
BENCHMARK(BM_ModelStepEccentric);

// The curve command writing its CSV (to /dev/null), per pass of 199 rows.
void BM_CurvePasses(benchmark::State& state) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  CurveOptions options;
  options.passes = state.range(0);
  for (auto _ : state) runCurve(options, sink, stderr);
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * state.range(0) * 199);
  state.counters["passes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CurvePasses)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
