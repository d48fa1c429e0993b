// SPDX-License-Identifier: MIT
// The software Ext: each operation forms its exact result (or enough of it, with a sticky bit
// for what lies below) as a wide integer and rounds it once.
#include "numeric/ext_sw.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace torvel::ext_sw {
namespace {

__extension__ typedef unsigned __int128 U128;

constexpr int kBias = 16383;
constexpr int kMaxField = 0x7fff;
constexpr std::uint64_t kLeading = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuiet = std::uint64_t{1} << 62;
// Exponents beyond these give 0 or infinity whatever the significand; clamping to them keeps
// the exponent arithmetic in range.
constexpr int kExponentClamp = 1 << 17;

constexpr std::uint16_t signField(bool negative) {
  return negative ? 0x8000 : 0;
}

// A finite non-zero value as a normalised significand (leading bit set) and the power of two it
// is scaled by: value = (-1)^negative * m * 2^exp.
struct Unpacked {
  bool negative;
  int exp;
  std::uint64_t m;
};

int clamp(long long v) {
  return static_cast<int>(v < -kExponentClamp ? -kExponentClamp
                                              : (v > kExponentClamp ? kExponentClamp : v));
}

int countLeadingZeros(U128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return std::countl_zero(high);
  return 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}

// n / d and its remainder, for a quotient that fits 64 bits (n < d * 2^64).
std::uint64_t divide(U128 n, std::uint64_t d, std::uint64_t& remainder) {
#if defined(__x86_64__) && defined(__GNUC__)
  // The processor divides 128 by 64 bits in one instruction; the library's general routine
  // takes several times as long.
  std::uint64_t q = 0;
  std::uint64_t r = 0;
  __asm__("divq %4"
          : "=a"(q), "=d"(r)
          : "a"(static_cast<std::uint64_t>(n)), "d"(static_cast<std::uint64_t>(n >> 64)), "rm"(d));
  remainder = r;
  return q;
#else
  remainder = static_cast<std::uint64_t>(n % d);
  return static_cast<std::uint64_t>(n / d);
#endif
}

// high * 2^64 + low.
U128 join(std::uint64_t high, std::uint64_t low) {
  return U128{high} * (U128{1} << 64) + low;
}

// v shifted right by `shift` bits, with any bit shifted out kept in the lowest bit.
U128 shiftRightSticky(U128 v, int shift) {
  if (shift <= 0) return v;
  if (shift >= 128) return v != 0 ? 1 : 0;
  const bool sticky = (v & ((U128{1} << shift) - 1)) != 0;
  return (v >> shift) | (sticky ? 1 : 0);
}

}  // namespace

// The friends and the functions below reach the encoding through this one door.
struct Access {
  static constexpr Ext make(std::uint16_t signExponent, std::uint64_t significand) {
    return Ext::make(signExponent, significand);
  }
  static Ext zero(bool negative) { return make(signField(negative), 0); }
  static Ext infinity(bool negative) { return make(signField(negative) | kMaxField, kLeading); }
  // The processor's default NaN, the result of every invalid operation.
  static Ext defaultNaN() { return make(0x8000 | kMaxField, kLeading | kQuiet); }
  static int field(Ext v) { return v.bits().signExponent & kMaxField; }

  static Unpacked unpack(Ext v) {
    const Ext::Bits b = v.bits();
    const bool negative = (b.signExponent & 0x8000) != 0;
    const int f = b.signExponent & kMaxField;
    if (f != 0) return {negative, f - kBias - 63, b.significand};
    const int shift = std::countl_zero(b.significand);
    return {negative, 1 - kBias - 63 - shift, b.significand << shift};
  }

  // Rounds (-1)^negative * m * 2^exp to the format. Bits of the exact value that lie below m
  // may be folded into m's lowest bit, as long as that bit lies below the rounding position
  // once m is normalised (as it does for every caller: they lose at most two bits to
  // normalisation out of 64 below the significand).
  static Ext round(bool negative, int exp, U128 m) {
    if (m == 0) return zero(negative);
    const int shift = countLeadingZeros(m);
    m <<= shift;
    exp -= shift;
    // value = (m / 2^64) * 2^(exp + 64); the significand is m's high half.
    const long long field = static_cast<long long>(exp) + 127 + kBias;
    if (field >= kMaxField) return infinity(negative);
    if (field <= 0) m = shiftRightSticky(m, static_cast<int>(1 - field));
    auto high = static_cast<std::uint64_t>(m >> 64);
    const auto low = static_cast<std::uint64_t>(m);
    const bool up = low > kLeading || (low == kLeading && (high & 1) != 0);
    if (field <= 0) {
      // A subnormal, or the smallest normal when rounding carries into the leading bit.
      if (up) ++high;
      return make(static_cast<std::uint16_t>(signField(negative) | (high >> 63)), high);
    }
    int f = static_cast<int>(field);
    if (up && ++high == 0) {
      high = kLeading;
      if (++f >= kMaxField) return infinity(negative);
    }
    return make(static_cast<std::uint16_t>(signField(negative) | f), high);
  }

  // The NaN an operation with a NaN operand gives: the NaN operand, or of two NaNs the one
  // with the larger significand (positive when they differ only in sign).
  static Ext propagate(Ext a, Ext b) {
    if (!a.isNaN()) return b;
    if (!b.isNaN()) return a;
    const Ext::Bits x = a.bits();
    const Ext::Bits y = b.bits();
    if (x.significand != y.significand) return x.significand > y.significand ? a : b;
    return make(static_cast<std::uint16_t>(x.signExponent & y.signExponent), x.significand);
  }

  // a + b for operands that are not NaNs.
  static Ext add(Ext a, Ext b) {
    const bool sa = a.signBit();
    const bool sb = b.signBit();
    if (!a.isFinite() || !b.isFinite()) {
      if (!a.isFinite() && !b.isFinite()) return sa == sb ? a : defaultNaN();
      return a.isFinite() ? b : a;
    }
    if (a.isZero() || b.isZero()) {
      if (a.isZero() && b.isZero()) return zero(sa && sb);
      return a.isZero() ? b : a;
    }
    Unpacked x = unpack(a);
    Unpacked y = unpack(b);
    if (x.exp < y.exp || (x.exp == y.exp && x.m < y.m)) std::swap(x, y);
    // Both significands one bit below the top of 128, so that a sum cannot carry out.
    const U128 big = U128{x.m} << 63;
    const U128 small =
        shiftRightSticky(U128{y.m} << 63, clamp(static_cast<long long>(x.exp) - y.exp));
    if (x.negative == y.negative) return round(x.negative, x.exp - 63, big + small);
    const U128 difference = big - small;
    // An exact cancellation is +0 when rounding to nearest.
    if (difference == 0) return zero(false);
    return round(x.negative, x.exp - 63, difference);
  }

  static Ext mul(Ext a, Ext b) {
    if (a.isNaN() || b.isNaN()) return propagate(a, b);
    const bool negative = a.signBit() != b.signBit();
    if (!a.isFinite() || !b.isFinite()) {
      if (a.isZero() || b.isZero()) return defaultNaN();
      return infinity(negative);
    }
    if (a.isZero() || b.isZero()) return zero(negative);
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    return round(negative, x.exp + y.exp, U128{x.m} * y.m);
  }

  static Ext div(Ext a, Ext b) {
    if (a.isNaN() || b.isNaN()) return propagate(a, b);
    const bool negative = a.signBit() != b.signBit();
    if (!a.isFinite()) return b.isFinite() ? infinity(negative) : defaultNaN();
    if (!b.isFinite()) return zero(negative);
    if (b.isZero()) return a.isZero() ? defaultNaN() : infinity(negative);
    if (a.isZero()) return zero(negative);
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    // The dividend shifted so that the quotient has exactly 64 bits.
    const int shift = x.m >= y.m ? 63 : 64;
    const U128 dividend = U128{x.m} << shift;
    std::uint64_t r = 0;
    const std::uint64_t q = divide(dividend, y.m, r);
    // The remainder as a round bit (at least half a unit) and a sticky bit (more than that,
    // or anything at all below half).
    std::uint64_t below = 0;
    if (r != 0) {
      const U128 twice = U128{r} << 1;
      below = twice > y.m ? kLeading | 1 : (twice == y.m ? kLeading : 1);
    }
    return round(negative, x.exp - y.exp - shift - 64, join(q, below));
  }

  // floor(sqrt(n)) for n of 127 or 128 bits.
  static std::uint64_t isqrt(U128 n) {
    // A first guess good to about 50 bits (the hardware square root of a double is correctly
    // rounded everywhere, but the steps below do not depend on it), one Newton step to more
    // than 64 bits and a final correction by whole units.
    const double guess = std::sqrt(static_cast<double>(n));
    U128 s = guess >= 0x1p64 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(guess);
    if (s == 0) s = 1;
    s = (s + n / s) >> 1;
    if (s > ~std::uint64_t{0}) s = ~std::uint64_t{0};
    auto root = static_cast<std::uint64_t>(s);
    while (U128{root} * root > n) --root;
    while (root != ~std::uint64_t{0} && U128{root + 1} * (root + 1) <= n) ++root;
    return root;
  }

  static Ext sqrt(Ext v) {
    if (v.isNaN() || v.isZero()) return v;
    if (v.signBit()) return defaultNaN();
    if (v.isInf()) return v;
    const Unpacked x = unpack(v);
    // n = m * 2^shift with an even power left over: n has 127 or 128 bits, its root 64.
    const int shift = (x.exp & 1) != 0 ? 63 : 64;
    const U128 n = U128{x.m} << shift;
    const std::uint64_t root = isqrt(n);
    const U128 remainder = n - U128{root} * root;
    // The root is never exactly half-way between two integers.
    const std::uint64_t below = remainder == 0 ? 0 : (remainder > root ? kLeading | 1 : 1);
    return round(false, (x.exp - shift) / 2 - 64, join(root, below));
  }

  // The bits of a binary format with `precision` significand bits (the leading one hidden) and
  // `exponentBits` exponent bits nearest to v, ties to even.
  template <int precision, int exponentBits>
  static std::uint64_t narrow(Ext v) {
    const int bias = (1 << (exponentBits - 1)) - 1;
    const std::uint64_t sign = static_cast<std::uint64_t>(v.signBit())
                               << (precision - 1 + exponentBits);
    const std::uint64_t infinityBits = ((std::uint64_t{1} << exponentBits) - 1) << (precision - 1);
    const std::uint64_t significand = v.bits().significand;
    if (v.isNaN()) return sign | infinityBits | ((significand << 1) >> (65 - precision));
    if (v.isInf()) return sign | infinityBits;
    if (v.isZero()) return sign;
    const Unpacked x = unpack(v);
    const int exponent = x.exp + 63;  // floor(log2 |v|)
    if (exponent > bias) return sign | infinityBits;
    const int smallest = 1 - bias;
    int drop = 64 - precision;
    if (exponent < smallest) drop += smallest - exponent;
    if (drop > 64) return sign;
    std::uint64_t kept = drop == 64 ? 0 : x.m >> drop;
    const std::uint64_t rest = drop == 64 ? x.m : x.m & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    // For normals the leading bit of `kept` adds one to the exponent field below it, and a
    // carry out of the significand another; a subnormal that rounds up to the smallest normal
    // gets its exponent field the same way.
    std::uint64_t bits = kept;
    if (exponent >= smallest)
      bits += static_cast<std::uint64_t>(exponent + bias - 1) << (precision - 1);
    if (bits >= infinityBits) bits = infinityBits;
    return sign | bits;
  }

  enum class Direction { down, up, towardZero, nearestEven };

  // v rounded to a whole number in the given direction; the sign always stays.
  static Ext integral(Ext v, Direction direction) {
    if (!v.isFinite() || v.isZero()) return v;
    const Unpacked x = unpack(v);
    const int exponent = x.exp + 63;
    if (exponent >= 63) return v;
    std::uint64_t whole = 0;
    std::uint64_t fraction = x.m;
    std::uint64_t half = 0;
    if (exponent >= 0) {
      const int fractionBits = 63 - exponent;
      whole = x.m >> fractionBits;
      fraction = x.m & ((std::uint64_t{1} << fractionBits) - 1);
      half = std::uint64_t{1} << (fractionBits - 1);
      if (fraction == 0) return v;
    }
    bool up = false;
    switch (direction) {
      case Direction::down:
        up = x.negative;
        break;
      case Direction::up:
        up = !x.negative;
        break;
      case Direction::towardZero:
        break;
      case Direction::nearestEven:
        if (exponent >= 0) {
          up = fraction > half || (fraction == half && (whole & 1) != 0);
        } else {
          // Below 1/2 goes to 0, exactly 1/2 to the even 0, above it to 1.
          up = exponent == -1 && x.m > kLeading;
        }
        break;
    }
    if (up) ++whole;
    if (whole == 0) return zero(x.negative);
    const Ext magnitude(static_cast<unsigned long long>(whole));
    return x.negative ? -magnitude : magnitude;
  }
};

Ext Ext::fromParts(bool negative, int exponent2, std::uint64_t significand) {
  if (significand == 0) return Access::zero(negative);
  return Access::round(negative, clamp(static_cast<long long>(exponent2) - 64),
                       join(significand, 0));
}

float Ext::toFloat() const {
  return bitCast<float>(static_cast<std::uint32_t>(Access::narrow<24, 8>(*this)));
}

double Ext::toDouble() const {
  return bitCast<double>(Access::narrow<53, 11>(*this));
}

#if defined(TORVEL_EXT_HAVE_X87)
Ext Ext::fromLongDouble(long double v) {
  Bits b{};
  std::memcpy(&b.significand, &v, sizeof b.significand);
  std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&v) + 8, sizeof b.signExponent);
  return fromBits(b);
}

long double Ext::toLongDouble() const {
  long double v = 0;
  std::memcpy(&v, &sig_, sizeof sig_);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &se_, sizeof se_);
  return v;
}
#endif

Ext Ext::addGeneral(Ext a, Ext b) {
  if (a.isNaN() || b.isNaN()) return Access::propagate(a, b);
  return Access::add(a, b);
}

Ext Ext::subtractGeneral(Ext a, Ext b) {
  return b.isNaN() ? addGeneral(a, b) : addGeneral(a, -b);
}

Ext Ext::multiplyGeneral(Ext a, Ext b) {
  return Access::mul(a, b);
}

Ext operator/(Ext a, Ext b) {
  const int fa = a.se_ & kMaxField;
  const int fb = b.se_ & kMaxField;
  if (Ext::normalField(fa) && Ext::normalField(fb)) {
    // Both normal, the model's every division: the significands' quotient lies in (1/2, 2), so
    // one division of the dividend moved up 63 or 64 bits gives its 64 bits, and the remainder
    // decides the rounding (above half the divisor up; exactly half, which a quotient of two
    // 64-bit significands never is, to even).
    const int shift = a.sig_ >= b.sig_ ? 63 : 64;
    std::uint64_t r = 0;
    std::uint64_t q = divide(U128{a.sig_} << shift, b.sig_, r);
    const std::uint64_t rest = b.sig_ - r;  // r < divisor: 2r against the divisor, unwrapped
    int field = fa - fb + kBias + 63 - shift;
    if (r > rest || (r == rest && (q & 1) != 0)) {
      if (++q == 0) {
        q = kLeading;
        ++field;
      }
    }
    if (Ext::normalField(field)) {
      return Ext::make(static_cast<std::uint16_t>(((a.se_ ^ b.se_) & 0x8000) | field), q);
    }
  }
  return Access::div(a, b);
}

Ext sqrt(Ext v) {
  return Access::sqrt(v);
}

Ext ldexp(Ext v, int n) {
  if (!v.isFinite() || v.isZero()) return v;
  const Unpacked x = Access::unpack(v);
  return Access::round(x.negative, clamp(static_cast<long long>(x.exp) + n), U128{x.m});
}

int ilogb(Ext v) {
  const Ext::Bits b = v.bits();
  const int field = b.signExponent & kMaxField;
  if (field == kMaxField) return (b.significand << 1) == 0 ? INT_MAX : INT_MIN;
  if (field != 0) return field - kBias;
  if (b.significand == 0) return INT_MIN;
  return 1 - kBias - std::countl_zero(b.significand);
}

Ext floor(Ext v) {
  return Access::integral(v, Access::Direction::down);
}

Ext ceil(Ext v) {
  return Access::integral(v, Access::Direction::up);
}

Ext trunc(Ext v) {
  return Access::integral(v, Access::Direction::towardZero);
}

Ext roundHalfEven(Ext v) {
  return Access::integral(v, Access::Direction::nearestEven);
}

long long toInt64(Ext v) {
  if (!v.isFinite()) return LLONG_MIN;
  if (v.isZero()) return 0;
  const Unpacked x = Access::unpack(v);
  const int exponent = x.exp + 63;
  if (exponent < 0) return 0;
  if (exponent >= 63) return LLONG_MIN;
  const std::uint64_t whole = x.m >> (63 - exponent);
  return x.negative ? -static_cast<long long>(whole) : static_cast<long long>(whole);
}

}  // namespace torvel::ext_sw
