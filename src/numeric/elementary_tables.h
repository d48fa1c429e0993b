// SPDX-License-Identifier: MIT
// The constants of the elementary functions as bits, generated with MPFR by
// tools/elementary_tables.cpp: 2/pi and pi/2 as words of bits, and the tables of sin, cos,
// arctan, 2^x and log2 at their grid points as pairs of 64-bit parts. Internal to src/numeric.
#pragma once

#include <cstdint>

namespace torvel::num::elementary {

// One 64-bit part: (-1)^negative * significand * 2^exponent2.
struct PartBits {
  bool negative;
  int exponent2;
  std::uint64_t significand;
};
// A value's nearest 64-bit number and the nearest 64-bit number to the remainder.
struct PairBits {
  PartBits hi, lo;
};

#include "numeric/elementary_tables.inc"

}  // namespace torvel::num::elementary
