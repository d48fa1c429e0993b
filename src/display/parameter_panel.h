// SPDX-License-Identifier: MIT
// The fixed contents of a page: the parameter panel with the current values, the lines that
// invite a command, the axis labels of the light curve, the two colour discs, the start point
// of the curve and the frame of the orbit view. Also fills the long parameter labels the
// parameter dialogue shows.
#pragma once

#include "display/scene.h"
#include "model/records.h"
#include "screen/screen_services.h"

namespace torvel {

// Clears page `page` and draws its fixed contents, with the curve's start point at (startX,
// startY); sets the scene's parameter labels. Leaves that page active, page 1 in view and the
// cursor at row 24, column 1.
void preparePage(screen::ScreenServices& screen, const SystemParameters& params, Scene& scene,
                 float startX, float startY, int page);

}  // namespace torvel
