#include "flow/curve.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstring>

#include "flow/main_cycle.h"
#include "flow/parameters.h"
#include "flow/trace.h"
#include "screen/error_line.h"

namespace torvel {
namespace {

constexpr std::size_t kRowBufferSize = 64 * 1024;

// The output refused a write; `error` is its errno.
struct WriteFailure {
  int error = 0;
};

// Whole rows collected and sent on in large writes: when the buffer is full, at the end and
// before the error line, so the rows computed before a fault are all written.
class RowWriter {
 public:
  explicit RowWriter(std::FILE* out) : out_(out) { buffer_.reserve(kRowBufferSize + 512); }
  void add(const std::string& row) {
    buffer_ += row;
    buffer_ += '\n';
    if (buffer_.size() >= kRowBufferSize) flush();
  }
  // Throws WriteFailure when the output refuses the rows.
  void flush() {
    errno = 0;
    const bool sent = std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size() &&
                      std::fflush(out_) == 0;
    buffer_.clear();
    if (!sent) {
      const int error = errno != 0 ? errno : EIO;
      // Whatever the stream still holds is dropped, so no later flush adds a piece out of order.
      __fpurge(out_);
      throw WriteFailure{error};
    }
  }

 private:
  std::FILE* out_;
  std::string buffer_;
};

// Computes what a step shows without drawing it, and ends the cycle after the last pass.
class CurveView final : public ComputingView {
 public:
  CurveView(RowWriter& rows, long passes, float timeStep)
      : rows_(rows), passes_(passes), timeStep_(timeStep) {}

  void stepDone(const StepRecord& record) override {
    rows_.add(traceRow(record));
    lastPass_ = record.pass;
    lastTime_ = record.time;
  }
  std::string pollKey() override {
    const bool passEnds = num::x(lastTime_) + num::x(timeStep_) > 100;
    return passEnds && lastPass_ >= passes_ ? std::string("end") : std::string();
  }

 private:
  RowWriter& rows_;
  long passes_;
  long lastPass_ = 0;
  float lastTime_ = 0;
  float timeStep_ = 0;
};

// A reader that went away ends the export quietly, as it ends the standard tools; any other
// failure is said.
int writeFailed(int error, std::FILE* err) {
  if (error == EPIPE) return kCurveReaderGone;
  std::fprintf(err, "torvel: cannot write the light curve to standard output: %s\n",
               std::strerror(error));
  return kCurveWriteFailed;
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
  RowWriter rows(out);
  try {
    rows.add(traceHeader());
    loadDefaults(params, run);
    recomputeDerived(params, run);
    // Each setting is applied as the parameter dialogue applies a typed value.
    for (const ParameterSetting& setting : options.settings) {
      applyTypedValue(params, run, setting.number, setting.valueText);
    }
    CurveView view(rows, options.passes, params.timeStep);
    runCycle(params, run, model, view, counters);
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
