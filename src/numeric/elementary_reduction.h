// SPDX-License-Identifier: MIT
// The reductions of the arguments of sin and cos by pi/2: x = (4j + quadrant) pi/2 + r with
// |r| <= pi/4. The fast one works in pairs of Ext (with the pieces of pi/2 for the arguments
// below 2^30) and is inline, as the fast evaluations are; the exact one (Payne and Hanek)
// serves the precise evaluations and the fast one's largest arguments. Internal to src/numeric.
#pragma once

#include <cstdint>

#include "numeric/elementary_constants.h"
#include "numeric/elementary_fixed.h"

namespace torvel::num::elementary {

// The fast reduction must leave at most this relative error in the reduced argument.
inline constexpr Ext kReductionError = Ext(0x1p-84);

// Internal linkage, as in elementary_pairs.h; each file that reduces makes its own instances.
namespace {

// The reduction of x > 0 by pi/2 with the bits of 2/pi: x = (4j + quadrant) pi/2 + r,
// |r| <= pi/4. Exact up to the truncation of 2/pi far below the last bit kept.
template <int L>
Fixed<L> reducePayneHanek(Ext x, int& quadrant) {
  const Ext::Parts p = x.parts();
  const int e2 = p.exponent - 63;  // x = significand * 2^e2
  // Bit i of 2/pi (i = 1 first after the point) weighs 2^(e2 - i) significand in x 2/pi: bits
  // i <= e2 - 2 add multiples of 4, and bits beyond iEnd add less than 2^-(32L + 32).
  const int iEnd = e2 + 32 * L + 96;
  const int iStart = e2 - 1 < 1 ? 1 : e2 - 1;
  const auto word = [](int i) -> std::uint32_t {  // bits i .. i + 31 of 2/pi
    if (i <= -31) return 0;
    if (i < 1) {
      const int s = 1 - i;
      return kTwoOverPiWords[0] >> s;
    }
    const int k = i - 1;
    const int w = k / 32;
    const int o = k % 32;
    std::uint32_t v = kTwoOverPiWords[w] << o;
    if (o != 0) v |= kTwoOverPiWords[w + 1] >> (32 - o);
    return v;
  };
  constexpr int kMaxChunks = (32 * L + 98) / 32 + 2;
  const int chunks = (iEnd - iStart) / 32 + 1;
  std::uint32_t window[kMaxChunks] = {};
  for (int j = 0; j < chunks; ++j) window[j] = word(iEnd - 32 * j - 31);
  // product = significand * window, the last bit weighing 2^-(32L + 96).
  std::uint32_t product[kMaxChunks + 2] = {};
  const std::uint32_t m[2] = {static_cast<std::uint32_t>(p.significand),
                              static_cast<std::uint32_t>(p.significand >> 32)};
  for (int i = 0; i < 2; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < chunks; ++j) {
      const std::uint64_t t = std::uint64_t{m[i]} * window[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    product[i + chunks] = static_cast<std::uint32_t>(carry);
  }
  Fixed<L> f;
  for (int k = 0; k < L; ++k) f.w[k] = product[3 + k];
  quadrant = static_cast<int>(product[L + 3] & 3);
  if ((f.w[L - 1] >> 31) != 0) {  // fraction >= 1/2: to the next multiple
    f = fixedWhole<L>(1) - f;
    f.negative = true;
    quadrant = (quadrant + 1) & 3;
  }
  return f * fixedConstants<L>().halfPi;
}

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

}  // namespace
}  // namespace torvel::num::elementary
