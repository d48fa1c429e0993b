#include "flow/curve.h"

#include <cstring>

#include "flow/main_cycle.h"
#include "flow/parameters.h"
#include "flow/trace.h"
#include "platform/buffered_output.h"
#include "screen/error_line.h"

namespace torvel {
namespace {

// Computes what a step shows without drawing it, and ends the cycle after the last pass, or
// as soon as the output refuses the rows.
class CurveView final : public ComputingView {
 public:
  CurveView(platform::BufferedOutput& out, long passes, float timeStep)
      : out_(out), passes_(passes), timeStep_(timeStep) {}

  void stepDone(const StepRecord& record) override {
    std::string& text = out_.text();
    appendTraceRow(text, record);
    text += '\n';
    if (!out_.flushIfFull()) failed_ = true;
    lastPass_ = record.pass;
    lastTime_ = record.time;
  }
  std::string pollKey() override {
    if (failed_) return "end";
    const bool passEnds = num::x(lastTime_) + num::x(timeStep_) > 100;
    return passEnds && lastPass_ >= passes_ ? std::string("end") : std::string();
  }

 private:
  platform::BufferedOutput& out_;
  long passes_;
  long lastPass_ = 0;
  float lastTime_ = 0;
  float timeStep_ = 0;
  bool failed_ = false;
};

// The rows could not be written: said, and the export ends with a failure.
int writeFailed(const platform::BufferedOutput& out, std::FILE* err) {
  std::fprintf(err, "torvel: cannot write the light curve to standard output: %s\n",
               std::strerror(out.error()));
  return 1;
}

}  // namespace

const std::vector<std::string>& parameterNames() {
  static const std::vector<std::string> names{"inclination", "periapsis", "eccentricity",
                                              "mass-ratio",  "radius1",   "radius2",
                                              "luminosity1"};
  return names;
}

int runCurve(const CurveOptions& options, std::FILE* out, std::FILE* err) {
  SystemParameters params;
  RunState run;
  ModelState model;
  CycleCounters counters;
  // The rows are written in large pieces: when the buffer is full, at the end, and before
  // the error line, so the rows computed before a fault are all written first.
  platform::BufferedOutput rows(out);
  rows.text() += traceHeader();
  rows.text() += '\n';
  try {
    loadDefaults(params, run);
    recomputeDerived(params, run);
    // Each setting is applied as the parameter dialogue applies a typed value.
    for (const ParameterSetting& setting : options.settings) {
      applyTypedValue(params, run, setting.number, setting.valueText);
    }
    CurveView view(rows, options.passes, params.timeStep);
    runCycle(params, run, model, view, counters);
  } catch (const RunError& error) {
    if (!rows.flush()) return writeFailed(rows, err);
    std::fprintf(err, "%s\n", screen::errorLineText(error.code(), error.stopPosition()).c_str());
    return error.number();
  }
  if (!rows.flush()) return writeFailed(rows, err);
  return 0;
}

}  // namespace torvel
