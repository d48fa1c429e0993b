// SPDX-License-Identifier: MIT
// The eclipse: how much of each disc the viewer sees, and the light that arrives, for two
// uniformly bright discs of which the nearer hides part of the farther.
#pragma once

#include "model/records.h"

namespace torvel {

// Classifies the step, removes the hidden area from the star behind and sums the light.
// Clears lightComputed when rounding leaves no chord to form (the step plots nothing).
void computeEclipse(const SystemParameters& params, ModelState& model);

}  // namespace torvel
