// SPDX-License-Identifier: MIT
#include "numeric/elementary.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace torvel::num {
namespace {

using std::uint32_t;
using std::uint64_t;

struct PartBits {
  bool negative;
  int exponent2;
  uint64_t significand;
};
struct PairBits {
  PartBits hi, lo;
};

#include "numeric/elementary_tables.inc"

// ---------------------------------------------------------------------------------------------
// Pairs of Ext values: the error-free sums and products everything fast is built from.

struct DE {
  Ext hi, lo;
};

Ext make(const PartBits& b) {
  return Ext::fromParts(b.negative, b.exponent2, b.significand);
}
DE make(const PairBits& b) {
  return {make(b.hi), make(b.lo)};
}

// 2^32 + 1 splits a 64-bit significand into two halves of 32 bits whose products are exact.
const Ext kSplit = Ext(4294967297.0);

// a + b exactly, when |a| >= |b| (or a = 0).
inline DE fastTwoSum(Ext a, Ext b) {
  const Ext s = a + b;
  return {s, b - (s - a)};
}
// a + b exactly, for any order of magnitude.
inline DE twoSum(Ext a, Ext b) {
  const Ext s = a + b;
  const Ext bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
// a * b exactly (Dekker), for operands far from the ends of the range.
inline DE twoProd(Ext a, Ext b) {
  const Ext p = a * b;
  const Ext ca = a * kSplit;
  const Ext ah = ca - (ca - a);
  const Ext al = a - ah;
  const Ext cb = b * kSplit;
  const Ext bh = cb - (cb - b);
  const Ext bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
inline DE neg(DE a) {
  return {-a.hi, -a.lo};
}

// 1.5 * 2^63: adding it rounds any |v| < 2^62 to a whole number (nearest, ties to even); far
// cheaper than the general rounding. Used for |v| < 2^53.
const Ext kRoundMagic = Ext(13835058055282163712.0);
inline long long nearestWhole(Ext v, Ext& rounded) {
  rounded = (v + kRoundMagic) - kRoundMagic;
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
inline bool roundsToHi(DE y, Ext eps) {
  const Ext e = eps * fabs(y.hi);
  return y.hi + (y.lo + e) == y.hi && y.hi + (y.lo - e) == y.hi;
}

// ---------------------------------------------------------------------------------------------
// Constants of the fast evaluations.

template <std::size_t N>
std::array<DE, N> pairTable(const PairBits (&bits)[N]) {
  std::array<DE, N> t;
  for (std::size_t i = 0; i < N; ++i) t[i] = make(bits[i]);
  return t;
}

// sin and cos of j/256, with their leading parts also split into a 32-bit half and the rest.
struct SinCosEntry {
  Ext sin, sinLo, sin1, sin2;
  Ext cos, cosLo, cos1, cos2;
};

SinCosEntry sinCosEntry(const PairBits& sinBits, const PairBits& cosBits) {
  const auto halves = [](DE v, Ext& first, Ext& rest) {
    const Ext c = v.hi * kSplit;
    first = c - (c - v.hi);
    rest = (v.hi - first) + v.lo;
  };
  SinCosEntry e;
  const DE s = make(sinBits);
  const DE c = make(cosBits);
  e.sin = s.hi;
  e.sinLo = s.lo;
  halves(s, e.sin1, e.sin2);
  e.cos = c.hi;
  e.cosLo = c.lo;
  halves(c, e.cos1, e.cos2);
  return e;
}

// arctan at c = j/256 and its Taylor coefficients there (c[n] of t^n).
struct AtanEntry {
  Ext a, aLo, c1, c1Lo;
  Ext c[12];
};

struct Tables {
  std::array<SinCosEntry, 207> sinCos = [] {
    std::array<SinCosEntry, 207> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = sinCosEntry(kSinTable[i], kCosTable[i]);
    return t;
  }();
  std::array<AtanEntry, 257> atan = [] {
    std::array<AtanEntry, 257> t;
    for (std::size_t j = 0; j < t.size(); ++j) {
      const DE a = make(kAtanTable[j]);
      const DE c1 = make(kAtanTaylor[j][0]);
      t[j].a = a.hi;
      t[j].aLo = a.lo;
      t[j].c1 = c1.hi;
      t[j].c1Lo = c1.lo;
      for (int n = 2; n <= 11; ++n) t[j].c[n] = make(kAtanTaylor[j][n - 1].hi);
    }
    return t;
  }();
  std::array<DE, 256> exp2 = pairTable(kExp2Table);
  std::array<DE, 193> log = pairTable(kLogTable);
  std::array<Ext, 193> logReciprocal = [] {
    std::array<Ext, 193> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = make(kLogReciprocal[i]);
    return t;
  }();
  DE halfPi = make(kHalfPiPair);
  DE ln2 = make(kLn2Pair);
  DE invLn2 = make(kInvLn2Pair);
  // pi/2 in pieces of 32 bits, so that k times a piece is exact for k < 2^32.
  std::array<Ext, 5> halfPiPiece = [] {
    std::array<Ext, 5> t;
    for (int i = 0; i < 5; ++i) t[i] = Ext::fromParts(false, -31 - 32 * i, kHalfPiWords[i]);
    return t;
  }();
  // pi/2 in pieces of 58, 58 and 64 bits (the last rounded), for the reduction of arguments
  // below 50, where k <= 32 times a 58-bit piece is exact.
  std::array<Ext, 3> halfPiShort = [] {
    const auto bits = [](int from, int count) {  // bits from .. from + count - 1 of pi/2
      uint64_t v = 0;
      for (int i = from; i < from + count; ++i) {
        v = (v << 1) | ((kHalfPiWords[i / 32] >> (31 - i % 32)) & 1);
      }
      return v;
    };
    // Bit i weighs 2^-i (bit 0 is the whole part).
    std::array<Ext, 3> t;
    t[0] = Ext::fromParts(false, -57, bits(0, 58));
    t[1] = Ext::fromParts(false, -115, bits(58, 58));
    const uint64_t last = bits(116, 64);
    // Rounded to nearest by the next bit.
    t[2] = Ext::fromParts(false, -179, last) + Ext::fromParts(false, -180, bits(180, 1));
    return t;
  }();
  // 2/pi, truncated to 64 bits: only used to choose the multiple of pi/2.
  Ext twoOverPi = Ext::fromParts(
      false, -64, (uint64_t{kTwoOverPiWords[0]} << 32) | uint64_t{kTwoOverPiWords[1]});
  // Arguments up to this bound need no reduction (a little below pi/4).
  Ext quarterPi = Ext::fromParts(false, -64, 0xc90fdaa22168c000ULL);
  // The Taylor coefficients of the short tails, to Ext precision.
  Ext inv[16] = {};
  // scale[k + 64] = 2^k
  std::array<Ext, 129> scale = [] {
    std::array<Ext, 129> t;
    for (int k = -64; k <= 64; ++k) t[k + 64] = Ext::fromParts(false, k, 1);
    return t;
  }();
  // pow2[i] = 2^-i
  std::array<Ext, 160> pow2 = [] {
    std::array<Ext, 160> t;
    for (int i = 0; i < 160; ++i) t[i] = Ext::fromParts(false, -i, 1);
    return t;
  }();
  Ext invFact[16] = {};
  Tables() {
    Ext f = 1;
    for (int n = 1; n < 16; ++n) {
      inv[n] = Ext(1) / Ext(n);
      f = f * Ext(n);
      invFact[n] = Ext(1) / f;
    }
  }
};
const Tables kT;

// The error bounds of the fast evaluations (relative, with a margin of about 4 over the
// analysis and over the largest error the tests measure against MPFR).
const Ext kEpsSinCos = Ext::fromParts(false, -78, 1);
const Ext kEpsAtan = Ext::fromParts(false, -78, 1);
const Ext kEpsExp2 = Ext::fromParts(false, -79, 1);
const Ext kEpsLog2 = Ext::fromParts(false, -79, 1);
// The reduction by pi/2 must leave at most this relative error in the reduced argument.
const Ext kEpsReduction = Ext::fromParts(false, -84, 1);

// ---------------------------------------------------------------------------------------------
// Fixed-point numbers of L 32-bit fraction limbs and one whole limb, with a sign: the precise
// evaluations. Plain integer arithmetic, the same on every machine.

template <int L>
struct Fix {
  static constexpr int N = L + 1;  // limbs, least significant first; w[L] is the whole part
  uint32_t w[N] = {};
  bool negative = false;
};

template <int L>
bool isZero(const Fix<L>& a) {
  for (uint32_t v : a.w)
    if (v != 0) return false;
  return true;
}

template <int L>
int compareMagnitude(const Fix<L>& a, const Fix<L>& b) {
  for (int i = Fix<L>::N - 1; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  return 0;
}

template <int L>
Fix<L> addMagnitude(const Fix<L>& a, const Fix<L>& b) {
  Fix<L> r;
  uint64_t carry = 0;
  for (int i = 0; i < Fix<L>::N; ++i) {
    const uint64_t t = uint64_t{a.w[i]} + b.w[i] + carry;
    r.w[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  return r;
}

// |a| - |b| for |a| >= |b|.
template <int L>
Fix<L> subtractMagnitude(const Fix<L>& a, const Fix<L>& b) {
  Fix<L> r;
  int64_t borrow = 0;
  for (int i = 0; i < Fix<L>::N; ++i) {
    const int64_t t = int64_t{a.w[i]} - b.w[i] - borrow;
    r.w[i] = static_cast<uint32_t>(t);
    borrow = t < 0 ? 1 : 0;
  }
  return r;
}

template <int L>
Fix<L> operator+(const Fix<L>& a, const Fix<L>& b) {
  Fix<L> r;
  if (a.negative == b.negative) {
    r = addMagnitude(a, b);
    r.negative = a.negative;
  } else if (compareMagnitude(a, b) >= 0) {
    r = subtractMagnitude(a, b);
    r.negative = a.negative;
  } else {
    r = subtractMagnitude(b, a);
    r.negative = b.negative;
  }
  if (isZero(r)) r.negative = false;
  return r;
}
template <int L>
Fix<L> operator-(Fix<L> a) {
  if (!isZero(a)) a.negative = !a.negative;
  return a;
}
template <int L>
Fix<L> operator-(const Fix<L>& a, const Fix<L>& b) {
  return a + -b;
}

// The product, truncated to L fraction limbs (an error below one unit of the last limb).
template <int L>
Fix<L> operator*(const Fix<L>& a, const Fix<L>& b) {
  constexpr int N = Fix<L>::N;
  uint32_t p[2 * N] = {};
  for (int i = 0; i < N; ++i) {
    if (a.w[i] == 0) continue;
    uint64_t carry = 0;
    for (int j = 0; j < N; ++j) {
      const uint64_t t = uint64_t{a.w[i]} * b.w[j] + p[i + j] + carry;
      p[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    p[i + N] = static_cast<uint32_t>(carry);
  }
  Fix<L> r;
  for (int k = 0; k < N; ++k) r.w[k] = p[k + L];
  r.negative = a.negative != b.negative && !isZero(r);
  return r;
}

// a / d for a small whole d, truncated.
template <int L>
Fix<L> divideSmall(Fix<L> a, uint32_t d) {
  uint64_t rem = 0;
  for (int i = Fix<L>::N - 1; i >= 0; --i) {
    const uint64_t cur = (rem << 32) | a.w[i];
    a.w[i] = static_cast<uint32_t>(cur / d);
    rem = cur % d;
  }
  if (isZero(a)) a.negative = false;
  return a;
}

template <int L>
Fix<L> shiftRight(Fix<L> a, int bits) {
  constexpr int N = Fix<L>::N;
  if (bits >= 32 * N) return Fix<L>{};
  const int limbs = bits / 32;
  const int s = bits % 32;
  Fix<L> r;
  r.negative = a.negative;
  for (int i = 0; i < N; ++i) {
    const int k = i + limbs;
    uint64_t v = k < N ? a.w[k] : 0;
    if (s != 0 && k + 1 < N) v |= uint64_t{a.w[k + 1]} << 32;
    r.w[i] = static_cast<uint32_t>(v >> s);
  }
  if (isZero(r)) r.negative = false;
  return r;
}

template <int L>
bool bitOf(const Fix<L>& a, int i) {
  if (i < 0 || i >= 32 * Fix<L>::N) return false;
  return ((a.w[i / 32] >> (i % 32)) & 1) != 0;
}

template <int L>
int topBit(const Fix<L>& a) {
  for (int i = Fix<L>::N - 1; i >= 0; --i)
    if (a.w[i] != 0) return 32 * i + 31 - std::countl_zero(a.w[i]);
  return -1;
}

// a / b, truncated: long division, one quotient bit at a time.
template <int L>
Fix<L> operator/(const Fix<L>& a, const Fix<L>& b) {
  constexpr int N = Fix<L>::N;
  // The dividend a * 2^(32 L), as 2L + 1 limbs; the remainder needs one limb more than b.
  uint32_t num[2 * L + 1] = {};
  for (int i = 0; i < N; ++i) num[i + L] = a.w[i];
  uint32_t rem[N + 1] = {};
  Fix<L> q;
  const int top = 32 * (2 * L + 1) - 1;
  for (int bit = top; bit >= 0; --bit) {
    // rem = rem * 2 + next bit
    uint32_t carry = (num[bit / 32] >> (bit % 32)) & 1;
    for (int i = 0; i <= N; ++i) {
      const uint32_t next = rem[i] >> 31;
      rem[i] = (rem[i] << 1) | carry;
      carry = next;
    }
    // rem >= b ?
    bool ge = rem[N] != 0;
    if (!ge) {
      ge = true;
      for (int i = N - 1; i >= 0; --i)
        if (rem[i] != b.w[i]) {
          ge = rem[i] > b.w[i];
          break;
        }
    }
    if (ge) {
      int64_t borrow = 0;
      for (int i = 0; i <= N; ++i) {
        const int64_t t = int64_t{rem[i]} - (i < N ? b.w[i] : 0) - borrow;
        rem[i] = static_cast<uint32_t>(t);
        borrow = t < 0 ? 1 : 0;
      }
      if (bit < 32 * N) q.w[bit / 32] |= uint32_t{1} << (bit % 32);
    }
  }
  q.negative = a.negative != b.negative && !isZero(q);
  return q;
}

template <int L>
Fix<L> fixWhole(uint32_t v) {
  Fix<L> r;
  r.w[L] = v;
  return r;
}

// A finite Ext of magnitude below 2^32, truncated to the fixed point.
template <int L>
Fix<L> fixFrom(Ext v) {
  const Ext::Parts p = v.parts();
  Fix<L> r;
  const int low = p.exponent - 63 + 32 * L;  // position of the significand's last bit
  for (int b = 0; b < 64; ++b) {
    if (((p.significand >> b) & 1) == 0) continue;
    const int pos = low + b;
    if (pos >= 0 && pos < 32 * Fix<L>::N) r.w[pos / 32] |= uint32_t{1} << (pos % 32);
  }
  r.negative = p.negative && !isZero(r);
  return r;
}

// The 64 bits of a from position `low` up (positions below 0 read as zero).
template <int L>
uint64_t bits64(const Fix<L>& a, int low) {
  uint64_t v = 0;
  for (int b = 63; b >= 0; --b) v = (v << 1) | (bitOf(a, low + b) ? 1 : 0);
  return v;
}

// The nearest pair of Ext values (the error is below 2^-126 of the value, plus the truncation
// to the fixed point).
template <int L>
DE toPair(const Fix<L>& a) {
  const int top = topBit(a);
  if (top < 0) return {Ext(0), Ext(0)};
  const int e = top - 63 - 32 * L;
  const Ext hi = Ext::fromParts(a.negative, e, bits64(a, top - 63));
  const Ext lo = Ext::fromParts(a.negative, e - 64, bits64(a, top - 127));
  return fastTwoSum(hi, lo);
}

// Rounds v * 2^scale to Ext (nearest, ties to even) when every value within 2^errorBits units of
// the last limb of v rounds the same way; returns false otherwise. errorBits < 0 asks for the
// nearest to v itself, without a bound.
template <int L>
bool roundFix(const Fix<L>& v, int scale, int errorBits, Ext& out) {
  const int top = topBit(v);
  if (top < 0) return false;
  const int ev = top - 32 * L;  // |v| lies in [2^ev, 2^(ev + 1))
  const int er = ev + scale;
  if (er > 16383) {
    out = Ext(v.negative ? -std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::infinity());
    return true;
  }
  // The position in v of the last bit the result keeps.
  const int ulp = er >= -16382 ? top - 63 : -16445 - scale + 32 * L;
  if (errorBits >= 0 && ulp <= errorBits + 2) return false;
  const auto all = [&](int from, int to, bool value) {
    for (int i = from; i <= to; ++i)
      if (bitOf(v, i) != value) return false;
    return true;
  };
  uint64_t n = bits64(v, ulp);  // at most 64 bits: top - ulp <= 63
  bool up;
  if (errorBits < 0) {
    up = bitOf(v, ulp - 1) && (!all(0, ulp - 2, false) || (n & 1) != 0);
  } else {
    const int q = errorBits;
    if (bitOf(v, ulp - 1)) {
      // Above the half: decided when the remainder exceeds the half by more than the error.
      if (all(q + 1, ulp - 2, false)) return false;
      up = true;
    } else {
      if (all(q + 1, ulp - 2, true)) return false;
      // Just above a power of two, the error could reach below it, where the unit is halved.
      if (er >= -16382 && n == (uint64_t{1} << 63) && all(q + 1, ulp - 1, false)) return false;
      up = false;
    }
  }
  int exponent2 = ulp - 32 * L + scale;
  if (up) {
    ++n;
    if (n == 0) {  // carried out of 64 bits
      n = uint64_t{1} << 63;
      ++exponent2;
    }
  }
  out = Ext::fromParts(v.negative, exponent2, n);
  return true;
}

// arctan(1/n) for a small whole n, by its series.
template <int L>
Fix<L> atanOfInverse(uint32_t n) {
  Fix<L> power = divideSmall(fixWhole<L>(1), n);  // 1/n^(2k+1)
  Fix<L> sum;
  for (uint32_t k = 0; !isZero(power); ++k) {
    const Fix<L> term = divideSmall(power, 2 * k + 1);
    sum = k % 2 == 0 ? sum + term : sum - term;
    power = divideSmall(divideSmall(power, n), n);
  }
  return sum;
}

template <int L>
struct FixConstants {
  Fix<L> quarterPi, halfPi, ln2, invLn2;
  FixConstants() {
    // Machin: pi/4 = 4 arctan(1/5) - arctan(1/239).
    const Fix<L> a = atanOfInverse<L>(5);
    quarterPi = a + a + a + a - atanOfInverse<L>(239);
    halfPi = quarterPi + quarterPi;
    // ln 2 = 2 artanh(1/3) = 2 sum 1 / ((2k + 1) 3^(2k + 1)).
    Fix<L> power = divideSmall(fixWhole<L>(1), 3);
    Fix<L> sum;
    for (uint32_t k = 0; !isZero(power); ++k) {
      sum = sum + divideSmall(power, 2 * k + 1);
      power = divideSmall(power, 9);
    }
    ln2 = sum + sum;
    invLn2 = fixWhole<L>(1) / ln2;
  }
};

template <int L>
const FixConstants<L>& fixConstants() {
  static const FixConstants<L> c;
  return c;
}

// The precise evaluations allow this many units of the last limb of error (4096; the analysis
// gives a few hundred at most).
constexpr int kFixErrorBits = 12;

// sin r or cos r by their series, |r| <= 1.
template <int L>
Fix<L> sinSeries(const Fix<L>& r, bool cosine) {
  const Fix<L> r2 = r * r;
  Fix<L> term = cosine ? fixWhole<L>(1) : r;
  Fix<L> sum = term;
  bool subtract = true;
  for (uint32_t n = cosine ? 1 : 2; !isZero(term); n += 2, subtract = !subtract) {
    term = divideSmall(term * r2, n * (n + 1));
    sum = subtract ? sum - term : sum + term;
  }
  return sum;
}

// The reduction of x > 0 by pi/2 with the bits of 2/pi (Payne and Hanek): x = (4j + quadrant)
// pi/2 + r, |r| <= pi/4. Exact up to the truncation of 2/pi far below the last bit kept.
template <int L>
Fix<L> reduceHalfPi(Ext x, int& quadrant) {
  const Ext::Parts p = x.parts();
  const int e2 = p.exponent - 63;  // x = significand * 2^e2
  // Bit i of 2/pi (i = 1 first after the point) weighs 2^(e2 - i) significand in x 2/pi: bits
  // i <= e2 - 2 add multiples of 4, and bits beyond iEnd add less than 2^-(32L + 32).
  const int iEnd = e2 + 32 * L + 96;
  const int iStart = e2 - 1 < 1 ? 1 : e2 - 1;
  const auto word = [](int i) -> uint32_t {  // bits i .. i + 31 of 2/pi
    if (i <= -31) return 0;
    if (i < 1) {
      const int s = 1 - i;
      return kTwoOverPiWords[0] >> s;
    }
    const int k = i - 1;
    const int w = k / 32;
    const int o = k % 32;
    uint32_t v = kTwoOverPiWords[w] << o;
    if (o != 0) v |= kTwoOverPiWords[w + 1] >> (32 - o);
    return v;
  };
  constexpr int kMaxChunks = (32 * L + 98) / 32 + 2;
  const int chunks = (iEnd - iStart) / 32 + 1;
  uint32_t window[kMaxChunks] = {};
  for (int j = 0; j < chunks; ++j) window[j] = word(iEnd - 32 * j - 31);
  // product = significand * window, the last bit weighing 2^-(32L + 96).
  uint32_t product[kMaxChunks + 2] = {};
  const uint32_t m[2] = {static_cast<uint32_t>(p.significand),
                         static_cast<uint32_t>(p.significand >> 32)};
  for (int i = 0; i < 2; ++i) {
    uint64_t carry = 0;
    for (int j = 0; j < chunks; ++j) {
      const uint64_t t = uint64_t{m[i]} * window[j] + product[i + j] + carry;
      product[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    product[i + chunks] = static_cast<uint32_t>(carry);
  }
  Fix<L> f;
  for (int k = 0; k < L; ++k) f.w[k] = product[3 + k];
  quadrant = static_cast<int>(product[L + 3] & 3);
  if ((f.w[L - 1] >> 31) != 0) {  // fraction >= 1/2: to the next multiple
    f = fixWhole<L>(1) - f;
    f.negative = true;
    quadrant = (quadrant + 1) & 3;
  }
  return f * fixConstants<L>().halfPi;
}

template <int L>
bool preciseSinCos(Ext x, bool cosine, Ext& out, int errorBits) {
  const bool negative = x.signBit();
  const Ext ax = fabs(x);
  int quadrant = 0;
  const Fix<L> r = ax <= kT.quarterPi ? fixFrom<L>(ax) : reduceHalfPi<L>(ax, quadrant);
  // sin(x) = s * [sin r, cos r, -sin r, -cos r][quadrant]; cos(x) = [cos r, -sin r, ...].
  const int k = cosine ? (quadrant + 1) & 3 : quadrant;
  Fix<L> v = sinSeries(r, k % 2 == 1);
  if (k >= 2) v = -v;
  if (negative && !cosine) v = -v;
  return roundFix(v, 0, errorBits, out);
}

// arctan u by its series, |u| <= 0.42.
template <int L>
Fix<L> atanSeries(const Fix<L>& u) {
  const Fix<L> u2 = u * u;
  Fix<L> power = u;
  Fix<L> sum = u;
  for (uint32_t k = 1; !isZero(power); ++k) {
    power = power * u2;
    const Fix<L> term = divideSmall(power, 2 * k + 1);
    sum = k % 2 == 1 ? sum - term : sum + term;
  }
  return sum;
}

template <int L>
bool preciseAtan(Ext x, Ext& out, int errorBits) {
  const FixConstants<L>& c = fixConstants<L>();
  const Ext ax = fabs(x);
  Fix<L> y;
  if (ax <= 1) {
    y = fixFrom<L>(ax);
  } else {  // 1/x = (1/m) 2^-e for x = m 2^e, 1 <= m < 2
    const Ext::Parts p = ax.parts();
    y = shiftRight(fixWhole<L>(1) / fixFrom<L>(Ext::fromParts(false, -63, p.significand)),
                   p.exponent);
  }
  // arctan y = pi/4 + arctan((y - 1)/(y + 1)) brings y above tan(pi/8) into the series' reach.
  Fix<L> a;
  if (compareMagnitude(y, fixFrom<L>(Ext(0.4142))) > 0) {
    const Fix<L> one = fixWhole<L>(1);
    a = c.quarterPi + atanSeries((y - one) / (y + one));
  } else {
    a = atanSeries(y);
  }
  if (ax > 1) a = c.halfPi - a;
  if (x.signBit()) a = -a;
  return roundFix(a, 0, errorBits, out);
}

template <int L>
bool preciseExp2(Ext x, Ext& out, int errorBits) {
  const FixConstants<L>& c = fixConstants<L>();
  const Ext n = roundHalfEven(x);
  const Fix<L> w = fixFrom<L>(x - n) * c.ln2;  // x - n is exact, |x - n| <= 1/2
  Fix<L> term = fixWhole<L>(1);
  Fix<L> sum = term;
  for (uint32_t k = 1; !isZero(term); ++k) {
    term = divideSmall(term * w, k);
    sum = sum + term;
  }
  return roundFix(sum, static_cast<int>(toInt64(n)), errorBits, out);
}

template <int L>
bool preciseLog2(Ext x, Ext& out, int errorBits) {
  const FixConstants<L>& c = fixConstants<L>();
  const Ext::Parts p = x.parts();
  const int lead = std::countl_zero(p.significand);
  const uint64_t sig = p.significand << lead;
  int e = p.exponent - lead;  // x = (sig / 2^63) 2^e
  Fix<L> m = fixFrom<L>(Ext::fromParts(false, -63, sig));
  if (sig > 0xb504f333f9de6484ULL) {  // above sqrt 2: halve
    m = shiftRight(m, 1);
    ++e;
  }
  // ln m = 2 artanh s, s = (m - 1)/(m + 1), |s| <= 0.172.
  const Fix<L> one = fixWhole<L>(1);
  const Fix<L> s = (m - one) / (m + one);
  const Fix<L> s2 = s * s;
  Fix<L> power = s;
  Fix<L> sum = s;
  for (uint32_t k = 1; !isZero(power); ++k) {
    power = power * s2;
    sum = sum + divideSmall(power, 2 * k + 1);
  }
  Fix<L> whole = fixWhole<L>(static_cast<uint32_t>(e < 0 ? -e : e));
  whole.negative = e < 0;
  const Fix<L> v = whole + (sum + sum) * c.invLn2;
  return roundFix(v, 0, errorBits, out);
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

thread_local uint64_t preciseCount = 0;

// Ziv's strategy beyond the fast evaluation: 288 bits, then 544, then (never seen) the nearest
// to the 544-bit value.
[[gnu::noinline]] Ext slowPath(detail::Function f, Ext v) {
  ++preciseCount;
  Ext out;
  if (precise<9>(f, v, out, kFixErrorBits)) return out;
  if (precise<17>(f, v, out, kFixErrorBits)) return out;
  // Not reached for any argument known: the nearest to the most precise value.
  precise<17>(f, v, out, -1);
  return out;
}

// ---------------------------------------------------------------------------------------------
// The fast evaluations.

// x = k pi/2 + r for pi/4 < x (finite): r to kEpsReduction relative, k mod 4. False when r is
// too small for that (x very near a multiple of pi/2).
[[gnu::always_inline]] inline bool reduceFast(Ext x, DE& r, int& quadrant) {
  if (x < Ext(50)) {  // the model's angles: three pieces, 180 bits of pi/2
    Ext k;
    const long long ki = nearestWhole(x * kT.twoOverPi, k);
    const auto& Q = kT.halfPiShort;
    const DE s = twoSum(x - k * Q[0], -(k * Q[1]));  // both exact
    r = fastTwoSum(s.hi, s.lo - k * Q[2]);
    // pi/2 is short by less than 2^-180 and the sums err by 2^-126 of r: within 2^-84 of r
    // while r stays above 2^-80.
    quadrant = static_cast<int>(ki & 3);
    return fabs(r.hi) >= kT.pow2[80];
  }
  if (x < Ext(1073741824)) {  // 2^30: k times a 32-bit piece of pi/2 is exact
    Ext k;
    const long long ki = nearestWhole(x * kT.twoOverPi, k);
    const auto& P = kT.halfPiPiece;
    // Four pieces (128 bits of pi/2) serve up to 2^20, five beyond.
    const bool five = !(x < Ext(1048576));
    DE s = twoSum(x - k * P[0], -(k * P[1]));  // x - k P0 is exact
    for (int i = 2; i < (five ? 5 : 4); ++i) {
      const DE t = twoSum(s.hi, -(k * P[i]));
      s = fastTwoSum(t.hi, t.lo + s.lo);
    }
    // The pieces leave pi/2 short by less than 2^-127 (2^-159 with five), the sums err by
    // 2^-124 of the partial values, which exceed r by at most k 2^-31.
    const Ext err = k * kT.pow2[five ? 159 : 127] + (fabs(s.hi) + k * kT.pow2[31]) * kT.pow2[124];
    if (!(err <= kEpsReduction * fabs(s.hi))) return false;
    r = s;
    quadrant = static_cast<int>(ki & 3);
    return true;
  }
  const Fix<4> f = reduceHalfPi<4>(x, quadrant);
  r = toPair(f);
  // The fixed point keeps 128 bits; the pair adds 2^-126 relative.
  return kT.pow2[120] <= kEpsReduction * fabs(r.hi);
}

// sin |r| and cos r for |r| <= 0.81, as pairs within about 2^-80 relative; `negative` tells
// that r < 0 (sin r = -sin |r|).
[[gnu::always_inline]] inline void sinCosPoly(DE r, DE& sinr, DE& cosr, bool& negative,
                                              bool needSin = true, bool needCos = true) {
  negative = r.hi < Ext(0);
  if (negative) r = neg(r);
  // r = a + t with a = j/256 from the table, |t| <= 2^-9.
  Ext whole;
  const long long j = nearestWhole(r.hi * Ext(256), whole);
  const DE t = fastTwoSum(r.hi - whole * kT.pow2[8], r.lo);  // r.hi - a is exact
  const SinCosEntry& e = kT.sinCos[static_cast<std::size_t>(j)];
  // t.hi in halves of 32 bits: the products with the tables' 32-bit leading halves are exact.
  const Ext ct = t.hi * kSplit;
  const Ext t1 = ct - (ct - t.hi);
  const Ext t2 = t.hi - t1;
  const Ext* f = kT.invFact;
  // sin t = t + st3, cos t = 1 - cm, both tails to Ext precision.
  const Ext z = t.hi * t.hi;
  const Ext st3 = -(t.hi * z) * (f[3] - z * (f[5] - z * f[7]));
  const Ext cm = z * (f[2] - z * (f[4] - z * f[6]));
  if (needSin) {
    // sin(a + t) = S + C t + (C st3 - S cm); |S| > |C t| unless S = 0.
    const DE s = fastTwoSum(e.sin, e.cos1 * t1);
    sinr = fastTwoSum(s.hi, s.lo + (e.sinLo + e.cos1 * t2 + e.cos2 * t.hi + e.cos * t.lo +
                                    (e.cos * st3 - e.sin * cm)));
  }
  if (needCos) {
    // cos(a + t) = C - S t - (C cm + S st3)
    const DE c = fastTwoSum(e.cos, -(e.sin1 * t1));
    cosr = fastTwoSum(c.hi, c.lo + (e.cosLo - e.sin1 * t2 - e.sin2 * t.hi - e.sin * t.lo -
                                    (e.cos * cm + e.sin * st3)));
  }
}

// The reduction and both polynomials: sin x = (sinNegative ? -1 : 1) * (swap ? c : s) and
// cos x = (cosNegative ? -1 : 1) * (swap ? s : c). False where the reduction falls short.
struct SinCosParts {
  DE s, c;
  bool swap, sinNegative, cosNegative;
};
// sinOnly leaves out the polynomial the sine does not need.
[[gnu::always_inline]] inline bool sinCosParts(Ext x, SinCosParts& p, bool sinOnly = false) {
  const Ext ax = fabs(x);
  DE r{ax, Ext(0)};
  int quadrant = 0;
  if (ax > kT.quarterPi && !reduceFast(ax, r, quadrant)) return false;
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

bool fastSinCos(Ext x, bool cosine, detail::FastResult& out) {
  SinCosParts p;
  if (!sinCosParts(x, p)) return false;
  DE v = cosine != p.swap ? p.c : p.s;
  if (cosine ? p.cosNegative : p.sinNegative) v = neg(v);
  out = {v.hi, v.lo, kEpsSinCos, 0};
  return true;
}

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
      const bool sDecided = roundsToHi(p.s, kEpsSinCos);
      const bool cDecided = roundsToHi(p.c, kEpsSinCos);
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

// arctan y for 0 <= y <= 1 (a pair), within about 2^-80 relative: the Taylor series at the
// nearest c = j/256, |t| = |y - c| <= 2^-9.
[[gnu::always_inline]] inline DE atanUnit(DE y) {
  Ext whole;
  const long long j = nearestWhole(y.hi * Ext(256), whole);
  const DE t = fastTwoSum(y.hi - whole * kT.pow2[8], y.lo);  // y.hi - c is exact
  const AtanEntry& e = kT.atan[static_cast<std::size_t>(j)];
  const Ext th = t.hi;
  // t^2 (c2 + t (c3 + ... + t c11)) to Ext precision.
  Ext tail = e.c[11];
  for (int n = 10; n >= 2; --n) tail = e.c[n] + th * tail;
  tail = th * th * tail;
  // arctan(c + t) = A + c1 t + tail; |A| > |c1 t| unless A = 0.
  const DE p = twoProd(th, e.c1);
  const DE s = fastTwoSum(e.a, p.hi);
  return fastTwoSum(
      s.hi, s.lo + (e.aLo + p.lo + th * e.c1Lo + t.lo * (e.c1 + Ext(2) * e.c[2] * th) + tail));
}

[[gnu::always_inline]] inline bool fastAtan(Ext x, detail::FastResult& out) {
  const Ext ax = fabs(x);
  DE v;
  if (ax <= 1) {
    v = atanUnit({ax, Ext(0)});
  } else {
    DE y{Ext(1) / ax, Ext(0)};
    if (ax < Ext(18446744073709551616.0)) {  // 2^64; beyond, the trailing part is negligible
      const DE p = twoProd(ax, y.hi);
      y.lo = (((Ext(1) - p.hi) - p.lo)) * y.hi;
    }
    const DE a = ax < Ext(18446744073709551616.0) ? atanUnit(y) : y;
    // arctan x = pi/2 - arctan(1/x)
    const DE s = twoSum(kT.halfPi.hi, -a.hi);
    v = fastTwoSum(s.hi, s.lo + (kT.halfPi.lo - a.lo));
  }
  if (x < Ext(0)) v = neg(v);
  out = {v.hi, v.lo, kEpsAtan, 0};
  return true;
}

// 2^x for |x| >= 2^-68 with a result of 2^-16446 .. 2^16384: the result is (hi + lo) 2^scale.
[[gnu::always_inline]] inline bool fastExp2(Ext x, detail::FastResult& out) {
  // x = n/256 + f, |f| <= 2^-9; n = 256 k + j, 0 <= j < 256.
  Ext n;
  const long long ni = nearestWhole(x * Ext(256), n);
  const Ext f = x - n * kT.pow2[8];  // exact
  const long long j = ni & 255;
  const int k = static_cast<int>((ni - j) / 256);
  const DE T = kT.exp2[static_cast<std::size_t>(j)];
  // 2^f = 1 + w + tail, w = f ln 2.
  const DE w0 = twoProd(f, kT.ln2.hi);
  const Ext wh = w0.hi;
  const Ext wl = w0.lo + f * kT.ln2.lo;
  const Ext* c = kT.invFact;
  const Ext tail =
      wh * wh *
          (c[2] + wh * (c[3] + wh * (c[4] + wh * (c[5] + wh * (c[6] + wh * (c[7] + wh * c[8])))))) +
      wh * wl;
  // T 2^f = T + T w + T (tail) ...
  const DE p = twoProd(T.hi, wh);
  const DE s = twoSum(T.hi, p.hi);
  const DE v = fastTwoSum(s.hi, s.lo + (p.lo + T.hi * (wl + tail) + T.lo * (Ext(1) + wh)));
  out = {v.hi, v.lo, kEpsExp2, k};
  return true;
}

// log2 x for a finite x > 0 that is not a power of two.
[[gnu::always_inline]] inline bool fastLog2(Ext x, detail::FastResult& out) {
  const Ext::Parts parts = x.parts();
  const int lead = std::countl_zero(parts.significand);
  const uint64_t sig = parts.significand << lead;
  int e = parts.exponent - lead;
  Ext m = Ext(sig) * kT.pow2[63];      // 1 <= m < 2
  if (sig >= 0xc000000000000000ULL) {  // m >= 1.5: use m/2 in [0.75, 1)
    m = m * Ext(0.5);
    ++e;
  }
  // m r = 1 + u with r a short reciprocal of j/256 near m, |u| <= 2^-8.5.
  const long long j = nearestWhole(m * Ext(256));
  const std::size_t i = static_cast<std::size_t>(j - 192);
  const DE mr = twoProd(m, kT.logReciprocal[i]);
  const DE u = twoSum(mr.hi - Ext(1), mr.lo);  // mr.hi - 1 is exact
  // ln(1 + u) = u - u^2/2 + u^3 (1/3 - u/4 + ...)
  const DE u2 = twoProd(u.hi, u.hi);
  const Ext* c = kT.inv;
  const Ext uh = u.hi;
  const Ext tail =
      uh * u2.hi *
      (c[3] -
       uh * (c[4] -
             uh * (c[5] - uh * (c[6] - uh * (c[7] - uh * (c[8] - uh * (c[9] - uh * c[10])))))));
  const DE l1 = twoSum(uh, -(u2.hi * Ext(0.5)));
  const DE ln = fastTwoSum(l1.hi, l1.lo + (u.lo - u2.lo * Ext(0.5) - uh * u.lo + tail));
  // log2(1 + u) = ln(1 + u) / ln 2
  const DE q = twoProd(ln.hi, kT.invLn2.hi);
  const Ext qlo = q.lo + ln.hi * kT.invLn2.lo + ln.lo * kT.invLn2.hi;
  // e + log2(1/r) + log2(1 + u)
  const DE Lj = kT.log[i];
  const DE a = twoSum(Ext(e), Lj.hi);
  const DE b = twoSum(a.hi, q.hi);
  const DE v = fastTwoSum(b.hi, b.lo + (a.lo + Lj.lo + qlo));
  out = {v.hi, v.lo, kEpsLog2, 0};
  return true;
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
    return slowPath(detail::Function::sin, v);
  }
  SinCosParts p;
  if (sinCosParts(v, p, true)) {
    const DE y = p.swap ? p.c : p.s;
    if (roundsToHi(y, kEpsSinCos)) return p.sinNegative ? -y.hi : y.hi;
  }
  return slowPath(detail::Function::sin, v);
}

Ext cos(Ext v) {
  if (!v.isFinite()) return kNaN;
  if (fabs(v) < kTiny) return Ext(1);
  const SinCosMemo& m = sinCosOf(v);
  if (m.cosDecided) return m.cos;
  return slowPath(detail::Function::cos, v);
}

Ext atan(Ext v) {
  if (v.isNaN()) return v;
  if (v.isInf()) return v.signBit() ? -kT.halfPi.hi : kT.halfPi.hi;
  if (fabs(v) < kTiny) return v;
  detail::FastResult y;
  if (fastAtan(v, y) && roundsToHi({y.hi, y.lo}, y.relativeError)) return y.hi;
  return slowPath(detail::Function::atan, v);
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
      if (y.scale >= -64 && y.scale <= 64) return y.hi * kT.scale[y.scale + 64];
      return ldexp(y.hi, y.scale);
    }
  } else if (roundsSubnormal(y, out)) {
    return out;
  }
  return slowPath(detail::Function::exp2, v);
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
  return slowPath(detail::Function::log2, v);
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

bool fastEvaluation(Function f, Ext v, FastResult& out) {
  switch (f) {
    case Function::sin:
      return fastSinCos(v, false, out);
    case Function::cos:
      return fastSinCos(v, true, out);
    case Function::atan:
      return fastAtan(v, out);
    case Function::exp2:
      return fastExp2(v, out);
    case Function::log2:
      return fastLog2(v, out);
  }
  return false;
}

bool preciseEvaluation(Function f, Ext v, int bits, Ext& out) {
  return bits <= 288 ? precise<9>(f, v, out, kFixErrorBits) : precise<17>(f, v, out, kFixErrorBits);
}

uint64_t preciseEvaluations() {
  return preciseCount;
}

}  // namespace detail
}  // namespace torvel::num
