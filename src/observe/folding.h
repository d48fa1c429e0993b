// SPDX-License-Identifier: MIT
// Folding times of observation on an ephemeris: the phase of a time, given the period and the
// time of phase 0 (mid primary eclipse, in the observers' convention).
#pragma once

#include <optional>
#include <string>

namespace torvel::observe {

// Why `period` and `t0` cannot fold times, or nothing when they can: the period must be a
// finite number greater than 0, t0 a finite number. The sentence names --period and --t0, the
// command line's options for them.
std::optional<std::string> badEphemeris(double period, double t0);

// The phase of `time` in [0, 1): the fractional part of (time - t0) / period. The difference
// and the quotient are formed in Ext, so a time thousands of periods from t0 keeps a phase
// accurate to about 1e-15 (double arithmetic would keep 1e-12). `period` and `t0` must pass
// badEphemeris; a time that is not finite gives NaN.
double phaseOf(double time, double period, double t0);

}  // namespace torvel::observe
