// SPDX-License-Identifier: MIT
// The curve command: the light curve of a parameter set as CSV, computed by the main cycle's
// own statements in its own order, without a screen.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "flow/simulation.h"
#include "output/buffered_output.h"

namespace torvel {

struct CurveOptions {
  std::vector<ParameterSetting> settings;
  long passes = 1;
};

// The most passes the curve command writes: 199 million rows, some 30 GB of CSV.
inline constexpr long kMaxPasses = 1'000'000;

// The parameter names of the command line, in the order of their numbers 1 to 7.
const std::vector<std::string>& parameterNames();

// The statuses of an export whose output failed: a write refused, and a reader that went away
// (EPIPE; ends quietly, with the status of a process ended by SIGPIPE).
inline constexpr int kCurveWriteFailed = platform::kOutputRefused;
inline constexpr int kCurveReaderGone = platform::kReaderGone;

// Writes the trace of `passes` passes to `out`, whole rows in large writes; on a run-time fault
// writes the rows so far, then the error line to `err`, and returns the error number; a failed
// write ends it at once (see above); otherwise returns 0.
int runCurve(const CurveOptions& options, std::FILE* out, std::FILE* err);

// Whether the system these settings give computes a whole pass without a run-time fault.
bool computes(const std::vector<ParameterSetting>& settings);

}  // namespace torvel
