// Test helpers: an Ext from its binary parts and back, and a readable account of its bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <type_traits>

#include "numeric/numeric.h"

namespace torvel::test {

struct Parts {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

// TEMPORARY: until Ext is its own class, the x87 long double stands in for its parts.
template <typename E = Ext>
E fromParts(bool negative, int exponent2, std::uint64_t significand) {
  if constexpr (std::is_floating_point_v<E>) {
    const E v = std::ldexp(static_cast<E>(significand), exponent2);
    return negative ? -v : v;
  } else {
    return E::fromParts(negative, exponent2, significand);
  }
}

template <typename E = Ext>
Parts partsOf(E v) {
  if constexpr (std::is_floating_point_v<E>) {
    unsigned char bytes[sizeof(E)];
    std::memcpy(bytes, &v, sizeof v);
    std::uint64_t significand;
    std::memcpy(&significand, bytes, 8);
    const int field = (bytes[8] | bytes[9] << 8) & 0x7fff;
    return {(bytes[9] & 0x80) != 0, field == 0 ? -16382 : field - 16383, significand};
  } else {
    const auto p = v.parts();
    return {p.negative, p.exponent, p.significand};
  }
}

template <typename E = Ext>
bool isInf(E v) {
  if constexpr (std::is_floating_point_v<E>) {
    return std::isinf(v);
  } else {
    return v.isInf();
  }
}

template <typename E = Ext>
bool isNaN(E v) {
  if constexpr (std::is_floating_point_v<E>) {
    return std::isnan(v);
  } else {
    return v.isNaN();
  }
}

// The same bits: equal parts, infinities of the same sign.
inline bool sameValue(Ext a, Ext b) {
  if (isNaN(a) || isNaN(b)) return isNaN(a) && isNaN(b);
  if (isInf(a) || isInf(b)) return isInf(a) && isInf(b) && (a < 0) == (b < 0);
  const Parts p = partsOf(a), q = partsOf(b);
  return p.negative == q.negative && p.significand == q.significand &&
         (p.significand == 0 || p.exponent == q.exponent);
}

inline std::string describe(Ext v) {
  if (isNaN(v)) return "NaN";
  if (isInf(v)) return v < 0 ? "-inf" : "+inf";
  const Parts p = partsOf(v);
  std::ostringstream s;
  s << (p.negative ? "-" : "+") << "0x" << std::hex << std::setw(16) << std::setfill('0')
    << p.significand << std::dec << " * 2^" << p.exponent - 63;
  return s.str();
}

}  // namespace torvel::test
