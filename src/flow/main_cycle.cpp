// SPDX-License-Identifier: MIT
#include "flow/main_cycle.h"

namespace torvel {

std::string runCycle(Simulation& sim, CycleView& view) {
  sim.beginRun();
  for (;;) {
    view.beginStep();
    const StepResult step = sim.step([&view] { view.contactNotice(); });
    view.show(step);
    // The step points at the simulation's own model, so it must be shown before this call updates
    // that model.
    sim.advanceOrbit();
    std::string key = view.pollKey();
    // Leaving here skips advanceTime, which is harmless: beginRun makes the next run start a new
    // pass at time 1.
    if (!key.empty()) return key;
    sim.advanceTime();
  }
}

}  // namespace torvel
