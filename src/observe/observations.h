// SPDX-License-Identifier: MIT
// Observations of a star's light as the observing commands pass them around: the time of each
// measurement, the flux relative to the light out of eclipse and its standard error.
#pragma once

#include <vector>

namespace torvel::observe {

struct Observation {
  double time = 0;   // days (any zero point, such as BJD - 2450000)
  double flux = 0;   // relative to the light out of eclipse
  double error = 0;  // the standard error of flux; 0 where the file gives none
};

// A light curve as read: the points kept, and how many rows were left out.
struct ObservedCurve {
  std::vector<Observation> points;
  long missing = 0;  // rows with a missing value, skipped
  long flagged = 0;  // rows whose flag was negative, left out
};

}  // namespace torvel::observe
