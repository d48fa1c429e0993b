// SPDX-License-Identifier: MIT
// The runs the command line starts, and their exit statuses.
#pragma once

#include "app/options.h"
#include "flow/curve.h"

namespace torvel {

// Runs the program as `options` ask. Every output, the recorder, the backend and the trace are
// made ready before the program starts (any failure refuses the run with status 2); the status
// is then the program's own (0, or the error number of an error stop), or 1 when it ended well
// but a file could not be written.
int runProgramSession(const ProgramOptions& options);

// Writes the light curve to standard output.
int runCurveExport(const CurveOptions& options);

}  // namespace torvel
