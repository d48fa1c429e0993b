// BRIDGE, to be replaced (see bridge.h).
#include "numeric/bridge.h"

#include <cmath>

namespace torvel::num::bridge {
namespace {

#if defined(TORVEL_EXT_HAVE_X87)
long double wide(Ext v) {
  return v.toLongDouble();
}
Ext narrow(long double v) {
  return Ext::fromLongDouble(v);
}
#else
// Where long double is not the x87 format: through the parts, rounded on the way back.
long double wide(Ext v) {
  if (v.isNaN()) return NAN;
  if (v.isInf()) return v.signBit() ? -HUGE_VALL : HUGE_VALL;
  const Ext::Parts p = v.parts();
  const long double m = std::ldexp(static_cast<long double>(p.significand), p.exponent - 63);
  return p.negative ? -m : m;
}
Ext narrow(long double v) {
  if (std::isnan(v)) return Ext(NAN);
  if (std::isinf(v)) return Ext(v < 0 ? -HUGE_VAL : HUGE_VAL);
  if (v == 0) return Ext(std::signbit(v) ? -0.0 : 0.0);
  int e = 0;
  const long double m = std::frexp(std::fabs(v), &e);
  // The significand to 64 bits and the rest as a second part, which rounds them together.
  const long double high = std::floor(std::ldexp(m, 64));
  const long double rest = std::ldexp(m, 64) - high;
  const Ext h = Ext::fromParts(false, e - 64, static_cast<std::uint64_t>(high));
  const Ext r =
      Ext::fromParts(false, e - 64 - 64, static_cast<std::uint64_t>(std::ldexp(rest, 64)));
  const Ext sum = h + r;
  return v < 0 ? -sum : sum;
}
#endif

// pi/2 in three parts: the first two with 40-bit significands, so that k times them is exact
// for |k| < 2^23, the third to full precision. Reducing by them keeps about 120 bits of pi/2,
// far more than the extended result needs, and avoids the library's general reduction, which
// is slow for every argument beyond pi/4.
constexpr long double kHalfPi1 = 0xc90fdaa221p-39L;
constexpr long double kHalfPi2 = 0x34611a6263p-78L;
constexpr long double kHalfPi3 = 0x3145c06e0e689481p-142L;
constexpr long double kReductionLimit = 0x1p22L;

// Writes v as k * pi/2 + r with |r| <= pi/4 (about); returns k mod 4.
int reduceQuadrant(long double v, long double& r) {
  const long double k = std::rint(v * (1 / (kHalfPi1 + kHalfPi2)));
  r = ((v - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
  return static_cast<int>(static_cast<long long>(k) & 3);
}

long double sinWide(long double v) {
  if (!(std::fabs(v) < kReductionLimit)) return std::sin(v);
  long double r;
  switch (reduceQuadrant(v, r)) {
    case 0:
      return std::sin(r);
    case 1:
      return std::cos(r);
    case 2:
      return -std::sin(r);
    default:
      return -std::cos(r);
  }
}

long double cosWide(long double v) {
  if (!(std::fabs(v) < kReductionLimit)) return std::cos(v);
  long double r;
  switch (reduceQuadrant(v, r)) {
    case 0:
      return std::cos(r);
    case 1:
      return -std::sin(r);
    case 2:
      return -std::cos(r);
    default:
      return std::sin(r);
  }
}

}  // namespace

Ext sin(Ext v) {
  return narrow(sinWide(wide(v)));
}
Ext cos(Ext v) {
  return narrow(cosWide(wide(v)));
}
Ext atan(Ext v) {
  return narrow(std::atan(wide(v)));
}
Ext exp2(Ext v) {
  return narrow(std::exp2(wide(v)));
}
Ext log2(Ext v) {
  return narrow(std::log2(wide(v)));
}

}  // namespace torvel::num::bridge
