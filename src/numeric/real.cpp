// SPDX-License-Identifier: MIT
#include "numeric/real.h"

#include <cmath>

#include "numeric/numeric.h"

namespace torvel::real {
namespace {

// pi/2 in three parts: the first two have 33 significant bits, so a multiple k of them with
// |k| < 2^20 is exact, and the reduction keeps about 120 bits of pi/2 (Cody and Waite).
constexpr double kPiOver2Part1 = 0x1.921fb544p+0;
constexpr double kPiOver2Part2 = 0x1.0b4611a6p-34;
constexpr double kPiOver2Part3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi and pi/2 as a rounded value and the rest.
constexpr double kPiHi = 0x1.921fb54442d18p+1;
constexpr double kPiLo = 0x1.1a62633145c07p-53;
constexpr double kPiOver2Hi = 0x1.921fb54442d18p+0;
constexpr double kPiOver2Lo = 0x1.1a62633145c07p-54;
// Beyond this the three parts no longer reduce exactly; Ext's sine takes over.
constexpr double kReductionLimit = 0x1p19;

// The Taylor series of sine and cosine on |v| <= pi/4 + a little: the first neglected term is
// below 2^-60 of the result.
double sinKernel(double v) {
  const double v2 = v * v;
  double p = 1.0 / 355687428096000.0;  // 1/17!
  p = p * v2 - 1.0 / 1307674368000.0;
  p = p * v2 + 1.0 / 6227020800.0;
  p = p * v2 - 1.0 / 39916800.0;
  p = p * v2 + 1.0 / 362880.0;
  p = p * v2 - 1.0 / 5040.0;
  p = p * v2 + 1.0 / 120.0;
  p = p * v2 - 1.0 / 6.0;
  return v + v * v2 * p;
}

double cosKernel(double v) {
  const double v2 = v * v;
  double p = -1.0 / 6402373705728000.0;  // -1/18!
  p = p * v2 + 1.0 / 20922789888000.0;
  p = p * v2 - 1.0 / 87178291200.0;
  p = p * v2 + 1.0 / 479001600.0;
  p = p * v2 - 1.0 / 3628800.0;
  p = p * v2 + 1.0 / 40320.0;
  p = p * v2 - 1.0 / 720.0;
  p = p * v2 + 1.0 / 24.0;
  p = p * v2 - 0.5;
  return 1.0 + v2 * p;
}

// atan(k/8) for k = 0 .. 8 as a rounded value and the rest, from Ext's correctly rounded
// arctangent.
struct AtanTable {
  double hi[9];
  double lo[9];
  AtanTable() {
    for (int k = 0; k <= 8; ++k) {
      const Ext a = num::atan(Ext(k / 8.0));
      hi[k] = a.toDouble();
      lo[k] = (a - Ext(hi[k])).toDouble();
    }
  }
};

// atan t for 0 <= t <= 1: atan(c) + atan((t - c) / (1 + t c)) with c the nearest eighth, so
// that the series runs on |u| <= 1/16.
double atanUnit(double t) {
  static const AtanTable table;
  // The nearest eighth: t is not negative, so the floor of t * 8 + 0.5 rounds it (a tie goes
  // up, and either neighbour would serve).
  const int k = static_cast<int>(std::floor(t * 8.0 + 0.5));
  const double c = k * 0.125;
  const double u = (t - c) / (1.0 + t * c);
  const double u2 = u * u;
  double p = 1.0 / 15.0;
  p = -p * u2 + 1.0 / 13.0;
  p = -p * u2 + 1.0 / 11.0;
  p = -p * u2 + 1.0 / 9.0;
  p = -p * u2 + 1.0 / 7.0;
  p = -p * u2 + 1.0 / 5.0;
  p = -p * u2 + 1.0 / 3.0;
  const double series = u - u * u2 * p;
  return table.hi[k] + (table.lo[k] + series);
}

}  // namespace

double sqrt(double v) {
  return std::sqrt(v);
}

double fabs(double v) {
  return std::fabs(v);
}

double floor(double v) {
  return std::floor(v);
}

bool isFinite(double v) {
  return std::isfinite(v);
}

void sincos(double v, double& sine, double& cosine) {
  if (v == 0) {  // keeps the sign of a zero
    sine = v;
    cosine = 1;
    return;
  }
  if (!(std::fabs(v) < kReductionLimit)) {
    // Large or not finite: rare, and Ext's functions are exact there too.
    sine = num::sin(Ext(v)).toDouble();
    cosine = num::cos(Ext(v)).toDouble();
    return;
  }
  const double k = std::floor(v * kTwoOverPi + 0.5);
  const double r = ((v - k * kPiOver2Part1) - k * kPiOver2Part2) - k * kPiOver2Part3;
  const double s = sinKernel(r);
  const double c = cosKernel(r);
  switch (static_cast<long>(k) & 3) {
    case 0:
      sine = s;
      cosine = c;
      break;
    case 1:
      sine = c;
      cosine = -s;
      break;
    case 2:
      sine = -s;
      cosine = -c;
      break;
    default:
      sine = -c;
      cosine = s;
      break;
  }
}

double sin(double v) {
  double s = 0;
  double c = 0;
  sincos(v, s, c);
  return s;
}

double cos(double v) {
  double s = 0;
  double c = 0;
  sincos(v, s, c);
  return c;
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  double a = 0;
  if (std::isinf(ax) || std::isinf(ay)) {
    a = std::isinf(ax) && std::isinf(ay) ? kPiOver2Hi / 2 : std::isinf(ay) ? kPiOver2Hi : 0.0;
  } else if (ay == 0) {
    a = 0;
  } else if (ay <= ax) {
    a = atanUnit(ay / ax);
  } else {
    a = (kPiOver2Hi - atanUnit(ax / ay)) + kPiOver2Lo;
  }
  if (std::signbit(x)) a = (kPiHi - a) + kPiLo;
  return std::signbit(y) ? -a : a;
}

double log10(double v) {
  return num::log10(Ext(v)).toDouble();
}

}  // namespace torvel::real
