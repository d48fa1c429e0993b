// SPDX-License-Identifier: MIT
// The orbit: star 2 about star 1 on a Keplerian ellipse, stepped by Kepler's second law, and
// the positions of both stars about the centre of mass as a distant viewer sees them.
// Pure computation on the records; draws and prints nothing.
#pragma once

#include "model/records.h"

namespace torvel {

// Separation, contact test, both positions, full disc areas and the distance of the disc
// centres on the sky, from the current true anomaly.
void computePositions(const SystemParameters& params, ModelState& model);

// Decreases the true anomaly by the angle of one time step.
void advanceAnomaly(const SystemParameters& params, ModelState& model);

}  // namespace torvel
