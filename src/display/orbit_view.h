// The orbit view: the two stars as the viewer sees them on the sky, moving about the centre
// of mass inside the frame, the nearer star drawn over the farther with a black rim.
//
// Each page still shows the discs it received two steps earlier; the view erases exactly
// those, from the page's own history of disc centres, before drawing the new ones.
#pragma once

#include "model/records.h"

namespace torvel {
namespace screen {
class GraphicsSurface;
}

// Erases this page's old discs and draws the step's two stars in depth order.
void drawOrbitView(screen::GraphicsSurface& surface, const SystemParameters& params, RunState& run,
                   const ModelState& model);

}  // namespace torvel
