// SPDX-License-Identifier: MIT
// The orbit view: the two stars as the viewer sees them on the sky, moving about the centre
// of mass inside the frame, the nearer star drawn over the farther with a black rim.
//
// Each page still shows the discs it received two steps earlier; the view erases exactly
// those, from the page's own history of disc centres, before drawing the new ones.
#pragma once

#include "display/scene.h"
#include "model/records.h"

namespace torvel {
namespace screen {
class GraphicsSurface;
}

// Erases the old discs of the page being drawn on, records the new centres in its history and
// draws the step's two stars in depth order.
void drawOrbitView(screen::GraphicsSurface& surface, const SystemParameters& params,
                   const ModelState& model, Scene& scene);

}  // namespace torvel
