// SPDX-License-Identifier: MIT
// The cost of one operation of the intermediate format in each implementation: the x87
// hardware (where it exists) and the software one. Each benchmark runs the operation over a
// table of operands of the model's range, so that nothing is folded away.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "numeric/ext_hw.h"
#include "numeric/ext_sw.h"

namespace torvel {
namespace {

constexpr std::size_t kOperands = 1024;

template <typename E>
std::vector<E> operands(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<E> values;
  for (std::size_t i = 0; i < kOperands; ++i) {
    const int exponent = static_cast<int>(random() % 40) - 20 - 63;
    values.push_back(E::fromParts((random() & 1) != 0, exponent, random() | (1ULL << 63)));
  }
  return values;
}

template <typename E, typename Op>
void run(benchmark::State& state, Op op) {
  const std::vector<E> a = operands<E>(1);
  const std::vector<E> b = operands<E>(2);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kOperands; ++i) {
      auto r = op(a[i], b[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kOperands));
}

template <typename E>
void BM_Add(benchmark::State& state) {
  run<E>(state, [](E x, E y) { return x + y; });
}
template <typename E>
void BM_Multiply(benchmark::State& state) {
  run<E>(state, [](E x, E y) { return x * y; });
}
template <typename E>
void BM_Divide(benchmark::State& state) {
  run<E>(state, [](E x, E y) { return x / y; });
}
template <typename E>
void BM_SquareRoot(benchmark::State& state) {
  run<E>(state, [](E x, E) { return sqrt(x.signBit() ? -x : x); });
}
template <typename E>
void BM_Compare(benchmark::State& state) {
  run<E>(state, [](E x, E y) { return x < y; });
}
template <typename E>
void BM_ToFloat(benchmark::State& state) {
  run<E>(state, [](E x, E) { return x.toFloat(); });
}
template <typename E>
void BM_FromFloat(benchmark::State& state) {
  run<E>(state, [](E x, E) { return E(static_cast<float>(x.bits().significand >> 40)); });
}
template <typename E>
void BM_Floor(benchmark::State& state) {
  run<E>(state, [](E x, E) { return floor(x); });
}

// A chain of dependent operations, as a polynomial evaluates: each multiply-add waits for the
// one before it, so this is the latency of one multiplication and one addition.
template <typename E>
void BM_MultiplyAddChain(benchmark::State& state) {
  const std::vector<E> a = operands<E>(3);
  for (auto _ : state) {
    E x = 0.5;
    for (std::size_t i = 0; i < kOperands; ++i) x = x * 0.75 + a[i];
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kOperands));
}

#define TORVEL_EXT_BENCHMARKS(E)        \
  BENCHMARK_TEMPLATE(BM_Add, E);        \
  BENCHMARK_TEMPLATE(BM_Multiply, E);   \
  BENCHMARK_TEMPLATE(BM_Divide, E);     \
  BENCHMARK_TEMPLATE(BM_SquareRoot, E); \
  BENCHMARK_TEMPLATE(BM_Compare, E);    \
  BENCHMARK_TEMPLATE(BM_ToFloat, E);    \
  BENCHMARK_TEMPLATE(BM_FromFloat, E);  \
  BENCHMARK_TEMPLATE(BM_Floor, E);      \
  BENCHMARK_TEMPLATE(BM_MultiplyAddChain, E)

#if defined(TORVEL_EXT_HAVE_X87)
TORVEL_EXT_BENCHMARKS(ext_hw::Ext);
#endif
TORVEL_EXT_BENCHMARKS(ext_sw::Ext);

}  // namespace
}  // namespace torvel
