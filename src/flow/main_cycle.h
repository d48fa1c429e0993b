// SPDX-License-Identifier: MIT
// The main cycle: steps time through passes of one orbital period, asks the simulation for
// each step and has the step shown, until a keyboard poll yields a key.
//
// What a step shows is up to a CycleView: the program draws on the screen, the curve export
// only writes rows. Both run the very same model statements in the very same order.
#pragma once

#include <string>

#include "flow/simulation.h"

namespace torvel {

// Receives every step, e.g. to write the trace.
class StepSink {
 public:
  virtual ~StepSink() = default;
  virtual void write(const StepResult& step) = 0;
};

class CycleView {
 public:
  virtual ~CycleView() = default;
  // A step begins: the pages are exchanged.
  virtual void beginStep() {}
  // The stars touch in this step (called before the eclipse is computed).
  virtual void contactNotice() {}
  // The step is computed: show it (before the orbit advances).
  virtual void show(const StepResult& step) = 0;
  // The step's look at the keyboard: empty when no key is waiting.
  virtual std::string pollKey() = 0;
};

// Runs passes until the view's poll yields a key, and returns that key.
std::string runCycle(Simulation& simulation, CycleView& view);

}  // namespace torvel
