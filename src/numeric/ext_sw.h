// SPDX-License-Identifier: MIT
// The intermediate format in portable software: the x87 extended encoding (sign, 15-bit
// biased exponent, 64-bit significand with an explicit leading bit) held in two integers, with
// every operation computed exactly on integers and rounded once to nearest-even. It gives the
// bits the x87 hardware gives, including subnormals, infinities, signed zeros and the NaNs
// those operations produce (the default NaN of an invalid operation is negative with only the
// two top significand bits set; a NaN operand passes through, the larger significand when both
// are NaNs).
#pragma once

#include <bit>
#include <cstdint>

#include "numeric/bit_cast.h"
#include "numeric/ext_config.h"

#define TORVEL_EXT_SW_INCLUDED 1

namespace torvel::ext_sw {

class Ext {
 public:
  constexpr Ext() = default;
  // Exact conversions.
  constexpr Ext(float v) : Ext(fromFloatBits(bitCast<std::uint32_t>(v))) {}
  constexpr Ext(double v) : Ext(fromDoubleBits(bitCast<std::uint64_t>(v))) {}
  constexpr Ext(int v) : Ext(static_cast<long long>(v)) {}
  constexpr Ext(long v) : Ext(static_cast<long long>(v)) {}
  constexpr Ext(long long v)
      : Ext(fromInteger(
            v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v))) {}
  constexpr Ext(unsigned v) : Ext(fromInteger(false, v)) {}
  constexpr Ext(unsigned long v) : Ext(fromInteger(false, v)) {}
  constexpr Ext(unsigned long long v) : Ext(fromInteger(false, v)) {}

  // (negative ? -1 : 1) * significand * 2^exponent2, rounded to nearest-even.
  static Ext fromParts(bool negative, int exponent2, std::uint64_t significand);

  // A finite value's parts: value = (-1)^negative * significand * 2^(exponent - 63).
  // Subnormals and zero have exponent -16382; infinities and NaNs report exponent 16384 and
  // their significand field.
  struct Parts {
    bool negative;
    int exponent;
    std::uint64_t significand;
  };
  constexpr Parts parts() const {
    const int field = se_ & 0x7fff;
    return {signBit(), field == 0 ? -16382 : field - 16383, sig_};
  }

  // The encoding itself (as in ext_hw.h).
  struct Bits {
    std::uint16_t signExponent;
    std::uint64_t significand;
    friend bool operator==(const Bits&, const Bits&) = default;
  };
  static constexpr Ext fromBits(Bits b) {
    ext_detail::makeCanonical(b.signExponent, b.significand);
    return make(b.signExponent, b.significand);
  }
  constexpr Bits bits() const { return {se_, sig_}; }

  constexpr bool isNaN() const { return (se_ & 0x7fff) == 0x7fff && (sig_ << 1) != 0; }
  constexpr bool isInf() const { return (se_ & 0x7fff) == 0x7fff && (sig_ << 1) == 0; }
  constexpr bool isFinite() const { return (se_ & 0x7fff) != 0x7fff; }
  constexpr bool isZero() const { return (se_ & 0x7fff) == 0 && sig_ == 0; }
  constexpr bool signBit() const { return (se_ & 0x8000) != 0; }

  // Nearest-even, unchecked (infinite beyond the range).
  float toFloat() const;
  double toDouble() const;

#if defined(TORVEL_EXT_HAVE_X87)
  // The same value as the platform's `long double`, exactly (both are the x87 format).
  static Ext fromLongDouble(long double v);
  long double toLongDouble() const;
#endif

  // Sums and products of normal numbers with a normal result are worked out inline; the rest
  // (zeros, subnormals, infinities, NaNs, far exponents) in ext_sw.cpp.
  friend Ext operator+(Ext a, Ext b) {
    Ext r;
    return addNormals(a, b, r) ? r : addGeneral(a, b);
  }
  friend Ext operator-(Ext a, Ext b) {
    // A NaN operand keeps its sign: only a number is negated.
    return b.isNaN() ? addGeneral(a, b) : a + -b;
  }
  friend Ext operator*(Ext a, Ext b) {
    Ext r;
    return multiplyNormals(a, b, r) ? r : multiplyGeneral(a, b);
  }
  friend Ext operator/(Ext a, Ext b);
  constexpr Ext operator-() const {
    return make(static_cast<std::uint16_t>(se_ ^ 0x8000), sig_);
  }
  constexpr Ext operator+() const {
    return *this;
  }
  Ext& operator+=(Ext b) {
    return *this = *this + b;
  }
  Ext& operator-=(Ext b) {
    return *this = *this - b;
  }
  Ext& operator*=(Ext b) {
    return *this = *this * b;
  }
  Ext& operator/=(Ext b) {
    return *this = *this / b;
  }

  // IEEE comparisons: a NaN is unordered, the two zeros are equal.
  friend constexpr bool operator==(Ext a, Ext b) {
    if (a.isNaN() || b.isNaN()) return false;
    return (a.se_ == b.se_ && a.sig_ == b.sig_) || (a.isZero() && b.isZero());
  }
  friend constexpr bool operator!=(Ext a, Ext b) {
    return !(a == b);
  }
  friend constexpr bool operator<(Ext a, Ext b) {
    return !a.isNaN() && !b.isNaN() && less(a, b);
  }
  friend constexpr bool operator>(Ext a, Ext b) {
    return b < a;
  }
  friend constexpr bool operator<=(Ext a, Ext b) {
    return !a.isNaN() && !b.isNaN() && !less(b, a);
  }
  friend constexpr bool operator>=(Ext a, Ext b) {
    return b <= a;
  }

 private:
  friend struct Access;
  __extension__ typedef unsigned __int128 Wide;
  static constexpr std::uint64_t kLeading = std::uint64_t{1} << 63;

  static Ext addGeneral(Ext a, Ext b);
  static Ext multiplyGeneral(Ext a, Ext b);

  // Rounds high:low (high's leading bit set) at the bottom of high, ties to even; a carry out of
  // the significand moves the exponent field up.
  static void roundWide(std::uint64_t& high, std::uint64_t low, int& field) {
    if (low > kLeading || (low == kLeading && (high & 1) != 0)) {
      if (++high == 0) {
        high = kLeading;
        ++field;
      }
    }
  }

  // a * b when both are normal and so is the result; false when it is not that case.
  static bool multiplyNormals(Ext a, Ext b, Ext& result) {
    const int fa = a.se_ & 0x7fff;
    const int fb = b.se_ & 0x7fff;
    if (fa == 0 || fb == 0 || fa == 0x7fff || fb == 0x7fff) return false;
    const Wide p = static_cast<Wide>(a.sig_) * b.sig_;
    auto high = static_cast<std::uint64_t>(p >> 64);
    auto low = static_cast<std::uint64_t>(p);
    int field = fa + fb - 16383;
    if ((high >> 63) != 0) {
      ++field;
    } else {
      high = (high << 1) | (low >> 63);
      low <<= 1;
    }
    if (field <= 0 || field >= 0x7fff) return false;
    roundWide(high, low, field);
    if (field >= 0x7fff) return false;
    result = make(field16(((a.se_ ^ b.se_) & 0x8000) | field), high);
    return true;
  }

  // a + b when both are normal, their exponents are near and the result is normal; false when
  // it is not that case.
  static bool addNormals(Ext a, Ext b, Ext& result) {
    int fa = a.se_ & 0x7fff;
    int fb = b.se_ & 0x7fff;
    if (fa == 0x7fff || fb == 0x7fff) return false;
    if (fa == 0 || fb == 0) {
      // Beside a zero the other operand is the exact sum; two zeros and two subnormals are
      // the general case's.
      const bool zeroA = fa == 0 && a.sig_ == 0;
      const bool zeroB = fb == 0 && b.sig_ == 0;
      if (zeroA == zeroB) return false;
      result = zeroA ? b : a;
      return true;
    }
    if (fa < fb || (fa == fb && a.sig_ < b.sig_)) {
      const Ext t = a;
      a = b;
      b = t;
      const int f = fa;
      fa = fb;
      fb = f;
    }
    const int distance = fa - fb;
    const Wide big = static_cast<Wide>(a.sig_) << 63;
    // The smaller operand aligned; beyond 63 bits, what is shifted out is kept as a sticky
    // lowest bit, far below the rounding position.
    Wide small = 1;
    if (distance < 127) {
      const Wide aligned = static_cast<Wide>(b.sig_) << 63;
      small = aligned >> distance;
      if (distance > 63 && (aligned & ((static_cast<Wide>(1) << distance) - 1)) != 0) small |= 1;
    }
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    int field = fa;
    if (((a.se_ ^ b.se_) & 0x8000) == 0) {
      const Wide sum = big + small;
      if ((sum >> 127) != 0) {
        ++field;
        high = static_cast<std::uint64_t>(sum >> 64);
        low = static_cast<std::uint64_t>(sum);
      } else {
        high = static_cast<std::uint64_t>(sum >> 63);
        low = static_cast<std::uint64_t>(sum) << 1;
      }
    } else {
      Wide difference = big - small;
      // An exact cancellation is +0 when rounding to nearest.
      if (difference == 0) {
        result = Ext();
        return true;
      }
      const auto top = static_cast<std::uint64_t>(difference >> 64);
      const int shift = top != 0 ? std::countl_zero(top)
                                 : 64 + std::countl_zero(static_cast<std::uint64_t>(difference));
      difference <<= shift;
      field += 1 - shift;
      high = static_cast<std::uint64_t>(difference >> 64);
      low = static_cast<std::uint64_t>(difference);
    }
    if (field <= 0 || field >= 0x7fff) return false;
    roundWide(high, low, field);
    if (field >= 0x7fff) return false;
    result = make(field16((a.se_ & 0x8000) | field), high);
    return true;
  }
  // The sign and exponent field, worked out in int.
  static constexpr std::uint16_t field16(int signExponent) {
    return static_cast<std::uint16_t>(signExponent);
  }
  static constexpr Ext make(std::uint16_t signExponent, std::uint64_t significand) {
    Ext e;
    e.se_ = signExponent;
    e.sig_ = significand;
    return e;
  }
  // Orders two values that are not NaNs.
  static constexpr bool less(Ext a, Ext b) {
    if (a.isZero() && b.isZero()) return false;
    if (a.signBit() != b.signBit()) return a.signBit();
    // For one sign, the exponent field and then the significand order the magnitudes.
    const bool smaller = (a.se_ & 0x7fff) != (b.se_ & 0x7fff) ? (a.se_ & 0x7fff) < (b.se_ & 0x7fff)
                                                              : a.sig_ < b.sig_;
    const bool equal = a.se_ == b.se_ && a.sig_ == b.sig_;
    return a.signBit() ? !smaller && !equal : smaller;
  }
  static constexpr Ext fromInteger(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0) return Ext();
    const int shift = std::countl_zero(magnitude);
    return make(field16((negative ? 0x8000 : 0) | (16383 + 63 - shift)), magnitude << shift);
  }
  // A binary format with `fractionBits` stored fraction bits and `exponentBits` exponent bits,
  // widened exactly (a signalling NaN becomes quiet, as the processor's load makes it).
  static constexpr Ext fromBinary(std::uint64_t bits, int fractionBits, int exponentBits) {
    const int bias = (1 << (exponentBits - 1)) - 1;
    const int sign = (bits >> (fractionBits + exponentBits)) & 1 ? 0x8000 : 0;
    const int field = static_cast<int>((bits >> fractionBits) & ((1u << exponentBits) - 1));
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << fractionBits) - 1);
    if (field == (1 << exponentBits) - 1) {
      if (fraction == 0) return make(field16(sign | 0x7fff), kLeading);
      return make(field16(sign | 0x7fff),
                  kLeading | (kLeading >> 1) | (fraction << (63 - fractionBits)));
    }
    if (field == 0) {
      if (fraction == 0) return make(field16(sign), 0);
      const int shift = std::countl_zero(fraction);
      // fraction * 2^(1 - bias - fractionBits), its top bit at 63 - shift.
      const int exponent = 63 - shift + 1 - bias - fractionBits;
      return make(field16(sign | (exponent + 16383)), fraction << shift);
    }
    return make(field16(sign | (field - bias + 16383)),
                kLeading | (fraction << (63 - fractionBits)));
  }
  static constexpr Ext fromFloatBits(std::uint32_t bits) {
    return fromBinary(bits, 23, 8);
  }
  static constexpr Ext fromDoubleBits(std::uint64_t bits) {
    return fromBinary(bits, 52, 11);
  }

  std::uint64_t sig_ = 0;
  std::uint16_t se_ = 0;
};

// Correctly rounded; the default NaN for a negative argument, -0 for -0.
Ext sqrt(Ext v);
// v * 2^n, exact unless the result leaves the range (then rounded).
Ext ldexp(Ext v, int n);
// The exponent of a finite non-zero value, floor(log2 |v|); INT_MIN for 0 and NaN, INT_MAX for
// the infinities.
int ilogb(Ext v);
Ext fabs(Ext v);
Ext floor(Ext v);
Ext ceil(Ext v);
Ext trunc(Ext v);
Ext roundHalfEven(Ext v);
// Truncates toward zero; a value outside the 64-bit range (or NaN) gives INT64_MIN.
long long toInt64(Ext v);

}  // namespace torvel::ext_sw
