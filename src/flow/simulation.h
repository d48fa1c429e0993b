// SPDX-License-Identifier: MIT
// One run of the star system: the parameters, the model state, the place in the passes of the
// main cycle, the counters and the light curve's previous point.
//
// apply() is the one way a value reaches a parameter, for the dialogue, --set and the curve
// export alike: the value is stored as typed, the larger star made star 1, the curve started
// again and the derived values recomputed. step() computes one step of the main cycle and
// returns what the display and the trace need; the caller shows it, then lets the orbit
// advance and, unless a key ended the cycle, the time.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "model/records.h"
#include "numeric/numeric.h"

namespace torvel {

// A value for a parameter given before a run starts (the command line's --set, the page's
// set=): its number (1 to 7) and the value, read from its text as the dialogue reads a typed
// line.
struct ParameterSetting {
  int number = 0;
  Ext value = 0;
};

// A point of the light curve, in screen pixels (reals, as stored).
struct CurvePoint {
  float x = 0;
  float y = 0;
};

// Counts of the cycle, kept across restarts for the trace.
struct CycleCounters {
  long step = 0;  // steps since the start, from 1
  long run = 0;   // runs of the main cycle, from 1
  long pass = 0;  // passes within the current run, from 1
};

// What one step computed.
struct StepResult {
  long step = 0;
  long run = 0;
  long pass = 0;
  float panel = 0;
  float time = 0;
  float trueAnomaly = 0;  // the value the positions were computed from
  float totalLight = 0;
  const ModelState* model = nullptr;  // valid until the next call that changes the run
  std::optional<CurvePoint> point;    // when the light was computed
  CurvePoint previous;                // the point plotted before this one
};

// The last value a parameter took through apply(): its number, the value as stored and how
// many values were applied in all (0 before the first, then number and value are 0).
struct AppliedValue {
  int number = 0;
  float value = 0;
  long count = 0;
};

class Simulation {
 public:
  // The defaults and their derived values; the curve starts at its initial point.
  Simulation();

  // A value for parameter `number` (1 to 7; any other number changes no parameter), then
  // the exchange of the stars if star 2 became the larger, the start of the curve and the
  // derived values.
  void apply(int number, Ext value);
  // From now on every value given to apply() is added to `values` first (none when null).
  void noteValues(std::vector<ParameterSetting>* values) { noted_ = values; }
  // What every command but the closing one does after its value, if any: the exchange if
  // needed, the start of the curve and the derived values.
  void restart();

  // A new run of the main cycle: the passes start again from panel 0.
  void beginRun();
  // One step: starts a pass when one is due (true anomaly 0, time 1), computes the positions,
  // calls `contact` when the stars touch (before anything else of the step happens), computes
  // the eclipse and, when the light was computed, the light-curve point, which becomes the
  // previous point.
  StepResult step(const std::function<void()>& contact = {});
  // After the step is shown: the true anomaly advances by one time step's angle.
  void advanceOrbit();
  // No key ended the cycle: the time advances, and past the end of a pass the panel moves on.
  void advanceTime();
  // Whether the step just computed was the last one of its pass.
  bool passEnds() const;

  const SystemParameters& parameters() const { return params_; }
  const ModelState& model() const { return model_; }
  const CycleCounters& counters() const { return counters_; }
  const AppliedValue& lastApplied() const { return lastApplied_; }
  CurvePoint previousPoint() const { return previous_; }
  float panel() const { return panel_; }
  float time() const { return time_; }

 private:
  void resetPreviousPoint();
  CurvePoint curvePoint() const;

  SystemParameters params_;
  ModelState model_;
  CycleCounters counters_;
  CurvePoint previous_;
  float panel_ = 0;
  float time_ = 0;
  bool passDue_ = true;
  AppliedValue lastApplied_;
  std::vector<ParameterSetting>* noted_ = nullptr;
};

}  // namespace torvel
