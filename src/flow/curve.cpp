// SPDX-License-Identifier: MIT
#include "flow/curve.h"

#include <cerrno>
#include <cstring>

#include "flow/main_cycle.h"
#include "flow/simulation.h"
#include "flow/trace.h"
#include "output/buffered_output.h"
#include "screen/error_line.h"

namespace torvel {
namespace {

// Writes each step as a row instead of drawing it, and ends the cycle after the last pass.
class CurveView final : public CycleView {
 public:
  CurveView(const Simulation& sim, platform::CommandOutput& rows, long passes)
      : sim_(sim), rows_(rows), passes_(passes) {}

  // Whole rows, sent on in large writes: when the buffer is full, at the end and before the
  // error line, so the rows computed before a fault are all written.
  void show(const StepResult& step) override {
    appendTraceRow(rows_.text(), step);
    rows_.text() += '\n';
    rows_.sendIfFull();
  }
  std::string pollKey() override {
    const bool last = sim_.passEnds() && sim_.counters().pass >= passes_;
    return last ? std::string("end") : std::string();
  }

 private:
  const Simulation& sim_;
  platform::CommandOutput& rows_;
  long passes_;
};

// Computes the steps of one pass and shows nothing.
class PassView final : public CycleView {
 public:
  explicit PassView(const Simulation& sim) : sim_(sim) {}
  void show(const StepResult&) override {}
  std::string pollKey() override { return sim_.passEnds() ? std::string("end") : std::string(); }

 private:
  const Simulation& sim_;
};

}  // namespace

bool computes(const std::vector<ParameterSetting>& settings) {
  try {
    Simulation sim;
    for (const ParameterSetting& setting : settings) sim.apply(setting.number, setting.value);
    PassView view(sim);
    runCycle(sim, view);
  } catch (const RunError&) {
    return false;
  }
  return true;
}

const std::vector<std::string>& parameterNames() {
  static const std::vector<std::string> names{"inclination", "periapsis", "eccentricity",
                                              "mass-ratio",  "radius1",   "radius2",
                                              "luminosity1"};
  return names;
}

int runCurve(const CurveOptions& options, std::FILE* out, std::FILE* err) {
  platform::CommandOutput rows(out);
  try {
    rows.text() += traceHeader();
    rows.text() += '\n';
    Simulation sim;
    // Each setting is applied as the parameter dialogue applies a typed value.
    for (const ParameterSetting& setting : options.settings) {
      sim.apply(setting.number, setting.value);
    }
    CurveView view(sim, rows, options.passes);
    runCycle(sim, view);
    rows.finish();
  } catch (const RunError& error) {
    try {
      rows.finish();
    } catch (const platform::OutputRefused& refused) {
      return platform::outputRefused(refused.error, "the light curve", err);
    }
    std::fprintf(err, "%s\n", screen::errorLineText(error.code(), error.stopPosition()).c_str());
    return error.number();
  } catch (const platform::OutputRefused& refused) {
    return platform::outputRefused(refused.error, "the light curve", err);
  }
  return 0;
}

}  // namespace torvel
