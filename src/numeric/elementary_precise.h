// SPDX-License-Identifier: MIT
// The precise evaluations of the elementary functions, in fixed point, for the arguments whose
// fast evaluation lies too near a rounding boundary to decide. Internal to src/numeric.
#pragma once

#include "numeric/elementary.h"

namespace torvel::num::elementary {

// f(v) correctly rounded, by Ziv's strategy beyond the fast evaluation: 288 bits, then 544,
// then (never seen) the nearest to the 544-bit value. Counted in detail::preciseEvaluations.
Ext preciseResult(detail::Function f, Ext v);

}  // namespace torvel::num::elementary
