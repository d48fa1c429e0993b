// SPDX-License-Identifier: MIT
// The entry points of the elementary functions: the special arguments, the fast evaluation
// and its rounding test, and the precise evaluation where that test fails. The layers below,
// each in its own file: elementary_tables.h (the generated bits), elementary_pairs.h (pairs of
// Ext), elementary_constants (the tables as Ext values), elementary_fixed.h (fixed point),
// elementary_reduction.h (by pi/2), elementary_fast.h and elementary_precise.
#include "numeric/elementary.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "numeric/elementary_fast.h"
#include "numeric/elementary_precise.h"

namespace torvel::num {
namespace {

using namespace elementary;

// The last cosine computed on this thread, and the sine of the same angle.
struct SinCosMemo {
  Ext x = Ext(std::numeric_limits<float>::quiet_NaN());
  Ext sin, cos;
  bool sinDecided = false, cosDecided = false;
};
thread_local SinCosMemo sinCosMemo;

[[gnu::always_inline]] inline const SinCosMemo& sinCosOf(Ext x) {
  SinCosMemo& m = sinCosMemo;
  if (!(m.x == x)) {
    m.x = x;
    SinCosParts p;
    if (sinCosParts(x, p)) {
      // The rounding test does not depend on the sign.
      const bool sDecided = roundsToHi(p.s, kSinCosError);
      const bool cDecided = roundsToHi(p.c, kSinCosError);
      const Ext sinAbs = p.swap ? p.c.hi : p.s.hi;
      const Ext cosAbs = p.swap ? p.s.hi : p.c.hi;
      m.sin = p.sinNegative ? -sinAbs : sinAbs;
      m.cos = p.cosNegative ? -cosAbs : cosAbs;
      m.sinDecided = p.swap ? cDecided : sDecided;
      m.cosDecided = p.swap ? sDecided : cDecided;
    } else {
      m.sinDecided = m.cosDecided = false;
    }
  }
  return m;
}

// Rounds (hi + lo) 2^scale, the exact value within eps relative of it, into the subnormal range
// (or to its ends): false when the rounding is not certain.
bool roundsSubnormal(const detail::FastResult& y, Ext& out) {
  // In units of the smallest subnormal, 2^-16445.
  const int shift = 16445 + y.scale;
  const Ext a = ldexp(y.hi, shift);
  const Ext b = ldexp(y.lo, shift);
  const Ext e = ldexp(y.relativeError * fabs(y.hi), shift);
  const Ext n = roundHalfEven(a);
  const Ext d = (a - n) + b;
  if (!(fabs(d) + e < Ext(0.5))) return false;
  out = ldexp(n, -16445);
  return true;
}

const Ext kInf = Ext(std::numeric_limits<float>::infinity());
const Ext kNaN = Ext(std::numeric_limits<float>::quiet_NaN());

// Arguments so small that the functions round to a simple value: below 2^-32, sin x and atan x
// round to x itself and cos x to 1.
const Ext kTiny = Ext::fromParts(false, -32, 1);

}  // namespace

// The cosine computes the sine of its angle too and keeps it, as the model asks for both of one
// angle, the cosine first; the sine alone computes only itself.
Ext sin(Ext v) {
  if (!v.isFinite()) return kNaN;
  if (fabs(v) < kTiny) return v;
  const SinCosMemo& m = sinCosMemo;
  if (m.x == v) {
    if (m.sinDecided) return m.sin;
    return preciseResult(detail::Function::sin, v);
  }
  SinCosParts p;
  if (sinCosParts(v, p, true)) {
    const ExtPair y = p.swap ? p.c : p.s;
    if (roundsToHi(y, kSinCosError)) return p.sinNegative ? -y.hi : y.hi;
  }
  return preciseResult(detail::Function::sin, v);
}

Ext cos(Ext v) {
  if (!v.isFinite()) return kNaN;
  if (fabs(v) < kTiny) return Ext(1);
  const SinCosMemo& m = sinCosOf(v);
  if (m.cosDecided) return m.cos;
  return preciseResult(detail::Function::cos, v);
}

Ext atan(Ext v) {
  if (v.isNaN()) return v;
  if (v.isInf()) return v.signBit() ? -kConstants.halfPi.hi : kConstants.halfPi.hi;
  if (fabs(v) < kTiny) return v;
  detail::FastResult y;
  if (fastAtan(v, y) && roundsToHi({y.hi, y.lo}, y.relativeError)) return y.hi;
  return preciseResult(detail::Function::atan, v);
}

Ext exp2(Ext v) {
  if (v.isNaN()) return v;
  if (v >= Ext(16384)) return kInf;
  if (v <= Ext(-16446)) return Ext(0);  // below half the smallest subnormal (a tie at -16446)
  // 2^v = 1 + v ln 2 + ..., within a quarter unit of 1 on either side.
  if (fabs(v) < Ext::fromParts(false, -68, 1)) return Ext(1);
  Ext whole;
  const long long n = nearestWhole(v, whole);
  if (v == whole) return ldexp(Ext(1), static_cast<int>(n));
  detail::FastResult y;
  fastExp2(v, y);
  const int exponent = (y.hi < Ext(1) ? -1 : 0) + y.scale;  // 0.7 < y.hi < 1.42
  Ext out;
  if (exponent >= -16382) {
    if (roundsToHi({y.hi, y.lo}, y.relativeError)) {
      // Most scales are small: a multiplication by an exact power of two is cheaper.
      if (y.scale >= -64 && y.scale <= 64) return y.hi * kConstants.twoTo[y.scale + 64];
      return ldexp(y.hi, y.scale);
    }
  } else if (roundsSubnormal(y, out)) {
    return out;
  }
  return preciseResult(detail::Function::exp2, v);
}

Ext log2(Ext v) {
  if (v.isNaN()) return v;
  if (v < Ext(0)) return kNaN;
  if (v.isZero()) return -kInf;
  if (v.isInf()) return v;
  const Ext::Parts p = v.parts();
  if ((p.significand & (p.significand - 1)) == 0) {  // a power of two: exact
    return Ext(p.exponent - std::countl_zero(p.significand));
  }
  detail::FastResult y;
  if (fastLog2(v, y) && roundsToHi({y.hi, y.lo}, y.relativeError)) return y.hi;
  return preciseResult(detail::Function::log2, v);
}

namespace detail {

Ext evaluate(Function f, Ext v) {
  switch (f) {
    case Function::sin:
      return sin(v);
    case Function::cos:
      return cos(v);
    case Function::atan:
      return atan(v);
    case Function::exp2:
      return exp2(v);
    case Function::log2:
      return log2(v);
  }
  return Ext(0);
}

}  // namespace detail
}  // namespace torvel::num
