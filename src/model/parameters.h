// SPDX-License-Identifier: MIT
// The defaults and derived values of the star system, and the rules by which a typed value
// becomes a parameter. Simulation::apply is the one path that uses them for a typed value.
#pragma once

#include "model/records.h"
#include "numeric/numeric.h"

namespace torvel {

// Sets the constants and the default parameters.
void loadDefaults(SystemParameters& params);

// Recomputes everything that depends on the parameters.
void recomputeDerived(SystemParameters& params);

// Stores a value typed for parameter `number` (1 to 7) as the dialogue does: the value as a
// single-precision real first, then what follows from it (the angle in radians, the radius in
// pixels). Any other number changes nothing. Returns the value as stored (0 for another
// number).
float applyParameterValue(SystemParameters& params, int number, Ext value);

// Makes the larger star star 1 again when a new radius made star 2 the larger.
void exchangeStarsIfNeeded(SystemParameters& params);

}  // namespace torvel
