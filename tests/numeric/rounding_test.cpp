// SPDX-License-Identifier: MIT
// The rounding the decimal conversions and the text of floats share: where a rest lies against
// half a unit, how it carries into a coarser unit, and the rounding of decimal digits.
#include "numeric/rounding.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace torvel::num {
namespace {

TEST(RoundingTest, TheRestOfARemainderAgainstHalfTheUnit) {
  struct Case {
    unsigned twiceRest, unit;
    Rest rest;
  };
  for (const Case& c :
       {Case{0, 10, Rest::zero}, Case{1, 10, Rest::belowHalf}, Case{9, 10, Rest::belowHalf},
        Case{10, 10, Rest::half}, Case{11, 10, Rest::aboveHalf}, Case{19, 10, Rest::aboveHalf}}) {
    EXPECT_EQ(compareWithHalf(c.twiceRest, c.unit), c.rest) << c.twiceRest << "/" << c.unit;
  }
}

TEST(RoundingTest, DroppedUnitsJoinTheFinerRest) {
  struct Case {
    std::uint64_t dropped;
    Rest finer, rest;
  };
  // One decimal digit dropped: half the new unit is 5 of the old ones.
  for (const Case& c :
       {Case{0, Rest::zero, Rest::zero}, Case{0, Rest::half, Rest::belowHalf},
        Case{4, Rest::aboveHalf, Rest::belowHalf}, Case{5, Rest::zero, Rest::half},
        Case{5, Rest::belowHalf, Rest::aboveHalf}, Case{6, Rest::zero, Rest::aboveHalf}}) {
    EXPECT_EQ(restAfterDropping<std::uint64_t>(c.dropped, 5, c.finer), c.rest) << c.dropped;
  }
}

TEST(RoundingTest, DecimalDigitsRoundToNearestWithTiesToEvenAndCarryIntoTheExponent) {
  struct Case {
    std::uint64_t digits;
    Rest rest;
    std::uint64_t rounded;
    int exponent;
  };
  for (const Case& c : {Case{1234, Rest::belowHalf, 1234, 3}, Case{1234, Rest::half, 1234, 3},
                        Case{1235, Rest::half, 1236, 3}, Case{1234, Rest::aboveHalf, 1235, 3},
                        Case{9999, Rest::half, 1000, 4}, Case{9999, Rest::zero, 9999, 3}}) {
    std::uint64_t digits = c.digits;
    int exponent = 3;
    roundDecimalDigits(digits, exponent, c.rest, 10'000);
    EXPECT_EQ(digits, c.rounded) << c.digits;
    EXPECT_EQ(exponent, c.exponent) << c.digits;
  }
}

}  // namespace
}  // namespace torvel::num
