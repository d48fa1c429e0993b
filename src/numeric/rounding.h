// SPDX-License-Identifier: MIT
// Rounding to nearest with ties to even, the way the exact conversions do it: a value cut
// after its last kept unit, and where the rest it leaves lies against half that unit. Shared
// by the decimal conversions and the text of floats. Internal to src/numeric.
#pragma once

#include <cstdint>

namespace torvel::num {

// Where the rest below the last kept unit lies, as a fraction of that unit.
enum class Rest { zero, belowHalf, half, aboveHalf };

// The rest of a remainder that is not zero, from how twice the remainder compares with the
// unit (negative, zero or positive).
constexpr Rest restOfNonZero(int twiceVersusUnit) {
  return twiceVersusUnit < 0    ? Rest::belowHalf
         : twiceVersusUnit == 0 ? Rest::half
                                : Rest::aboveHalf;
}

// The rest twiceRest / (2 unit), for integers.
template <typename Int>
constexpr Rest compareWithHalf(Int twiceRest, Int unit) {
  if (twiceRest == 0) return Rest::zero;
  return restOfNonZero(twiceRest < unit ? -1 : twiceRest == unit ? 0 : 1);
}

// The rest when the unit grows: `dropped` of the old units (half of the new unit is `half` of
// them) leave the kept value, followed by the old rest `finer`.
template <typename Int>
constexpr Rest restAfterDropping(Int dropped, Int half, Rest finer) {
  if (dropped > half) return Rest::aboveHalf;
  if (dropped == half) return finer == Rest::zero ? Rest::half : Rest::aboveHalf;
  return dropped == 0 && finer == Rest::zero ? Rest::zero : Rest::belowHalf;
}

// Whether `kept`, followed by `rest`, rounds up: to nearest, ties to even.
constexpr bool roundsUp(Rest rest, std::uint64_t kept) {
  return rest == Rest::aboveHalf || (rest == Rest::half && (kept & 1) != 0);
}

// Rounds decimal digits (below `limit`, a power of ten) followed by `rest`, to nearest with ties
// to even; a carry to `limit` becomes limit / 10 and one more in the decimal exponent.
constexpr void roundDecimalDigits(std::uint64_t& digits, int& exponent, Rest rest,
                                  std::uint64_t limit) {
  if (!roundsUp(rest, digits)) return;
  if (++digits == limit) {
    digits = limit / 10;
    ++exponent;
  }
}

}  // namespace torvel::num
