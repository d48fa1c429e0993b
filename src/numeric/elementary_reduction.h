// SPDX-License-Identifier: MIT
// The reductions of the arguments of sin and cos by pi/2: x = (4j + quadrant) pi/2 + r with
// |r| <= pi/4. The fast one works in pairs of Ext (with the pieces of pi/2 for the arguments
// below 2^30) and is inline, as the fast evaluations are; the exact one (Payne and Hanek)
// serves the precise evaluations and the fast one's largest arguments. Internal to src/numeric.
#pragma once

#include "numeric/elementary_constants.h"
#include "numeric/elementary_fixed.h"

namespace torvel::num::elementary {

// The reduction of x > 0 by pi/2 with the bits of 2/pi: x = (4j + quadrant) pi/2 + r,
// |r| <= pi/4. Exact up to the truncation of 2/pi far below the last bit kept. Made for
// L = 4, 9 and 17.
template <int L>
Fixed<L> reducePayneHanek(Ext x, int& quadrant);

// The fast reduction must leave at most this relative error in the reduced argument.
inline const Ext kReductionError = Ext::fromParts(false, -84, 1);

// x = k pi/2 + r for pi/4 < x (finite): r to kReductionError relative, k mod 4. False when r is
// too small for that (x very near a multiple of pi/2).
[[gnu::always_inline]] inline bool reduceFast(Ext x, ExtPair& r, int& quadrant) {
  if (x < Ext(50)) {  // the model's angles: three pieces, 180 bits of pi/2
    Ext k;
    const long long ki = nearestWhole(x * kConstants.twoOverPi, k);
    const auto& Q = kConstants.halfPi58BitPieces;
    const ExtPair s = twoSum(x - k * Q[0], -(k * Q[1]));  // both exact
    r = fastTwoSum(s.hi, s.lo - k * Q[2]);
    // pi/2 is short by less than 2^-180 and the sums err by 2^-126 of r: within 2^-84 of r
    // while r stays above 2^-80.
    quadrant = static_cast<int>(ki & 3);
    return fabs(r.hi) >= kConstants.twoToMinus[80];
  }
  if (x < Ext(1073741824)) {  // 2^30: k times a 32-bit piece of pi/2 is exact
    Ext k;
    const long long ki = nearestWhole(x * kConstants.twoOverPi, k);
    const auto& P = kConstants.halfPi32BitPieces;
    // Four pieces (128 bits of pi/2) serve up to 2^20, five beyond.
    const bool five = !(x < Ext(1048576));
    ExtPair s = twoSum(x - k * P[0], -(k * P[1]));  // x - k P0 is exact
    for (int i = 2; i < (five ? 5 : 4); ++i) {
      const ExtPair t = twoSum(s.hi, -(k * P[i]));
      s = fastTwoSum(t.hi, t.lo + s.lo);
    }
    // The pieces leave pi/2 short by less than 2^-127 (2^-159 with five), the sums err by
    // 2^-124 of the partial values, which exceed r by at most k 2^-31.
    const Ext err = k * kConstants.twoToMinus[five ? 159 : 127] +
                    (fabs(s.hi) + k * kConstants.twoToMinus[31]) * kConstants.twoToMinus[124];
    if (!(err <= kReductionError * fabs(s.hi))) return false;
    r = s;
    quadrant = static_cast<int>(ki & 3);
    return true;
  }
  const Fixed<4> f = reducePayneHanek<4>(x, quadrant);
  r = toPair(f);
  // The fixed point keeps 128 bits; the pair adds 2^-126 relative.
  return kConstants.twoToMinus[120] <= kReductionError * fabs(r.hi);
}

}  // namespace torvel::num::elementary
