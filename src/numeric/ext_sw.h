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
#include <utility>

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

  // Sums, differences and products of normal numbers with a normal result are worked out here,
  // on 64-bit words: the elementary functions' extended-precision steps are almost all of that
  // kind and call these constantly. The rest (subnormals, infinities, NaNs, results beyond the
  // normal range) is worked out in ext_sw.cpp.
  friend Ext operator+(Ext a, Ext b) {
    Ext r;
    return addNormals(a, b, 0, r) ? r : addGeneral(a, b);
  }
  friend Ext operator-(Ext a, Ext b) {
    Ext r;
    return addNormals(a, b, 0x8000, r) ? r : subtractGeneral(a, b);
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
  // a - b; a NaN operand keeps its sign (only a number is negated).
  static Ext subtractGeneral(Ext a, Ext b);
  static Ext multiplyGeneral(Ext a, Ext b);

  // Whether an exponent field is that of a normal number (not 0, for zeros and subnormals, nor
  // 0x7fff, for infinities and NaNs): one unsigned comparison for both ends.
  static constexpr bool normalField(int field) {
    return static_cast<unsigned>(field) - 1u < 0x7ffeu;
  }

  // Rounds high:low (high's leading bit set, `low` the bits below it, its lowest bit possibly
  // standing for more bits further down) at the bottom of high, to nearest with ties to even:
  // up when low is above half a unit, or exactly half with high odd. A carry out of the
  // significand moves the exponent field up.
  static void roundWide(std::uint64_t& high, std::uint64_t low, int& field) {
    high += low > kLeading - (high & 1) ? 1 : 0;
    if (high == 0) {
      high = kLeading;
      ++field;
    }
  }

  // a * b when both are normal and so is the result; false when it is not that case.
  static bool multiplyNormals(Ext a, Ext b, Ext& result) {
    const int fa = a.se_ & 0x7fff;
    const int fb = b.se_ & 0x7fff;
    if (!normalField(fa) || !normalField(fb)) return false;
    const Wide p = static_cast<Wide>(a.sig_) * b.sig_;
    auto high = static_cast<std::uint64_t>(p >> 64);
    auto low = static_cast<std::uint64_t>(p);
    // Two 64-bit significands give 127 or 128 bits; one bit short, the product moves up one
    // bit (without a branch, which the random leading bit would mispredict).
    const std::uint64_t short1 = 1 - (high >> 63);
    high = (high << short1) | ((low >> 63) & short1);
    low <<= short1;
    int field = fa + fb - 16382 - static_cast<int>(short1);
    if (!normalField(field)) return false;
    roundWide(high, low, field);
    if (!normalField(field)) return false;
    result = make(field16(((a.se_ ^ b.se_) & 0x8000) | field), high);
    return true;
  }

  // a + b, or a - b when `negateB` is 0x8000 (b's sign flipped), when both are normal (or one
  // is zero and the other normal) and so is the result; false when it is not that case.
  //
  // With |a| >= |b|, b is aligned to a's significand as two words, high:low, where `low`
  // holds the bits shifted out below a's last bit. Within 64 bits of exponent that is exact;
  // further away only b's top bits can reach the rounding, and the rest is kept as a sticky
  // lowest bit of `low`, far below the rounding position (the exact tail then lies strictly
  // between the two even values around `low`, which round the same way and never tie).
  static bool addNormals(Ext a, Ext b, unsigned negateB, Ext& result) {
    unsigned sa = a.se_;
    unsigned sb = b.se_ ^ negateB;
    int fa = a.se_ & 0x7fff;
    int fb = b.se_ & 0x7fff;
    if (!normalField(fa) || !normalField(fb)) {
      // Beside a zero a normal operand is the exact sum; zeros with zeros, subnormals,
      // infinities and NaNs are the general case's.
      if (fa == 0 && a.sig_ == 0 && normalField(fb)) {
        result = make(field16(static_cast<int>(sb)), b.sig_);
        return true;
      }
      if (fb == 0 && b.sig_ == 0 && normalField(fa)) {
        result = a;
        return true;
      }
      return false;
    }
    std::uint64_t ma = a.sig_;
    std::uint64_t mb = b.sig_;
    // The larger magnitude first; its sign is the result's.
    if (fa < fb || (fa == fb && ma < mb)) {
      std::swap(fa, fb);
      std::swap(ma, mb);
      std::swap(sa, sb);
    }
    const int distance = fa - fb;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    if (distance < 64) {
      high = mb >> distance;
      // The bits shifted out, at the top of the word (two shifts, as one by 64 is undefined).
      low = (mb << (63 - distance)) << 1;
    } else {
      const int k = distance - 64 < 63 ? distance - 64 : 63;
      low = (mb >> k) | (((mb << (63 - k)) << 1) != 0 ? 1 : 0);
    }
    int field = fa;
    std::uint64_t s = 0;
    if (((sa ^ sb) & 0x8000) == 0) {
      s = ma + high;
      if (s < ma) {
        // A carry out of the top: one bit more, the sum moved down one bit (keeping the
        // sticky bit).
        low = (s << 63) | (low >> 1) | (low & 1);
        s = (s >> 1) | kLeading;
        ++field;
      }
    } else {
      // ma:0 - high:low as 128 bits, never negative as |a| >= |b|.
      s = ma - high - (low != 0 ? 1 : 0);
      low = 0 - low;
      if ((s >> 63) == 0) {
        if (s == 0) {
          // An exact cancellation is +0 when rounding to nearest.
          if (low == 0) {
            result = Ext();
            return true;
          }
          // Only half a unit of a is left (exponents one apart, significands one unit apart).
          s = low;
          low = 0;
          field -= 64;
        }
        // The leading bit brought up; beyond one bit of shift, the exponents were at most one
        // apart and `low` holds at most its top bit, so nothing is lost.
        const int shift = std::countl_zero(s);
        s = (s << shift) | ((low >> 1) >> (63 - shift));
        low <<= shift;
        field -= shift;
      }
    }
    if (!normalField(field)) return false;
    roundWide(s, low, field);
    if (!normalField(field)) return false;
    result = make(field16(static_cast<int>(sa & 0x8000) | field), s);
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
// The sign cleared (of a NaN too, as the hardware's fabs does); inline, as the elementary
// functions take it at every step.
constexpr Ext fabs(Ext v) {
  return v.signBit() ? -v : v;
}
Ext floor(Ext v);
Ext ceil(Ext v);
Ext trunc(Ext v);
Ext roundHalfEven(Ext v);
// Truncates toward zero; a value outside the 64-bit range (or NaN) gives INT64_MIN.
long long toInt64(Ext v);

}  // namespace torvel::ext_sw
