// The light curve: one small white point per plotted step, lower on the screen the more
// light the eclipse hides, in three panels of one pass each. Never erases anything.
#pragma once

#include "model/records.h"

namespace torvel {
namespace screen {
class GraphicsSurface;
}

// The place of a point of the light curve, in screen pixels (reals, as stored).
struct PlotPoint {
  float x = 0;
  float y = 0;
};

// Where the point of this step goes: x from the panel and the time, y from the light lost.
PlotPoint computeLightCurvePoint(const SystemParameters& params, const RunState& run,
                                 const ModelState& model);

// Draws the step's point and the previous point again (so both pages carry the whole
// curve), and makes the new point the previous one. Returns the new point.
PlotPoint drawLightCurvePoint(screen::GraphicsSurface& surface, const SystemParameters& params,
                              RunState& run, const ModelState& model);

}  // namespace torvel
