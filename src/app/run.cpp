// SPDX-License-Identifier: MIT
#include "app/run.h"

#include <unistd.h>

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
// The process that set the finisher up. A child forked from it (SDL shows its message box
// from one) inherits the handler and the descriptors, and Xlib may end that child with
// exit() too: there the finisher must not run, or the files would be written twice.
pid_t g_finisherOwner = 0;

void finishAtExit() {
  if (::getpid() != g_finisherOwner) return;
  if (g_finishAtExit) std::exchange(g_finishAtExit, nullptr)();
}

struct FinishAtExit {
  explicit FinishAtExit(std::function<void()> finish) {
    static const bool registered = std::atexit(finishAtExit) == 0;
    (void)registered;
    g_finisherOwner = ::getpid();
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
  // A signal that ended the program's last writes (an output that blocked) ends the run as
  // the signal does.
  if (const int signal = platform::endingSignal(); signal != 0 && status <= kOutputError) {
    status = 128 + signal;
  }
  return status;
}

// A problem before the run is a refused option, unless an ending signal cut an output's open
// short (a FIFO nobody reads): the run then ends as the signal does.
int refusedBeforeRun(const std::string& problem) {
  const int status = usageError(problem);
  const int signal = platform::takeEndingSignal();
  return signal != 0 ? 128 + signal : status;
}

// Runs the program on the platform, anew as often as the person chooses at an error stop; the
// status is the last run's own. Every error stop's line and what it means are told at the
// stop, before the window shows its box: the display may go while the box is up, and the
// process then ends without coming back here.
int runOnScreen(platform::Platform& platform, TraceFile& trace, const SessionStart& start) {
  const ProgramEnd end = runSession(
      platform, trace.isOpen() ? &trace : nullptr, start,
      [](const std::string& errorLine, ErrorCode code) {
        std::cerr << errorLine << "\n" << screen::errorExplanation(code) << "\n" << std::flush;
      });
  return end.status;
}

}  // namespace

int runProgramSession(const ProgramOptions& options) {
  // From here on a signal ends the run through its clean ending, in every mode: it is noted
  // before the first output is checked or opened, since a named temporary may be made then.
  platform::noteEndingSignals();
  auto checked = checkOutputs(options);
  if (auto* problem = std::get_if<std::string>(&checked)) return usageError(*problem);
  const Outputs& outputs = std::get<Outputs>(checked);
  platform::Recorder recorder(outputs.recording);
  if (auto problem = recorder.start()) return refusedBeforeRun(*problem);

  auto composed = composeBackend(options, outputs, recorder);
  if (auto* problem = std::get_if<std::string>(&composed)) return usageError(*problem);
  const Backend& backend = std::get<Backend>(composed);

  TraceFile trace;
  if (outputs.trace) {
    if (auto problem = trace.open(*outputs.trace)) return refusedBeforeRun(*problem);
  }

  const FinishAtExit finisher([&] {
    recorder.finish();
    tellRecordingProblems(recorder);
    if (backend.scripted != nullptr) {
      backend.scripted->writeCapture();
      if (backend.scripted->captureError()) tell(*backend.scripted->captureError());
    }
    if (auto problem = trace.finish()) tell(*problem);
  });
  const int status =
      runOnScreen(*backend.platform, trace, SessionStart{options.settings, options.skipTitle});
  // The session has ended: from here only a signal that arrives during the last writes ends
  // one of them.
  platform::takeEndingSignal();
  return finishOutputs(status, recorder, backend, trace);
}

int runCurveExport(const CurveOptions& options) {
  // A reader that goes away shows as EPIPE, which ends the export quietly.
  std::signal(SIGPIPE, SIG_IGN);
  return runCurve(options, stdout, stderr);
}

}  // namespace torvel
