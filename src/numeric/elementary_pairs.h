// SPDX-License-Identifier: MIT
// Pairs of Ext values, unevaluated sums hi + lo of about 128 bits, and the error-free sums and
// products the fast evaluations of the elementary functions are built from. All of it inline:
// it is the inner loop of every evaluation. Internal to src/numeric.
#pragma once

#include "numeric/elementary_tables.h"
#include "numeric/ext.h"

namespace torvel::num::elementary {

struct ExtPair {
  Ext hi, lo;
};

// Internal linkage, as when all of this lived in one file: GCC then schedules the x87 code of
// the evaluations that inline these as it did there (2^x was 2 % slower with the external
// linkage of an inline function).
namespace {

inline Ext fromBits(const PartBits& b) {
  return Ext::fromParts(b.negative, b.exponent2, b.significand);
}
inline ExtPair fromBits(const PairBits& b) {
  return {fromBits(b.hi), fromBits(b.lo)};
}

// 2^32 + 1 splits a 64-bit significand into two halves of 32 bits whose products are exact.
inline constexpr Ext kDekkerSplit = Ext(4294967297.0);

// a + b exactly, when |a| >= |b| (or a = 0).
inline ExtPair fastTwoSum(Ext a, Ext b) {
  const Ext s = a + b;
  return {s, b - (s - a)};
}
// a + b exactly, for any order of magnitude.
inline ExtPair twoSum(Ext a, Ext b) {
  const Ext s = a + b;
  const Ext bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// a * b exactly (Dekker), for operands far from the ends of the range.
inline ExtPair twoProd(Ext a, Ext b) {
  const Ext p = a * b;
  const Ext ca = a * kDekkerSplit;
  const Ext ah = ca - (ca - a);
  const Ext al = a - ah;
  const Ext cb = b * kDekkerSplit;
  const Ext bh = cb - (cb - b);
  const Ext bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
inline ExtPair negate(ExtPair a) {
  return {-a.hi, -a.lo};
}

// 1.5 * 2^63: adding it rounds any |v| < 2^62 to a whole number (nearest, ties to even); far
// cheaper than the general rounding. Used for |v| < 2^53.
inline constexpr Ext kRoundingShift = Ext(13835058055282163712.0);
inline long long nearestWhole(Ext v, Ext& rounded) {
  rounded = (v + kRoundingShift) - kRoundingShift;
  // Through double, whose conversion is one instruction (the whole number is exact there).
  return static_cast<long long>(rounded.toDouble());
}
inline long long nearestWhole(Ext v) {
  Ext rounded;
  return nearestWhole(v, rounded);
}

// Whether every value within eps * |y.hi| of y.hi + y.lo rounds to y.hi. The processor's own
// rounding answers it: y.hi + d stays y.hi exactly when d is within the half unit on its side
// (a quarter below a power of two), and a d that only ties can not be the exact result, which
// is never a midpoint. eps carries a margin for the rounding of the bound itself.
inline bool roundsToHi(ExtPair y, Ext eps) {
  const Ext e = eps * fabs(y.hi);
  return y.hi + (y.lo + e) == y.hi && y.hi + (y.lo - e) == y.hi;
}

}  // namespace
}  // namespace torvel::num::elementary
