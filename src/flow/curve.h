// The curve command: the light curve of a parameter set as CSV, computed by the main cycle's
// own statements in its own order, without a screen.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "flow/simulation.h"

namespace torvel {

struct CurveOptions {
  std::vector<ParameterSetting> settings;
  long passes = 1;
};

// The parameter names of the command line, in the order of their numbers 1 to 7.
const std::vector<std::string>& parameterNames();

// Writes the trace of `passes` passes to `out`; on a run-time fault writes the error line to
// `err` and returns the error number, otherwise returns 0.
int runCurve(const CurveOptions& options, std::FILE* out, std::FILE* err);

}  // namespace torvel
