// SPDX-License-Identifier: MIT
// Double-precision functions for the computations on real stars (the light at any phase, the
// fit, the simulated observations), which must give the same bits on every build: x86-64 with
// either arithmetic, ARM64 and WebAssembly. The C library's sin or atan2 differ from one
// system to the next, so these are written over IEEE double operations alone (with
// contraction off, so no fused multiply-add changes a rounding) or over Ext's correctly
// rounded functions. Accuracy: within an ulp or two of the exact value.
#pragma once

namespace torvel::real {

// The square root, correctly rounded (the IEEE operation); NaN for a negative argument.
double sqrt(double v);
double fabs(double v);
// The largest whole number not above v.
double floor(double v);
bool isFinite(double v);

// Sine and cosine of the same angle, with one reduction of the argument.
void sincos(double v, double& sine, double& cosine);
double sin(double v);
double cos(double v);
// The angle of the point (x, y) from the positive x axis, in [-pi, pi].
double atan2(double y, double x);
// The base-10 logarithm (through Ext's, rounded once more to double); NaN below 0, -inf at 0.
double log10(double v);

// pi, rounded to double.
inline constexpr double pi = 3.141592653589793116;

}  // namespace torvel::real
