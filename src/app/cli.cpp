// SPDX-License-Identifier: MIT
#include "app/cli.h"

#include <variant>

#include "app/options.h"
#include "app/run.h"
#include "output/output_file.h"

namespace torvel {

int runTorvel(int argc, char** argv) {
  // Before anything is opened: a file must never take the place of standard output or error.
  platform::holdClosedStandardDescriptors();
  const Command command = readCommandLine(argc, argv);
  if (const int* status = std::get_if<int>(&command)) return *status;
  if (const auto* curve = std::get_if<CurveOptions>(&command)) return runCurveExport(*curve);
  if (const auto* model = std::get_if<ModelOptions>(&command)) return runModel(*model);
  if (const auto* simulate = std::get_if<SimulateOptions>(&command)) return runSimulate(*simulate);
  if (const auto* fit = std::get_if<FitCommandOptions>(&command)) return runFit(*fit);
  return runProgramSession(std::get<ProgramOptions>(command));
}

}  // namespace torvel
