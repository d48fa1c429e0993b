// SPDX-License-Identifier: MIT
// Whether the compiler's `long double` is the x87 extended format (64-bit significand, 15-bit
// exponent): then the hardware implementation of Ext exists, and both implementations can
// exchange values with `long double` exactly.
#pragma once

#include <cfloat>

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381
#define TORVEL_EXT_HAVE_X87 1
#endif

#include <cstdint>

namespace torvel::ext_detail {

// Makes an encoding one that the arithmetic produces: a leading bit that agrees with the
// exponent (set for every non-zero exponent, clear for zero and subnormals, where a set one
// means the smallest normal exponent) and quiet NaNs.
constexpr void makeCanonical(std::uint16_t& signExponent, std::uint64_t& significand) {
  constexpr std::uint64_t kLeading = std::uint64_t{1} << 63;
  constexpr std::uint64_t kQuiet = std::uint64_t{1} << 62;
  const unsigned field = signExponent & 0x7fffu;
  if (field == 0) {
    if (significand & kLeading) signExponent = static_cast<std::uint16_t>(signExponent | 1u);
    return;
  }
  significand |= kLeading;
  if (field == 0x7fff && (significand << 1) != 0) significand |= kQuiet;
}

}  // namespace torvel::ext_detail
