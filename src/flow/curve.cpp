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

// The output refused a write; `error` is its errno.
struct WriteFailure {
  int error = 0;
};

// Whole rows gathered and sent on in large writes: when the buffer is full, at the end and
// before the error line, so the rows computed before a fault are all written.
class RowWriter {
 public:
  explicit RowWriter(std::FILE* out) : out_(out) {}
  void addHeader() {
    out_.text() += traceHeader();
    out_.text() += '\n';
  }
  // Throws WriteFailure when the output refuses the rows.
  void add(const StepResult& step) {
    appendTraceRow(out_.text(), step);
    out_.text() += '\n';
    if (!out_.flushIfFull()) throw WriteFailure{out_.error()};
  }
  void flush() {
    if (!out_.flush()) throw WriteFailure{out_.error()};
  }

 private:
  platform::BufferedOutput out_;
};

// Writes each step as a row instead of drawing it, and ends the cycle after the last pass.
class CurveView final : public CycleView {
 public:
  CurveView(const Simulation& sim, RowWriter& rows, long passes)
      : sim_(sim), rows_(rows), passes_(passes) {}

  void show(const StepResult& step) override { rows_.add(step); }
  std::string pollKey() override {
    const bool last = sim_.passEnds() && sim_.counters().pass >= passes_;
    return last ? std::string("end") : std::string();
  }

 private:
  const Simulation& sim_;
  RowWriter& rows_;
  long passes_;
};

// A reader that went away ends the export quietly, as it ends the standard tools; any other
// failure is said.
int writeFailed(int error, std::FILE* err) {
  if (error == EPIPE) return kCurveReaderGone;
  std::fprintf(err, "torvel: cannot write the light curve to standard output: %s\n",
               std::strerror(error));
  return kCurveWriteFailed;
}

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
  RowWriter rows(out);
  try {
    rows.addHeader();
    Simulation sim;
    // Each setting is applied as the parameter dialogue applies a typed value.
    for (const ParameterSetting& setting : options.settings) {
      sim.apply(setting.number, setting.value);
    }
    CurveView view(sim, rows, options.passes);
    runCycle(sim, view);
    rows.flush();
  } catch (const RunError& error) {
    try {
      rows.flush();
    } catch (const WriteFailure& failure) {
      return writeFailed(failure.error, err);
    }
    std::fprintf(err, "%s\n", screen::errorLineText(error.code(), error.stopPosition()).c_str());
    return error.number();
  } catch (const WriteFailure& failure) {
    return writeFailed(failure.error, err);
  }
  return 0;
}

}  // namespace torvel
