// SPDX-License-Identifier: MIT
// The fast evaluations of the elementary functions, in pairs of Ext: a table entry at the grid
// point nearest the argument and a short polynomial for the rest, about 80 correct bits, with
// the bound of their error. Inline, into the entry points of elementary.cpp: they are the
// functions' usual path. Internal to src/numeric.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "numeric/elementary.h"
#include "numeric/elementary_constants.h"
#include "numeric/elementary_reduction.h"

namespace torvel::num::elementary {

// Internal linkage, as in elementary_pairs.h.
namespace {

// The error bounds of the fast evaluations (relative, with a margin of about 4 over the
// analysis and over the largest error the tests measure against MPFR).
inline constexpr Ext kSinCosError = Ext(0x1p-78);
inline constexpr Ext kAtanError = Ext(0x1p-78);
inline constexpr Ext kExp2Error = Ext(0x1p-79);
inline constexpr Ext kLog2Error = Ext(0x1p-79);

// sin |r| and cos r for |r| <= 0.81, as pairs within about 2^-80 relative; `negative` tells
// that r < 0 (sin r = -sin |r|).
[[gnu::always_inline]] inline void sinCosPoly(ExtPair r, ExtPair& sinr, ExtPair& cosr,
                                              bool& negative, bool needSin = true,
                                              bool needCos = true) {
  negative = r.hi < Ext(0);
  if (negative) r = negate(r);
  // r = a + t with a = j/256 from the table, |t| <= 2^-9.
  Ext whole;
  const long long j = nearestWhole(r.hi * Ext(256), whole);
  const ExtPair t = fastTwoSum(r.hi - whole * kConstants.twoToMinus[8], r.lo);  // r.hi - a is exact
  const SinCosEntry& e = kConstants.sinCos[static_cast<std::size_t>(j)];
  // t.hi in halves of 32 bits: the products with the tables' 32-bit leading halves are exact.
  const Ext ct = t.hi * kDekkerSplit;
  const Ext t1 = ct - (ct - t.hi);
  const Ext t2 = t.hi - t1;
  const Ext* f = kConstants.reciprocalFactorial;
  // sin t = t + st3, cos t = 1 - cm, both tails to Ext precision.
  const Ext z = t.hi * t.hi;
  const Ext st3 = -(t.hi * z) * (f[3] - z * (f[5] - z * f[7]));
  const Ext cm = z * (f[2] - z * (f[4] - z * f[6]));
  if (needSin) {
    // sin(a + t) = S + C t + (C st3 - S cm); |S| > |C t| unless S = 0.
    const ExtPair s = fastTwoSum(e.sin, e.cos1 * t1);
    sinr = fastTwoSum(s.hi, s.lo + (e.sinLo + e.cos1 * t2 + e.cos2 * t.hi + e.cos * t.lo +
                                    (e.cos * st3 - e.sin * cm)));
  }
  if (needCos) {
    // cos(a + t) = C - S t - (C cm + S st3)
    const ExtPair c = fastTwoSum(e.cos, -(e.sin1 * t1));
    cosr = fastTwoSum(c.hi, c.lo + (e.cosLo - e.sin1 * t2 - e.sin2 * t.hi - e.sin * t.lo -
                                    (e.cos * cm + e.sin * st3)));
  }
}

// The reduction and both polynomials: sin x = (sinNegative ? -1 : 1) * (swap ? c : s) and
// cos x = (cosNegative ? -1 : 1) * (swap ? s : c). False where the reduction falls short.
struct SinCosParts {
  ExtPair s, c;
  bool swap, sinNegative, cosNegative;
};
// sinOnly leaves out the polynomial the sine does not need.
[[gnu::always_inline]] inline bool sinCosParts(Ext x, SinCosParts& p, bool sinOnly = false) {
  const Ext ax = fabs(x);
  ExtPair r{ax, Ext(0)};
  int quadrant = 0;
  if (ax > kConstants.noReductionBound && !reduceFast(ax, r, quadrant)) return false;
  bool rNegative;
  const bool odd = (quadrant & 1) != 0;
  sinCosPoly(r, p.s, p.c, rNegative, !sinOnly || !odd, !sinOnly || odd);
  // sin x = [s, c, -s, -c][quadrant], cos x = [c, -s, -c, s][quadrant] (s = sin r, c = cos r).
  p.swap = (quadrant & 1) != 0;
  p.sinNegative = (quadrant >= 2) != (x < Ext(0));
  p.cosNegative = quadrant == 1 || quadrant == 2;
  // sin r carries the sign of r wherever it stands.
  if (p.swap) {
    p.cosNegative = p.cosNegative != rNegative;
  } else {
    p.sinNegative = p.sinNegative != rNegative;
  }
  return true;
}

// arctan y for 0 <= y <= 1 (a pair), within about 2^-80 relative: the Taylor series at the
// nearest c = j/256, |t| = |y - c| <= 2^-9.
[[gnu::always_inline]] inline ExtPair atanUnit(ExtPair y) {
  Ext whole;
  const long long j = nearestWhole(y.hi * Ext(256), whole);
  const ExtPair t = fastTwoSum(y.hi - whole * kConstants.twoToMinus[8], y.lo);  // y.hi - c is exact
  const AtanEntry& e = kConstants.atan[static_cast<std::size_t>(j)];
  const Ext th = t.hi;
  // t^2 (c2 + t (c3 + ... + t c11)) to Ext precision.
  Ext tail = e.c[11];
  for (int n = 10; n >= 2; --n) tail = e.c[n] + th * tail;
  tail = th * th * tail;
  // arctan(c + t) = A + c1 t + tail; |A| > |c1 t| unless A = 0.
  const ExtPair p = twoProd(th, e.c1);
  const ExtPair s = fastTwoSum(e.a, p.hi);
  return fastTwoSum(
      s.hi, s.lo + (e.aLo + p.lo + th * e.c1Lo + t.lo * (e.c1 + Ext(2) * e.c[2] * th) + tail));
}

[[gnu::always_inline]] inline bool fastAtan(Ext x, detail::FastResult& out) {
  const Ext ax = fabs(x);
  ExtPair v;
  if (ax <= 1) {
    v = atanUnit({ax, Ext(0)});
  } else {
    ExtPair y{Ext(1) / ax, Ext(0)};
    if (ax < Ext(18446744073709551616.0)) {  // 2^64; beyond, the trailing part is negligible
      const ExtPair p = twoProd(ax, y.hi);
      y.lo = (((Ext(1) - p.hi) - p.lo)) * y.hi;
    }
    const ExtPair a = ax < Ext(18446744073709551616.0) ? atanUnit(y) : y;
    // arctan x = pi/2 - arctan(1/x)
    const ExtPair s = twoSum(kConstants.halfPi.hi, -a.hi);
    v = fastTwoSum(s.hi, s.lo + (kConstants.halfPi.lo - a.lo));
  }
  if (x < Ext(0)) v = negate(v);
  out = {v.hi, v.lo, kAtanError, 0};
  return true;
}

// 2^x for |x| >= 2^-68 with a result of 2^-16446 .. 2^16384: the result is (hi + lo) 2^scale.
[[gnu::always_inline]] inline bool fastExp2(Ext x, detail::FastResult& out) {
  // x = n/256 + f, |f| <= 2^-9; n = 256 k + j, 0 <= j < 256.
  Ext n;
  const long long ni = nearestWhole(x * Ext(256), n);
  const Ext f = x - n * kConstants.twoToMinus[8];  // exact
  const long long j = ni & 255;
  const int k = static_cast<int>((ni - j) / 256);
  const ExtPair T = kConstants.exp2[static_cast<std::size_t>(j)];
  // 2^f = 1 + w + tail, w = f ln 2.
  const ExtPair w0 = twoProd(f, kConstants.ln2.hi);
  const Ext wh = w0.hi;
  const Ext wl = w0.lo + f * kConstants.ln2.lo;
  const Ext* c = kConstants.reciprocalFactorial;
  const Ext tail =
      wh * wh *
          (c[2] + wh * (c[3] + wh * (c[4] + wh * (c[5] + wh * (c[6] + wh * (c[7] + wh * c[8])))))) +
      wh * wl;
  // T 2^f = T + T w + T (tail) ...
  const ExtPair p = twoProd(T.hi, wh);
  const ExtPair s = twoSum(T.hi, p.hi);
  const ExtPair v = fastTwoSum(s.hi, s.lo + (p.lo + T.hi * (wl + tail) + T.lo * (Ext(1) + wh)));
  out = {v.hi, v.lo, kExp2Error, k};
  return true;
}

// log2 x for a finite x > 0 that is not a power of two.
[[gnu::always_inline]] inline bool fastLog2(Ext x, detail::FastResult& out) {
  const Ext::Parts parts = x.parts();
  const int lead = std::countl_zero(parts.significand);
  const std::uint64_t sig = parts.significand << lead;
  int e = parts.exponent - lead;
  Ext m = Ext(sig) * kConstants.twoToMinus[63];  // 1 <= m < 2
  if (sig >= 0xc000000000000000ULL) {            // m >= 1.5: use m/2 in [0.75, 1)
    m = m * Ext(0.5);
    ++e;
  }
  // m r = 1 + u with r a short reciprocal of j/256 near m, |u| <= 2^-8.5.
  const long long j = nearestWhole(m * Ext(256));
  const std::size_t i = static_cast<std::size_t>(j - 192);
  const ExtPair mr = twoProd(m, kConstants.shortReciprocal[i]);
  const ExtPair u = twoSum(mr.hi - Ext(1), mr.lo);  // mr.hi - 1 is exact
  // ln(1 + u) = u - u^2/2 + u^3 (1/3 - u/4 + ...)
  const ExtPair u2 = twoProd(u.hi, u.hi);
  const Ext* c = kConstants.reciprocal;
  const Ext uh = u.hi;
  const Ext tail =
      uh * u2.hi *
      (c[3] -
       uh * (c[4] -
             uh * (c[5] - uh * (c[6] - uh * (c[7] - uh * (c[8] - uh * (c[9] - uh * c[10])))))));
  const ExtPair l1 = twoSum(uh, -(u2.hi * Ext(0.5)));
  const ExtPair ln = fastTwoSum(l1.hi, l1.lo + (u.lo - u2.lo * Ext(0.5) - uh * u.lo + tail));
  // log2(1 + u) = ln(1 + u) / ln 2
  const ExtPair q = twoProd(ln.hi, kConstants.invLn2.hi);
  const Ext qlo = q.lo + ln.hi * kConstants.invLn2.lo + ln.lo * kConstants.invLn2.hi;
  // e + log2(1/r) + log2(1 + u)
  const ExtPair Lj = kConstants.minusLog2Reciprocal[i];
  const ExtPair a = twoSum(Ext(e), Lj.hi);
  const ExtPair b = twoSum(a.hi, q.hi);
  const ExtPair v = fastTwoSum(b.hi, b.lo + (a.lo + Lj.lo + qlo));
  out = {v.hi, v.lo, kLog2Error, 0};
  return true;
}

}  // namespace
}  // namespace torvel::num::elementary
