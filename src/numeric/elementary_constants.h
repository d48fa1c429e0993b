// SPDX-License-Identifier: MIT
// The constants of the fast evaluations and of the reductions, as Ext values and pairs: made
// once, at start-up, from the generated bits. Internal to src/numeric.
#pragma once

#include <array>
#include <cstddef>

#include "numeric/elementary_pairs.h"

namespace torvel::num::elementary {

// sin and cos of j/256, with their leading parts also split into a 32-bit half and the rest.
struct SinCosEntry {
  Ext sin, sinLo, sin1, sin2;
  Ext cos, cosLo, cos1, cos2;
};

// arctan at c = j/256 and its Taylor coefficients there (c[n] of t^n).
struct AtanEntry {
  Ext a, aLo, c1, c1Lo;
  Ext c[12];
};

struct ElementaryConstants {
  ElementaryConstants();

  std::array<SinCosEntry, 207> sinCos;
  std::array<AtanEntry, 257> atan;
  // 2^(j/256), j = 0 .. 255.
  std::array<ExtPair, 256> exp2;
  // For the j/256 nearest m, j = 192 .. 384: -log2 r and the short reciprocal r of j/256.
  std::array<ExtPair, 193> minusLog2Reciprocal;
  std::array<Ext, 193> shortReciprocal;
  ExtPair halfPi, ln2, invLn2;
  // pi/2 in pieces of 32 bits, so that k times a piece is exact for k < 2^32.
  std::array<Ext, 5> halfPi32BitPieces;
  // pi/2 in pieces of 58, 58 and 64 bits (the last rounded), for the reduction of arguments
  // below 50, where k <= 32 times a 58-bit piece is exact.
  std::array<Ext, 3> halfPi58BitPieces;
  // 2/pi, truncated to 64 bits: only used to choose the multiple of pi/2.
  Ext twoOverPi;
  // Arguments up to this bound need no reduction (a little below pi/4).
  Ext noReductionBound;
  // reciprocal[n] = 1/n and reciprocalFactorial[n] = 1/n!, the Taylor coefficients of the
  // short tails, to Ext precision.
  Ext reciprocal[16] = {};
  // twoTo[k + 64] = 2^k
  std::array<Ext, 129> twoTo;
  // twoToMinus[i] = 2^-i
  std::array<Ext, 160> twoToMinus;
  Ext reciprocalFactorial[16] = {};
};

extern const ElementaryConstants kConstants;

}  // namespace torvel::num::elementary
