// SPDX-License-Identifier: MIT
#include "app/run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>

#include "app/backends.h"
#include "app/exit_status.h"
#include "app/outputs.h"
#include "flow/program.h"
#include "flow/trace.h"
#include "output/recording.h"
#include "platform/signals.h"
#include "screen/error_line.h"
#include "screen/screen_services.h"

namespace torvel {
namespace {

// What the run has to finish should a library end the process with exit() while it runs, as
// Xlib does when the connection to the display is lost: the files written so far are kept.
std::function<void()> g_finishAtExit;

void finishAtExit() {
  if (g_finishAtExit) std::exchange(g_finishAtExit, nullptr)();
}

struct FinishAtExit {
  explicit FinishAtExit(std::function<void()> finish) {
    static const bool registered = std::atexit(finishAtExit) == 0;
    (void)registered;
    g_finishAtExit = std::move(finish);
  }
  ~FinishAtExit() { g_finishAtExit = nullptr; }
  FinishAtExit(const FinishAtExit&) = delete;
  FinishAtExit& operator=(const FinishAtExit&) = delete;
};

// Tells every --record file that could not be written.
void tellRecordingProblems(const platform::Recorder& recorder) {
  for (const std::string& problem : recorder.problems()) tell(problem);
}

// The outputs once the program has ended: each failure is told, and a run that ended well
// ends with kOutputError if any file could not be written.
int finishOutputs(int status, const platform::Recorder& recorder, const Backend& backend,
                  TraceFile& trace) {
  tellRecordingProblems(recorder);
  if (recorder.failed() && status == 0) status = kOutputError;
  if (backend.scripted != nullptr && backend.scripted->captureError()) {
    tell(*backend.scripted->captureError());
    if (status == 0) status = kOutputError;
  }
  if (auto problem = trace.finish()) {
    tell(*problem);
    if (status == 0) status = kOutputError;
  }
  return status;
}

// Runs the program on the platform, anew as often as the person chooses at an error stop; the
// status is the last run's own, and after every error stop its line and what it means are told.
int runOnScreen(platform::Platform& platform, TraceFile& trace, const SessionStart& start) {
  const ProgramEnd end =
      runSession(platform, trace.isOpen() ? &trace : nullptr, start, [](const ProgramEnd& run) {
        if (run.errorLine.empty()) return;
        std::cerr << run.errorLine << "\n"
                  << screen::errorExplanation(static_cast<ErrorCode>(run.status)) << "\n";
      });
  return end.status;
}

}  // namespace

int runProgramSession(const ProgramOptions& options) {
  auto checked = checkOutputs(options);
  if (auto* problem = std::get_if<std::string>(&checked)) return usageError(*problem);
  const Outputs& outputs = std::get<Outputs>(checked);
  platform::Recorder recorder(outputs.recording);
  if (auto problem = recorder.start()) return usageError(*problem);

  // From here on a signal ends the run through its clean ending, in every mode.
  platform::noteEndingSignals();
  auto composed = composeBackend(options, outputs, recorder);
  if (auto* problem = std::get_if<std::string>(&composed)) return usageError(*problem);
  const Backend& backend = std::get<Backend>(composed);

  TraceFile trace;
  if (outputs.trace) {
    if (auto problem = trace.open(*outputs.trace)) return usageError(*problem);
  }

  const FinishAtExit finisher([&] {
    recorder.finish();
    tellRecordingProblems(recorder);
    if (auto problem = trace.finish()) tell(*problem);
  });
  const int status =
      runOnScreen(*backend.platform, trace, SessionStart{options.settings, options.skipTitle});
  return finishOutputs(status, recorder, backend, trace);
}

int runCurveExport(const CurveOptions& options) {
  // A reader that goes away shows as EPIPE, which ends the export quietly.
  std::signal(SIGPIPE, SIG_IGN);
  return runCurve(options, stdout, stderr);
}

}  // namespace torvel
