// SPDX-License-Identifier: MIT
// The elementary functions' cost per call, over the arguments the model gives them and over
// the whole range, and the cost of the precise evaluation that settles the rare hard roundings.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "numeric/elementary.h"
#include "numeric/numeric.h"

namespace torvel {
namespace {

using num::detail::Function;

std::vector<Ext> arguments(Function f, bool wide) {
  std::mt19937_64 rng(42);
  std::vector<Ext> v(1024);
  for (Ext& x : v) {
    const double u = std::uniform_real_distribution<double>(0, 1)(rng);
    switch (f) {
      case Function::sin:
      case Function::cos:
        x = wide ? Ext::fromParts(false, static_cast<int>(rng() % 16000) - 63, rng() | 1ULL << 63)
                 : Ext(u * 20 - 7);  // the anomaly, plus the periapsis
        break;
      case Function::atan:
        x = wide
                ? Ext::fromParts(rng() & 1, static_cast<int>(rng() % 400) - 263, rng() | 1ULL << 63)
                : Ext(u * 8 - 4);
        break;
      case Function::exp2:
        // The power (1 - e^2)^1.5: 1.5 log2 of a base in (0, 1].
        x = wide ? Ext(u * 32000 - 16000) : Ext(-u * 3);
        break;
      case Function::log2:
        x = wide
                ? Ext::fromParts(false, static_cast<int>(rng() % 32000) - 16063, rng() | 1ULL << 63)
                : Ext(u);
        break;
    }
  }
  return v;
}

// Arg 0: the model's range; 1: the whole range.
void BM_Elementary(benchmark::State& state, Function f) {
  const std::vector<Ext> args = arguments(f, state.range(0) != 0);
  std::size_t i = 0;
  const std::uint64_t before = num::detail::preciseEvaluations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(num::detail::evaluate(f, args[i]));
    i = (i + 1) & 1023;
  }
  state.counters["precise_per_call"] =
      static_cast<double>(num::detail::preciseEvaluations() - before) /
      static_cast<double>(state.iterations());
}
BENCHMARK_CAPTURE(BM_Elementary, sin, Function::sin)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Elementary, cos, Function::cos)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Elementary, atan, Function::atan)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Elementary, exp2, Function::exp2)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_Elementary, log2, Function::log2)->Arg(0)->Arg(1);

// The precise evaluation alone (288 bits), which runs where the fast one cannot decide.
void BM_ElementaryPrecise(benchmark::State& state, Function f) {
  const std::vector<Ext> args = arguments(f, false);
  std::size_t i = 0;
  for (auto _ : state) {
    Ext out;
    benchmark::DoNotOptimize(num::detail::preciseEvaluation(f, args[i], 288, out));
    benchmark::DoNotOptimize(out);
    i = (i + 1) & 1023;
  }
}
BENCHMARK_CAPTURE(BM_ElementaryPrecise, sin, Function::sin)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ElementaryPrecise, atan, Function::atan)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ElementaryPrecise, exp2, Function::exp2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ElementaryPrecise, log2, Function::log2)->Unit(benchmark::kMicrosecond);

// The general power as the model uses it, (1 - e^2)^1.5.
void BM_Power(benchmark::State& state) {
  std::mt19937_64 rng(7);
  std::vector<Ext> bases(1024);
  for (Ext& b : bases) b = Ext(1 - std::uniform_real_distribution<double>(0, 0.99)(rng));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(num::power(bases[i], Ext(1.5)));
    i = (i + 1) & 1023;
  }
}
BENCHMARK(BM_Power);

}  // namespace
}  // namespace torvel
