// SPDX-License-Identifier: MIT
// The exact decimal conversions: digits and a power of ten to Ext, Ext to significant digits.
//
// The values are written as their binary parts, so the tables hold on every build, whichever
// implementation of Ext it has.
#include "numeric/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>

#include "numeric/ext_parts.h"

namespace torvel::num {
namespace {

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// significand * 2^exponent2.
Ext bits(std::uint64_t significand, int exponent2, bool negative = false) {
  return Ext::fromParts(negative, exponent2, significand);
}

::testing::AssertionResult sameBits(Ext actual, Ext expected) {
  if (test::sameValue(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << test::describe(actual) << " where " << test::describe(expected) << " was expected";
}

struct ReadRow {
  std::uint64_t digits;
  int power;
  Ext expected;
  const char* what;
};

TEST(FromDecimal, RoundsToTheNearestExtTiesToEven) {
  const ReadRow rows[] = {
      {1, 0, bits(1, 0), "one"},
      {5, -1, bits(1, -1), "one half"},
      {1, -1, bits(0xCCCCCCCCCCCCCCCDu, -67), "a tenth, rounded up"},
      {3, -1, bits(0x999999999999999Au, -65), "three tenths, rounded up"},
      {18446744073709551615u, 0, bits(~std::uint64_t{0}, 0), "2^64 - 1 is exact"},
      {123456789012345678, 0, bits(123456789012345678, 0), "18 digits are exact"},
      // 737869762948382065 * 100 = 2^66 + 36 lies halfway between 2^66 + 32 and 2^66 + 40,
      // 737869762948382067 * 100 = 2^66 + 236 halfway between 2^66 + 232 and 2^66 + 240.
      {737869762948382065, 2, bits(kTop + 4, 3), "a tie rounds down to the even significand"},
      {737869762948382067, 2, bits(kTop + 30, 3), "a tie rounds up to the even significand"},
      {737869762948382066, 2, bits(kTop + 17, 3), "exact next to the ties"},
      {1, 306, bits(0xB6472E511C81471Eu, 953), "1E306"},
      {1, -306, bits(0xB3C4F1BA87BC8697u, -1080), "1E-306"},
  };
  for (const ReadRow& row : rows) {
    EXPECT_TRUE(sameBits(fromDecimal(false, row.digits, row.power), row.expected)) << row.what;
    EXPECT_TRUE(sameBits(fromDecimal(true, row.digits, row.power), -row.expected)) << row.what;
  }
}

TEST(FromDecimal, OverflowsToInfinityBeyondHalfAUnitAboveTheLargestValue) {
  const Ext largest = bits(~std::uint64_t{0}, 16320);
  const Ext infinity = std::numeric_limits<double>::infinity();
  // The largest Ext plus half a unit is 1.18973149535723176505351...E+4932.
  EXPECT_TRUE(sameBits(fromDecimal(false, 1189731495357231765, 4914), largest));
  EXPECT_TRUE(sameBits(fromDecimal(false, 1189731495357231766, 4914), infinity));
  EXPECT_TRUE(sameBits(fromDecimal(true, 1, 5000), -infinity));
  EXPECT_TRUE(sameBits(fromDecimal(false, 1, 2000000000), infinity));
}

TEST(FromDecimal, RoundsBelowTheNormalRangeToSubnormalsAndZero) {
  const Ext smallest = bits(1, -16445);
  // Half the smallest subnormal is 1.82259976594123730126...E-4951.
  EXPECT_TRUE(sameBits(fromDecimal(false, 1822599765941237301, -4969), Ext(0)));
  EXPECT_TRUE(sameBits(fromDecimal(false, 1822599765941237302, -4969), smallest));
  EXPECT_TRUE(sameBits(fromDecimal(false, 36451995318824746, -4967), smallest));
  // The smallest normal value is 3.3621031431120935062626...E-4932 and a unit there is
  // 3.6...E-4951: ...507 lies two units above it, ...506 just under one unit below it.
  EXPECT_TRUE(sameBits(fromDecimal(false, 3362103143112093507, -4950), bits(kTop + 2, -16445)));
  EXPECT_TRUE(sameBits(fromDecimal(false, 3362103143112093506, -4950), bits(kTop - 1, -16445)));
  // A value that underflows keeps its sign.
  EXPECT_TRUE(sameBits(fromDecimal(true, 1, -5000), -Ext(0)));
  EXPECT_TRUE(sameBits(fromDecimal(false, 1, -2000000000), Ext(0)));
  EXPECT_TRUE(sameBits(fromDecimal(true, 0, 7), -Ext(0)));
}

struct DigitsRow {
  Ext value;
  int count;
  std::uint64_t digits;
  int exponent;
};

TEST(ToDecimal, GivesTheExactValueRoundedToTiesToEven) {
  const DigitsRow rows[] = {
      {1, 16, 1000000000000000, 0},
      {75, 16, 7500000000000000, 1},
      {bits(0xCCCCCCCCCCCCCCCDu, -67), 16, 1000000000000000, -1},
      {bits(0xCCCCCCCCCCCCCCCDu, -67), 19, 1000000000000000000, -1},
      // 12345678901234565 and ...75 are exact: true ties at the 16th digit.
      {12345678901234565, 16, 1234567890123456, 16},
      {12345678901234575, 16, 1234567890123458, 16},
      {bits(12345678901234565, 0) + bits(1, -8), 16, 1234567890123457, 16},
      // 9999999999999999.5 rounds to 10^16: the carry moves the exponent.
      {bits(19999999999999999, -1), 16, 1000000000000000, 16},
      {25, 1, 2, 1},
      {35, 1, 4, 1},
      {bits(~std::uint64_t{0}, 16320), 16, 1189731495357232, 4932},
      {bits(1, -16445), 16, 3645199531882475, -4951},
      {bits(kTop, -16445), 19, 3362103143112093506, -4932},
  };
  for (const DigitsRow& row : rows) {
    SCOPED_TRACE(test::describe(row.value));
    const DecimalDigits d = toDecimal(row.value, row.count);
    EXPECT_EQ(d.digits, row.digits);
    EXPECT_EQ(d.exponent, row.exponent);
    const DecimalDigits negative = toDecimal(-row.value, row.count);
    EXPECT_EQ(negative.digits, row.digits);
    EXPECT_EQ(negative.exponent, row.exponent);
  }
}

TEST(ToDecimal, FindsTheExponentNextToPowersOfTen) {
  // The Ext nearest 10^k and the values one unit either side of it, far into both ends of the
  // range: all lie within 10^-18 of 10^k, on either side, and round to it at 16 digits.
  for (int k = -4900; k <= 4900; k += 7) {
    SCOPED_TRACE(k);
    const Ext::Parts p = fromDecimal(false, 1, k).parts();
    for (std::uint64_t significand : {p.significand - 1, p.significand, p.significand + 1}) {
      const DecimalDigits d = toDecimal(bits(significand, p.exponent - 63), 16);
      EXPECT_EQ(d.digits, 1000000000000000u);
      EXPECT_EQ(d.exponent, k);
    }
  }
}

// v with its significand rounded to the top `bits` bits, ties to even.
Ext roundedTo(Ext v, int bits) {
  const Ext::Parts p = v.parts();
  const int drop = 64 - bits;
  std::uint64_t kept = p.significand >> drop;
  const std::uint64_t rest = p.significand & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return Ext::fromParts(p.negative, p.exponent - 63 + drop, kept);
}

TEST(DecimalConversions, DoubleAndSingleValuesReadBackFromSeventeenAndNineDigits) {
  // Digits enough to tell neighbouring doubles (floats) apart lie within half a unit of the
  // double (float), so the Ext read from them rounds back to it.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] { return state = state * 6364136223846793005u + 1442695040888963407u; };
  for (int i = 0; i < 20000; ++i) {
    const int exponent = static_cast<int>(next() >> 52) % 2000 - 1000;
    const Ext asDouble = bits((next() | kTop) & ~std::uint64_t{0x7ff}, exponent);
    const Ext asFloat = bits((next() | kTop) & ~((std::uint64_t{1} << 40) - 1), exponent / 8);
    for (const auto& [value, count, precision] :
         {std::tuple{asDouble, 17, 53}, std::tuple{asFloat, 9, 24}}) {
      SCOPED_TRACE(test::describe(value));
      const DecimalDigits d = toDecimal(value, count);
      const Ext read = fromDecimal(false, d.digits, d.exponent - count + 1);
      EXPECT_TRUE(sameBits(roundedTo(read, precision), value));
    }
  }
}

}  // namespace
}  // namespace torvel::num
