// The main cycle: steps time through passes of one orbital period, flips the pages, asks the
// model for each step and has the step shown, until a keyboard poll yields a key.
//
// What a step shows is up to a CycleView: the program draws on the screen, the curve command
// only computes. Both run the very same model statements in the very same order.
#pragma once

#include <optional>
#include <string>

#include "display/light_curve.h"
#include "model/records.h"

namespace torvel {

// Counts of the cycle, kept across restarts for the trace.
struct CycleCounters {
  long step = 0;  // steps since the start, from 1
  long run = 0;   // runs of the main cycle, from 1
  long pass = 0;  // passes within the current run, from 1
};

// What one step computed, for the trace.
struct StepRecord {
  long step = 0;
  long run = 0;
  long pass = 0;
  float panel = 0;
  float time = 0;
  float trueAnomaly = 0;  // the value the positions were computed from
  float totalLight = 0;
  const ModelState* model = nullptr;
  std::optional<PlotPoint> plot;  // when the light was computed
};

// Receives the record of every step, e.g. to write the trace.
class StepSink {
 public:
  virtual ~StepSink() = default;
  virtual void write(const StepRecord& record) = 0;
};

class CycleView {
 public:
  virtual ~CycleView() = default;
  // The pages were exchanged: draw on activePage from now on, show visualPage.
  virtual void selectPages(const RunState& run) = 0;
  // The stars touch in this step.
  virtual void contactNotice() = 0;
  // The step's light-curve point: computes it, draws it and the previous point, and makes it
  // the previous point.
  virtual PlotPoint lightCurvePoint(const SystemParameters& params, RunState& run,
                                    const ModelState& model) = 0;
  // The orbit view of the step.
  virtual void orbitView(const SystemParameters& params, RunState& run,
                         const ModelState& model) = 0;
  // Everything of the step is drawn (before the anomaly advances).
  virtual void stepDone(const StepRecord& record) = 0;
  // The step's look at the keyboard: empty when no key is waiting.
  virtual std::string pollKey() = 0;
};

// A view that draws nothing: it computes each step's light-curve point and keeps it as the
// previous point, as the drawn view does. The curve command and the tests build on it.
class ComputingView : public CycleView {
 public:
  void selectPages(const RunState&) override {}
  void contactNotice() override {}
  PlotPoint lightCurvePoint(const SystemParameters& params, RunState& run,
                            const ModelState& model) override;
  void orbitView(const SystemParameters&, RunState&, const ModelState&) override {}
};

// Runs passes until the view's poll yields a key, which is left in run.lastKey.
void runCycle(SystemParameters& params, RunState& run, ModelState& model, CycleView& view,
              CycleCounters& counters);

}  // namespace torvel
