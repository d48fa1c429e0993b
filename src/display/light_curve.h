// SPDX-License-Identifier: MIT
// The light curve: one small white point per plotted step, lower on the screen the more
// light the eclipse hides, in three panels of one pass each. Never erases anything. Where a
// point goes is the program flow's reckoning; this draws it.
#pragma once

namespace torvel {
namespace screen {
class GraphicsSurface;
}

// Draws the step's point at (x, y) and the previous point (previousX, previousY) again, so
// that both pages carry the whole curve.
void drawLightCurvePoint(screen::GraphicsSurface& surface, float x, float y, float previousX,
                         float previousY);

}  // namespace torvel
