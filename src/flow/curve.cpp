#include "flow/curve.h"

#include "flow/main_cycle.h"
#include "flow/simulation.h"
#include "flow/trace.h"
#include "screen/error_line.h"

namespace torvel {
namespace {

// Writes each step as a row instead of drawing it, and ends the cycle after the last pass.
class CurveView final : public CycleView {
 public:
  CurveView(const Simulation& sim, std::FILE* out, long passes)
      : sim_(sim), out_(out), passes_(passes) {}

  void show(const StepResult& step) override {
    std::string row = traceRow(step);
    row += '\n';
    std::fwrite(row.data(), 1, row.size(), out_);
    // Each row is flushed, so the rows before a fault stay written.
    std::fflush(out_);
  }
  std::string pollKey() override {
    const bool last = sim_.passEnds() && sim_.counters().pass >= passes_;
    return last ? std::string("end") : std::string();
  }

 private:
  const Simulation& sim_;
  std::FILE* out_;
  long passes_;
};

}  // namespace

const std::vector<std::string>& parameterNames() {
  static const std::vector<std::string> names{"inclination", "periapsis", "eccentricity",
                                              "mass-ratio",  "radius1",   "radius2",
                                              "luminosity1"};
  return names;
}

int runCurve(const CurveOptions& options, std::FILE* out, std::FILE* err) {
  std::fputs((traceHeader() + "\n").c_str(), out);
  std::fflush(out);
  try {
    Simulation sim;
    // Each setting is applied as the parameter dialogue applies a typed value.
    for (const ParameterSetting& setting : options.settings) {
      sim.apply(setting.number, setting.valueText);
    }
    CurveView view(sim, out, options.passes);
    runCycle(sim, view);
  } catch (const RunError& error) {
    std::fflush(out);
    std::fprintf(err, "%s\n", screen::errorLineText(error.code(), error.stopPosition()).c_str());
    return error.number();
  }
  return 0;
}

}  // namespace torvel
