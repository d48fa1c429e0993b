// SPDX-License-Identifier: MIT
#include "observe/folding.h"

#include <limits>

#include "numeric/numeric.h"
#include "numeric/real.h"

namespace torvel::observe {

std::optional<std::string> badEphemeris(double period, double t0) {
  if (!real::isFinite(period) || !(period > 0)) {
    return "the period (--period) must be a finite number greater than 0";
  }
  if (!real::isFinite(t0)) return "the time of phase 0 (--t0) must be a finite number";
  return std::nullopt;
}

double phaseOf(double time, double period, double t0) {
  if (!real::isFinite(time)) return std::numeric_limits<double>::quiet_NaN();
  // Two doubles differ by an Ext that is exact or within 2^-64 of the difference, and the
  // quotient keeps 64 bits: some 1e-15 of phase at thousands of periods from t0. The
  // fractional part is exact for a time after t0 and rounded once for one before it.
  const Ext cycles = (Ext(time) - Ext(t0)) / Ext(period);
  const double phase = (cycles - num::floor(cycles)).toDouble();
  // Just below a whole number the fraction can round to 1, which is phase 0 again.
  return phase < 1 ? phase : 0.0;
}

}  // namespace torvel::observe
