// SPDX-License-Identifier: MIT
// The intermediate format on the x87 hardware: a thin class over `long double`, which is the
// x87 extended format where this header is compiled. Every operation is the one instruction
// the processor has for it, inline, so the model step costs what it did over the bare type.
//
// Only available where `long double` has a 64-bit significand (TORVEL_EXT_HAVE_X87); the
// software implementation in ext_sw.h gives the same bits everywhere else.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numeric/ext_config.h"

#if defined(TORVEL_EXT_HAVE_X87)

namespace torvel::ext_hw {

class Ext {
 public:
  constexpr Ext() = default;
  // Exact conversions.
  constexpr Ext(float v) : v_(v) {}
  constexpr Ext(double v) : v_(v) {}
  constexpr Ext(int v) : v_(v) {}
  constexpr Ext(long v) : v_(v) {}
  constexpr Ext(long long v) : v_(v) {}
  constexpr Ext(unsigned v) : v_(v) {}
  constexpr Ext(unsigned long v) : v_(v) {}
  constexpr Ext(unsigned long long v) : v_(v) {}

  // (negative ? -1 : 1) * significand * 2^exponent2, rounded to nearest-even.
  static Ext fromParts(bool negative, int exponent2, std::uint64_t significand) {
    const long double m = static_cast<long double>(significand);
    return raw(std::ldexp(negative ? -m : m, exponent2));
  }

  // A finite value's parts: value = (-1)^negative * significand * 2^(exponent - 63).
  // Subnormals and zero have exponent -16382; infinities and NaNs report exponent 16384 and
  // their significand field.
  struct Parts {
    bool negative;
    int exponent;
    std::uint64_t significand;
  };
  Parts parts() const {
    const Bits b = bits();
    const int field = b.signExponent & 0x7fff;
    return {(b.signExponent & 0x8000) != 0, field == 0 ? -16382 : field - 16383, b.significand};
  }

  // The encoding itself: sign and biased exponent, and the 64-bit significand with its
  // explicit leading bit. Two values give the same bits exactly when these agree.
  struct Bits {
    std::uint16_t signExponent;
    std::uint64_t significand;
    friend bool operator==(const Bits&, const Bits&) = default;
  };
  // The value of an encoding as bits() gives it; any other is first made canonical (see
  // ext_config.h), so both implementations read it the same way.
  static Ext fromBits(Bits b) {
    ext_detail::makeCanonical(b.signExponent, b.significand);
    Ext e;
    std::memcpy(&e.v_, &b.significand, sizeof b.significand);
    std::memcpy(reinterpret_cast<char*>(&e.v_) + 8, &b.signExponent, sizeof b.signExponent);
    return e;
  }
  Bits bits() const {
    Bits b{};
    std::memcpy(&b.significand, &v_, sizeof b.significand);
    std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&v_) + 8, sizeof b.signExponent);
    return b;
  }

  bool isNaN() const { return v_ != v_; }
  bool isInf() const { return v_ == HUGE_VALL || v_ == -HUGE_VALL; }
  bool isFinite() const { return v_ - v_ == 0; }
  bool isZero() const { return v_ == 0; }
  bool signBit() const { return (bits().signExponent & 0x8000) != 0; }

  // Nearest-even, unchecked.
  float toFloat() const { return static_cast<float>(v_); }
  double toDouble() const { return static_cast<double>(v_); }

  // The same value as the platform's `long double`, exactly (both are the x87 format).
  static Ext fromLongDouble(long double v) { return raw(v); }
  long double toLongDouble() const { return v_; }

  friend Ext operator+(Ext a, Ext b) { return raw(a.v_ + b.v_); }
  friend Ext operator-(Ext a, Ext b) { return raw(a.v_ - b.v_); }
  friend Ext operator*(Ext a, Ext b) { return raw(a.v_ * b.v_); }
  friend Ext operator/(Ext a, Ext b) { return raw(a.v_ / b.v_); }
  Ext operator-() const { return raw(-v_); }
  Ext operator+() const { return *this; }
  Ext& operator+=(Ext b) { return *this = *this + b; }
  Ext& operator-=(Ext b) { return *this = *this - b; }
  Ext& operator*=(Ext b) { return *this = *this * b; }
  Ext& operator/=(Ext b) { return *this = *this / b; }

  friend bool operator==(Ext a, Ext b) { return a.v_ == b.v_; }
  friend bool operator!=(Ext a, Ext b) { return a.v_ != b.v_; }
  friend bool operator<(Ext a, Ext b) { return a.v_ < b.v_; }
  friend bool operator<=(Ext a, Ext b) { return a.v_ <= b.v_; }
  friend bool operator>(Ext a, Ext b) { return a.v_ > b.v_; }
  friend bool operator>=(Ext a, Ext b) { return a.v_ >= b.v_; }

 private:
  static constexpr Ext raw(long double v) {
    Ext e;
    e.v_ = v;
    return e;
  }
  long double v_ = 0;
};

inline Ext sqrt(Ext v) {
  return Ext::fromLongDouble(__builtin_sqrtl(v.toLongDouble()));
}
inline Ext ldexp(Ext v, int n) {
  return Ext::fromLongDouble(std::ldexp(v.toLongDouble(), n));
}
inline Ext fabs(Ext v) {
  return Ext::fromLongDouble(__builtin_fabsl(v.toLongDouble()));
}
inline Ext floor(Ext v) {
  return Ext::fromLongDouble(std::floor(v.toLongDouble()));
}
inline Ext ceil(Ext v) {
  return Ext::fromLongDouble(std::ceil(v.toLongDouble()));
}
inline Ext trunc(Ext v) {
  return Ext::fromLongDouble(std::trunc(v.toLongDouble()));
}
// The processor's default rounding is to nearest with ties to even; rint honours it.
inline Ext roundHalfEven(Ext v) {
  return Ext::fromLongDouble(std::rint(v.toLongDouble()));
}

// The exponent of a finite non-zero value, floor(log2 |v|); INT_MIN for 0 and NaN, INT_MAX for
// the infinities.
inline int ilogb(Ext v) {
  const Ext::Bits b = v.bits();
  const int field = b.signExponent & 0x7fff;
  if (field == 0x7fff) return (b.significand << 1) == 0 ? INT_MAX : INT_MIN;
  if (field != 0) return field - 16383;
  if (b.significand == 0) return INT_MIN;
  return -16382 - __builtin_clzll(b.significand);
}

// Truncates toward zero; a value outside the 64-bit range (or NaN) gives INT64_MIN, as the
// processor's own conversion does.
inline long long toInt64(Ext v) {
  const long double x = v.toLongDouble();
  if (!(x > -0x1p63L && x < 0x1p63L)) return LLONG_MIN;
  return static_cast<long long>(x);
}

}  // namespace torvel::ext_hw

#endif
