// SPDX-License-Identifier: MIT
// Test helpers: the same bits of two Ext values, and a readable account of a value's bits.
#pragma once

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

#include "numeric/numeric.h"

namespace torvel::test {

// The same bits: equal parts (zeros of the same sign), infinities of the same sign, or both
// NaN.
inline bool sameValue(Ext a, Ext b) {
  if (a.isNaN() || b.isNaN()) return a.isNaN() && b.isNaN();
  if (a.isInf() || b.isInf()) return a.isInf() && b.isInf() && a.signBit() == b.signBit();
  const Ext::Parts p = a.parts(), q = b.parts();
  return p.negative == q.negative && p.significand == q.significand &&
         (p.significand == 0 || p.exponent == q.exponent);
}

inline std::string describe(Ext v) {
  if (v.isNaN()) return "NaN";
  if (v.isInf()) return v.signBit() ? "-inf" : "+inf";
  const Ext::Parts p = v.parts();
  std::ostringstream s;
  s << (p.negative ? "-" : "+") << "0x" << std::hex << std::setw(16) << std::setfill('0')
    << p.significand << std::dec << " * 2^" << p.exponent - 63;
  return s.str();
}

}  // namespace torvel::test
