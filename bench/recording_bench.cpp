// SPDX-License-Identifier: MIT
// The cost of --record: three passes of the program headless with and without a GIF recording
// at 1:1 and 4:3, and the size of the recording.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "flow/program.h"
#include "output/recording.h"
#include "platform/platform.h"
#include "screen/screen_services.h"
#include "steps_platform.h"

namespace torvel {
namespace {

constexpr long kSteps = 3 * 199;

// Argument: 0 no recording, 1 at 1:1, 2 at 4:3. Time per step; "bytes": the recording's size.
void BM_RecordedPasses(benchmark::State& state) {
  const std::string path = "/tmp/torvel_recording_bench_" + std::to_string(::getpid()) + ".gif";
  for (auto _ : state) {
    platform::RecordingOptions options;
    if (state.range(0) > 0) {
      options.record = std::get<platform::OutputTarget>(platform::checkOutput(path));
    }
    options.recordAspect =
        state.range(0) == 2 ? platform::PictureAspect::fourThree : platform::PictureAspect::square;
    platform::Recorder recorder(options);
    if (recorder.start()) state.SkipWithError("cannot record");
    platform::RecordingPlatform front(std::make_unique<bench::StepsPlatform>(kSteps, 'x'),
                                      recorder);
    screen::ScreenServices screen(front);
    const ProgramEnd end = runProgram(screen, nullptr);
    benchmark::DoNotOptimize(end.status);
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
  std::error_code ignored;
  state.counters["bytes"] =
      state.range(0) > 0 ? static_cast<double>(std::filesystem::file_size(path, ignored)) : 0;
  std::filesystem::remove(path, ignored);
}
BENCHMARK(BM_RecordedPasses)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
