// SPDX-License-Identifier: MIT
// Whole steps of the program headless: model, plot, orbit view and page flip.
#include <benchmark/benchmark.h>

#include "flow/program.h"
#include "platform/platform.h"
#include "screen/screen_services.h"
#include "steps_platform.h"

namespace torvel {
namespace {

// One run of the program per iteration: title, pages, one pass of 199 steps, closing screen.
void BM_ProgramPass(benchmark::State& state) {
  for (auto _ : state) {
    bench::StepsPlatform platform(199, 'x');
    screen::ScreenServices screen(platform);
    const ProgramEnd end = runProgram(screen, nullptr);
    benchmark::DoNotOptimize(end.status);
  }
  state.SetItemsProcessed(state.iterations() * 199);
}
BENCHMARK(BM_ProgramPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
