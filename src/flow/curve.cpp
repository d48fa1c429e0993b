#include "flow/curve.h"

#include "flow/main_cycle.h"
#include "flow/parameters.h"
#include "flow/trace.h"
#include "screen/error_line.h"

namespace torvel {
namespace {

// Computes what a step shows without drawing it, and ends the cycle after the last pass.
class CurveView final : public ComputingView {
 public:
  CurveView(std::FILE* out, long passes, float timeStep)
      : out_(out), passes_(passes), timeStep_(timeStep) {}

  void stepDone(const StepRecord& record) override {
    std::string row = traceRow(record);
    row += '\n';
    std::fwrite(row.data(), 1, row.size(), out_);
    // Each row is flushed, so the rows before a fault stay written.
    std::fflush(out_);
    lastPass_ = record.pass;
    lastTime_ = record.time;
  }
  std::string pollKey() override {
    const bool passEnds = num::x(lastTime_) + num::x(timeStep_) > 100;
    return passEnds && lastPass_ >= passes_ ? std::string("end") : std::string();
  }

 private:
  std::FILE* out_;
  long passes_;
  long lastPass_ = 0;
  float lastTime_ = 0;
  float timeStep_ = 0;
};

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
  std::fputs((traceHeader() + "\n").c_str(), out);
  std::fflush(out);
  try {
    loadDefaults(params, run);
    recomputeDerived(params, run);
    // Each setting is applied as the parameter dialogue applies a typed value.
    for (const ParameterSetting& setting : options.settings) {
      applyTypedValue(params, run, setting.number, setting.valueText);
    }
    CurveView view(out, options.passes, params.timeStep);
    runCycle(params, run, model, view, counters);
  } catch (const RunError& error) {
    std::fflush(out);
    std::fprintf(err, "%s\n", screen::errorLineText(error.code(), error.stopPosition()).c_str());
    return error.number();
  }
  return 0;
}

}  // namespace torvel
