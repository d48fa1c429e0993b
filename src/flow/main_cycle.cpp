#include "flow/main_cycle.h"

#include <utility>

#include "model/eclipse.h"
#include "model/orbit.h"
#include "numeric/numeric.h"

// Statements 1301-1305 name the places a fault can be reported from in the error line.

namespace torvel {

using num::at;
using num::store;
using num::x;

PlotPoint ComputingView::lightCurvePoint(const SystemParameters& params, RunState& run,
                                         const ModelState& model) {
  const PlotPoint point = computeLightCurvePoint(params, run, model);
  run.prevPlotX = point.x;
  run.prevPlotY = point.y;
  return point;
}

void runCycle(SystemParameters& p, RunState& run, ModelState& m, CycleView& view,
              CycleCounters& counters) {
  ++counters.run;
  counters.pass = 0;
  for (;;) {
    // A pass: one orbital period from periapsis, time 1 to 100.
    ++counters.pass;
    m.trueAnomaly = 0;
    const Ext step = x(p.timeStep);
    at(1301);
    run.time = 1;
    while (x(run.time) <= 100) {
      std::swap(run.activePage, run.visualPage);
      view.selectPages(run);

      const float anomaly = m.trueAnomaly;
      computePositions(p, m);
      if (m.contact) view.contactNotice();
      computeEclipse(p, m);
      std::optional<PlotPoint> plot;
      if (m.lightComputed) plot = view.lightCurvePoint(p, run, m);
      view.orbitView(p, run, m);

      ++counters.step;
      view.stepDone(StepRecord{counters.step, counters.run, counters.pass, run.panel, run.time,
                               anomaly, p.totalLight, &m, plot});

      advanceAnomaly(p, m);
      run.lastKey = view.pollKey();
      if (!run.lastKey.empty()) return;
      at(1302);
      run.time = store(x(run.time) + step);
    }
    at(1303);
    run.panel = store(x(run.panel) + 1);
    if (run.panel > 2) run.panel = 0;
  }
}

}  // namespace torvel
