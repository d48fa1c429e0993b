// SPDX-License-Identifier: MIT
// Fixed-point numbers of L 32-bit fraction limbs and one whole limb, with a sign: the
// arithmetic of the precise evaluations of the elementary functions, plain integer arithmetic
// that is the same on every machine. Also their conversions from and to Ext, and the constants
// pi/4, pi/2, ln 2 and 1/ln 2 to every precision used. Internal to src/numeric.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "numeric/elementary_pairs.h"

namespace torvel::num::elementary {

template <int L>
struct Fixed {
  static constexpr int N = L + 1;  // limbs, least significant first; w[L] is the whole part
  std::uint32_t w[N] = {};
  bool negative = false;
};

template <int L>
bool isZero(const Fixed<L>& a) {
  for (std::uint32_t v : a.w)
    if (v != 0) return false;
  return true;
}

template <int L>
int compareMagnitude(const Fixed<L>& a, const Fixed<L>& b) {
  for (int i = Fixed<L>::N - 1; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  return 0;
}

template <int L>
Fixed<L> addMagnitude(const Fixed<L>& a, const Fixed<L>& b) {
  Fixed<L> r;
  std::uint64_t carry = 0;
  for (int i = 0; i < Fixed<L>::N; ++i) {
    const std::uint64_t t = std::uint64_t{a.w[i]} + b.w[i] + carry;
    r.w[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  return r;
}

// |a| - |b| for |a| >= |b|.
template <int L>
Fixed<L> subtractMagnitude(const Fixed<L>& a, const Fixed<L>& b) {
  Fixed<L> r;
  std::int64_t borrow = 0;
  for (int i = 0; i < Fixed<L>::N; ++i) {
    const std::int64_t t = std::int64_t{a.w[i]} - b.w[i] - borrow;
    r.w[i] = static_cast<std::uint32_t>(t);
    borrow = t < 0 ? 1 : 0;
  }
  return r;
}

template <int L>
Fixed<L> operator+(const Fixed<L>& a, const Fixed<L>& b) {
  Fixed<L> r;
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
Fixed<L> operator-(Fixed<L> a) {
  if (!isZero(a)) a.negative = !a.negative;
  return a;
}
template <int L>
Fixed<L> operator-(const Fixed<L>& a, const Fixed<L>& b) {
  return a + -b;
}

// The product, truncated to L fraction limbs (an error below one unit of the last limb).
template <int L>
Fixed<L> operator*(const Fixed<L>& a, const Fixed<L>& b) {
  constexpr int N = Fixed<L>::N;
  std::uint32_t p[2 * N] = {};
  for (int i = 0; i < N; ++i) {
    if (a.w[i] == 0) continue;
    std::uint64_t carry = 0;
    for (int j = 0; j < N; ++j) {
      const std::uint64_t t = std::uint64_t{a.w[i]} * b.w[j] + p[i + j] + carry;
      p[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    p[i + N] = static_cast<std::uint32_t>(carry);
  }
  Fixed<L> r;
  for (int k = 0; k < N; ++k) r.w[k] = p[k + L];
  r.negative = a.negative != b.negative && !isZero(r);
  return r;
}

// a / d for a small whole d, truncated.
template <int L>
Fixed<L> divideByWhole(Fixed<L> a, std::uint32_t d) {
  std::uint64_t rem = 0;
  for (int i = Fixed<L>::N - 1; i >= 0; --i) {
    const std::uint64_t cur = (rem << 32) | a.w[i];
    a.w[i] = static_cast<std::uint32_t>(cur / d);
    rem = cur % d;
  }
  if (isZero(a)) a.negative = false;
  return a;
}

template <int L>
Fixed<L> shiftRight(Fixed<L> a, int bits) {
  constexpr int N = Fixed<L>::N;
  if (bits >= 32 * N) return Fixed<L>{};
  const int limbs = bits / 32;
  const int s = bits % 32;
  Fixed<L> r;
  r.negative = a.negative;
  for (int i = 0; i < N; ++i) {
    const int k = i + limbs;
    std::uint64_t v = k < N ? a.w[k] : 0;
    if (s != 0 && k + 1 < N) v |= std::uint64_t{a.w[k + 1]} << 32;
    r.w[i] = static_cast<std::uint32_t>(v >> s);
  }
  if (isZero(r)) r.negative = false;
  return r;
}

template <int L>
bool bitOf(const Fixed<L>& a, int i) {
  if (i < 0 || i >= 32 * Fixed<L>::N) return false;
  return ((a.w[i / 32] >> (i % 32)) & 1) != 0;
}

template <int L>
int topBit(const Fixed<L>& a) {
  for (int i = Fixed<L>::N - 1; i >= 0; --i)
    if (a.w[i] != 0) return 32 * i + 31 - std::countl_zero(a.w[i]);
  return -1;
}

// a / b, truncated: long division, one quotient bit at a time.
template <int L>
Fixed<L> operator/(const Fixed<L>& a, const Fixed<L>& b) {
  constexpr int N = Fixed<L>::N;
  // The dividend a * 2^(32 L), as 2L + 1 limbs; the remainder needs one limb more than b.
  std::uint32_t num[2 * L + 1] = {};
  for (int i = 0; i < N; ++i) num[i + L] = a.w[i];
  std::uint32_t rem[N + 1] = {};
  Fixed<L> q;
  const int top = 32 * (2 * L + 1) - 1;
  for (int bit = top; bit >= 0; --bit) {
    // rem = rem * 2 + next bit
    std::uint32_t carry = (num[bit / 32] >> (bit % 32)) & 1;
    for (int i = 0; i <= N; ++i) {
      const std::uint32_t next = rem[i] >> 31;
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
      std::int64_t borrow = 0;
      for (int i = 0; i <= N; ++i) {
        const std::int64_t t = std::int64_t{rem[i]} - (i < N ? b.w[i] : 0) - borrow;
        rem[i] = static_cast<std::uint32_t>(t);
        borrow = t < 0 ? 1 : 0;
      }
      if (bit < 32 * N) q.w[bit / 32] |= std::uint32_t{1} << (bit % 32);
    }
  }
  q.negative = a.negative != b.negative && !isZero(q);
  return q;
}

template <int L>
Fixed<L> fixedWhole(std::uint32_t v) {
  Fixed<L> r;
  r.w[L] = v;
  return r;
}

// A finite Ext of magnitude below 2^32, truncated to the fixed point.
template <int L>
Fixed<L> toFixed(Ext v) {
  const Ext::Parts p = v.parts();
  Fixed<L> r;
  const int low = p.exponent - 63 + 32 * L;  // position of the significand's last bit
  for (int b = 0; b < 64; ++b) {
    if (((p.significand >> b) & 1) == 0) continue;
    const int pos = low + b;
    if (pos >= 0 && pos < 32 * Fixed<L>::N) r.w[pos / 32] |= std::uint32_t{1} << (pos % 32);
  }
  r.negative = p.negative && !isZero(r);
  return r;
}

// The 64 bits of a from position `low` up (positions below 0 read as zero).
template <int L>
std::uint64_t bits64(const Fixed<L>& a, int low) {
  std::uint64_t v = 0;
  for (int b = 63; b >= 0; --b) v = (v << 1) | (bitOf(a, low + b) ? 1 : 0);
  return v;
}

// The nearest pair of Ext values (the error is below 2^-126 of the value, plus the truncation
// to the fixed point).
template <int L>
ExtPair toPair(const Fixed<L>& a) {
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
bool roundFixed(const Fixed<L>& v, int scale, int errorBits, Ext& out) {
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
  std::uint64_t n = bits64(v, ulp);  // at most 64 bits: top - ulp <= 63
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
      if (er >= -16382 && n == (std::uint64_t{1} << 63) && all(q + 1, ulp - 1, false)) return false;
      up = false;
    }
  }
  int exponent2 = ulp - 32 * L + scale;
  if (up) {
    ++n;
    if (n == 0) {  // carried out of 64 bits
      n = std::uint64_t{1} << 63;
      ++exponent2;
    }
  }
  out = Ext::fromParts(v.negative, exponent2, n);
  return true;
}

// arctan(1/n) for a small whole n, by its series.
template <int L>
Fixed<L> atanOfInverse(std::uint32_t n) {
  Fixed<L> power = divideByWhole(fixedWhole<L>(1), n);  // 1/n^(2k+1)
  Fixed<L> sum;
  for (std::uint32_t k = 0; !isZero(power); ++k) {
    const Fixed<L> term = divideByWhole(power, 2 * k + 1);
    sum = k % 2 == 0 ? sum + term : sum - term;
    power = divideByWhole(divideByWhole(power, n), n);
  }
  return sum;
}

template <int L>
struct FixedConstants {
  Fixed<L> quarterPi, halfPi, ln2, invLn2;
  FixedConstants() {
    // Machin: pi/4 = 4 arctan(1/5) - arctan(1/239).
    const Fixed<L> a = atanOfInverse<L>(5);
    quarterPi = a + a + a + a - atanOfInverse<L>(239);
    halfPi = quarterPi + quarterPi;
    // ln 2 = 2 artanh(1/3) = 2 sum 1 / ((2k + 1) 3^(2k + 1)).
    Fixed<L> power = divideByWhole(fixedWhole<L>(1), 3);
    Fixed<L> sum;
    for (std::uint32_t k = 0; !isZero(power); ++k) {
      sum = sum + divideByWhole(power, 2 * k + 1);
      power = divideByWhole(power, 9);
    }
    ln2 = sum + sum;
    invLn2 = fixedWhole<L>(1) / ln2;
  }
};

template <int L>
const FixedConstants<L>& fixedConstants() {
  static const FixedConstants<L> c;
  return c;
}

}  // namespace torvel::num::elementary
