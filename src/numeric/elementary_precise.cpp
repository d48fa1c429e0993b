// SPDX-License-Identifier: MIT
#include "numeric/elementary_precise.h"

#include <bit>
#include <cstdint>

#include "numeric/elementary_fixed.h"
#include "numeric/elementary_reduction.h"

namespace torvel::num {
namespace elementary {
namespace {

// The precise evaluations allow this many units of the last limb of error (4096; the analysis
// gives a few hundred at most).
constexpr int kPreciseErrorBits = 12;

// sin r or cos r by their series, |r| <= 1.
template <int L>
Fixed<L> sinSeries(const Fixed<L>& r, bool cosine) {
  const Fixed<L> r2 = r * r;
  Fixed<L> term = cosine ? fixedWhole<L>(1) : r;
  Fixed<L> sum = term;
  bool subtract = true;
  for (std::uint32_t n = cosine ? 1 : 2; !isZero(term); n += 2, subtract = !subtract) {
    term = divideByWhole(term * r2, n * (n + 1));
    sum = subtract ? sum - term : sum + term;
  }
  return sum;
}

template <int L>
bool preciseSinCos(Ext x, bool cosine, Ext& out, int errorBits) {
  const bool negative = x.signBit();
  const Ext ax = fabs(x);
  int quadrant = 0;
  const Fixed<L> r =
      ax <= kConstants.noReductionBound ? toFixed<L>(ax) : reducePayneHanek<L>(ax, quadrant);
  // sin(x) = s * [sin r, cos r, -sin r, -cos r][quadrant]; cos(x) = [cos r, -sin r, ...].
  const int k = cosine ? (quadrant + 1) & 3 : quadrant;
  Fixed<L> v = sinSeries(r, k % 2 == 1);
  if (k >= 2) v = -v;
  if (negative && !cosine) v = -v;
  return roundFixed(v, 0, errorBits, out);
}

// arctan u by its series, |u| <= 0.42.
template <int L>
Fixed<L> atanSeries(const Fixed<L>& u) {
  const Fixed<L> u2 = u * u;
  Fixed<L> power = u;
  Fixed<L> sum = u;
  for (std::uint32_t k = 1; !isZero(power); ++k) {
    power = power * u2;
    const Fixed<L> term = divideByWhole(power, 2 * k + 1);
    sum = k % 2 == 1 ? sum - term : sum + term;
  }
  return sum;
}

template <int L>
bool preciseAtan(Ext x, Ext& out, int errorBits) {
  const FixedConstants<L>& c = fixedConstants<L>();
  const Ext ax = fabs(x);
  Fixed<L> y;
  if (ax <= 1) {
    y = toFixed<L>(ax);
  } else {  // 1/x = (1/m) 2^-e for x = m 2^e, 1 <= m < 2
    const Ext::Parts p = ax.parts();
    y = shiftRight(fixedWhole<L>(1) / toFixed<L>(Ext::fromParts(false, -63, p.significand)),
                   p.exponent);
  }
  // arctan y = pi/4 + arctan((y - 1)/(y + 1)) brings y above tan(pi/8) into the series' reach.
  Fixed<L> a;
  if (compareMagnitude(y, toFixed<L>(Ext(0.4142))) > 0) {
    const Fixed<L> one = fixedWhole<L>(1);
    a = c.quarterPi + atanSeries((y - one) / (y + one));
  } else {
    a = atanSeries(y);
  }
  if (ax > 1) a = c.halfPi - a;
  if (x.signBit()) a = -a;
  return roundFixed(a, 0, errorBits, out);
}

template <int L>
bool preciseExp2(Ext x, Ext& out, int errorBits) {
  const FixedConstants<L>& c = fixedConstants<L>();
  const Ext n = roundHalfEven(x);
  const Fixed<L> w = toFixed<L>(x - n) * c.ln2;  // x - n is exact, |x - n| <= 1/2
  Fixed<L> term = fixedWhole<L>(1);
  Fixed<L> sum = term;
  for (std::uint32_t k = 1; !isZero(term); ++k) {
    term = divideByWhole(term * w, k);
    sum = sum + term;
  }
  return roundFixed(sum, static_cast<int>(toInt64(n)), errorBits, out);
}

template <int L>
bool preciseLog2(Ext x, Ext& out, int errorBits) {
  const FixedConstants<L>& c = fixedConstants<L>();
  const Ext::Parts p = x.parts();
  const int lead = std::countl_zero(p.significand);
  const std::uint64_t sig = p.significand << lead;
  int e = p.exponent - lead;  // x = (sig / 2^63) 2^e
  Fixed<L> m = toFixed<L>(Ext::fromParts(false, -63, sig));
  if (sig > 0xb504f333f9de6484ULL) {  // above sqrt 2: halve
    m = shiftRight(m, 1);
    ++e;
  }
  // ln m = 2 artanh s, s = (m - 1)/(m + 1), |s| <= 0.172.
  const Fixed<L> one = fixedWhole<L>(1);
  const Fixed<L> s = (m - one) / (m + one);
  const Fixed<L> s2 = s * s;
  Fixed<L> power = s;
  Fixed<L> sum = s;
  for (std::uint32_t k = 1; !isZero(power); ++k) {
    power = power * s2;
    sum = sum + divideByWhole(power, 2 * k + 1);
  }
  Fixed<L> whole = fixedWhole<L>(static_cast<std::uint32_t>(e < 0 ? -e : e));
  whole.negative = e < 0;
  const Fixed<L> v = whole + (sum + sum) * c.invLn2;
  return roundFixed(v, 0, errorBits, out);
}

template <int L>
bool precise(detail::Function f, Ext v, Ext& out, int errorBits) {
  switch (f) {
    case detail::Function::sin:
      return preciseSinCos<L>(v, false, out, errorBits);
    case detail::Function::cos:
      return preciseSinCos<L>(v, true, out, errorBits);
    case detail::Function::atan:
      return preciseAtan<L>(v, out, errorBits);
    case detail::Function::exp2:
      return preciseExp2<L>(v, out, errorBits);
    case detail::Function::log2:
      return preciseLog2<L>(v, out, errorBits);
  }
  return false;
}

thread_local std::uint64_t preciseCount = 0;

}  // namespace

Ext preciseResult(detail::Function f, Ext v) {
  ++preciseCount;
  Ext out;
  if (precise<9>(f, v, out, kPreciseErrorBits)) return out;
  if (precise<17>(f, v, out, kPreciseErrorBits)) return out;
  // Not reached for any argument known: the nearest to the most precise value.
  precise<17>(f, v, out, -1);
  return out;
}

}  // namespace elementary

namespace detail {

bool preciseEvaluation(Function f, Ext v, int bits, Ext& out) {
  return bits <= 288 ? elementary::precise<9>(f, v, out, elementary::kPreciseErrorBits)
                     : elementary::precise<17>(f, v, out, elementary::kPreciseErrorBits);
}

std::uint64_t preciseEvaluations() {
  return elementary::preciseCount;
}

}  // namespace detail
}  // namespace torvel::num
