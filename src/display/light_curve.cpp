#include "display/light_curve.h"

#include "numeric/numeric.h"
#include "screen/graphics_surface.h"

// Statements 3201-3204 name the places a fault can be reported from in the error line.

namespace torvel {

using num::at;
using num::div;
using num::store;
using num::x;

PlotPoint computeLightCurvePoint(const SystemParameters& p, const RunState& run,
                                 const ModelState& m) {
  PlotPoint point;
  // Each panel is a third of the width; a time unit is 2.1 pixels.
  at(3201);
  point.x =
      store(div(x(p.plotWidth) * x(run.panel), 3) + div(x(p.plotWidth) * x(run.time), 300) + 15);
  // No light lost puts the point at the level of the start point; every 1 % lost moves it
  // 1.65 pixels down.
  at(3202);
  point.y =
      store(x(p.plotHeight) * 0.6 +
            div(x(p.plotHeight) * (x(p.totalLight) - x(m.receivedLight)) * 0.5, x(p.totalLight)));
  return point;
}

PlotPoint drawLightCurvePoint(screen::GraphicsSurface& surface, const SystemParameters& p,
                              RunState& run, const ModelState& m) {
  const PlotPoint point = computeLightCurvePoint(p, run, m);
  at(3203);
  surface.fillBox(x(point.x), x(point.y), 1 + x(point.x), 1 + x(point.y), 15);
  // The previous point again: the pages alternate, so this copies it onto the page that
  // missed it, and both pages carry the whole curve.
  at(3204);
  surface.fillBox(x(run.prevPlotX), x(run.prevPlotY), 1 + x(run.prevPlotX), 1 + x(run.prevPlotY),
                  15);
  run.prevPlotX = point.x;
  run.prevPlotY = point.y;
  return point;
}

}  // namespace torvel
