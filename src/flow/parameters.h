// The defaults and derived values of the star system, and the rules by which a typed value
// becomes a parameter (shared by the parameter dialogue and the curve command).
#pragma once

#include <string_view>

#include "model/records.h"
#include "numeric/numeric.h"

namespace torvel {

// Sets the constants, the default parameters and the initial run state.
void loadDefaults(SystemParameters& params, RunState& run);

// Recomputes everything that depends on the parameters, and starts again in panel 0.
void recomputeDerived(SystemParameters& params, RunState& run);

// Stores a value typed for parameter `number` (1 to 7) as the dialogue does.
void applyParameterValue(SystemParameters& params, int number, Ext value);

// A value typed for parameter `number`, applied as the dialogue applies it: read by the rules
// of the prompt, stored, the stars exchanged if need be, the start point reset and the derived
// values recomputed.
void applyTypedValue(SystemParameters& params, RunState& run, int number, std::string_view typed);

// Makes the larger star star 1 again when a new radius made star 2 the larger.
void exchangeStarsIfNeeded(SystemParameters& params);

// Puts the start of the light curve back at its initial point.
void resetPreviousPoint(const SystemParameters& params, RunState& run);

}  // namespace torvel
