// SPDX-License-Identifier: MIT
// Whole steps of the program headless: model, plot, orbit view and page flip.
#include <benchmark/benchmark.h>

#include "flow/program.h"
#include "platform/platform.h"
#include "screen/screen_services.h"

namespace torvel {
namespace {

// Presses Enter whenever a line waits, and "x" after a given number of steps.
class StepsPlatform final : public platform::Platform {
 public:
  explicit StepsPlatform(long steps) : steps_(steps) {}
  void open(const platform::PageSet&) override {}
  std::optional<platform::Key> pollKey() override {
    if (++polls_ < steps_) return std::nullopt;
    polls_ = 0;
    return platform::Key{'x', 0};
  }
  platform::Key waitKey() override { return platform::Key{13, 0}; }
  void discardKeys() override {}
  void beep() override {}
  void close() override {}

 private:
  long steps_;
  long polls_ = 0;
};

// One run of the program per iteration: title, pages, one pass of 199 steps, closing screen.
void BM_ProgramPass(benchmark::State& state) {
  for (auto _ : state) {
    StepsPlatform platform(199);
    screen::ScreenServices screen(platform);
    const ProgramEnd end = runProgram(screen, nullptr);
    benchmark::DoNotOptimize(end.status);
  }
  state.SetItemsProcessed(state.iterations() * 199);
}
BENCHMARK(BM_ProgramPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
