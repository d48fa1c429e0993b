// SPDX-License-Identifier: MIT
#include "numeric/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/ext_print.h"

namespace torvel {
namespace {

// Runs the statement and returns the code of the RunError it throws; an exception of another type
// passes through to the test framework. When nothing is thrown, the failure is recorded and a code
// is still returned, so a test that expects invalidArgument fails too.
ErrorCode faultOf(auto&& statement) {
  try {
    statement();
  } catch (const RunError& e) {
    return e.code();
  }
  // FAIL() would not compile here, because it returns without a value and this function returns an
  // ErrorCode.
  ADD_FAILURE() << "the statement did not fault";
  return ErrorCode::invalidArgument;
}

TEST(Numeric, StoreRoundsToNearestSinglePrecisionTiesToEven) {
  EXPECT_EQ(num::store(3.1415927), 3.14159274f);
  // 1 + 2^-24 lies exactly between 1 and the next float: ties go to the even one, 1.
  EXPECT_EQ(num::store(1 + num::ldexp(1, -24)), 1.0f);
  // 1 + 3 * 2^-24 lies between 1 + 2^-23 (odd) and 1 + 2^-22 (even).
  EXPECT_EQ(num::store(1 + 3 * num::ldexp(1, -24)), 1.0f + std::ldexp(1.0f, -22));
}

TEST(Numeric, StoreBeyondSinglePrecisionIsOverflowAndTinyValuesAreSilent) {
  EXPECT_EQ(faultOf([] { num::store(1e39); }), ErrorCode::overflow);
  EXPECT_EQ(faultOf([] { num::store(-1e300); }), ErrorCode::overflow);
  // Less than half the smallest subnormal float, 2^-149 or about 1.4e-45, so it rounds to zero.
  EXPECT_EQ(num::store(1e-50), 0.0f);
  EXPECT_GT(num::store(1e-40), 0.0f);  // subnormal, no fault
}

TEST(Numeric, DivisionByZeroIsErrorElevenAlsoForZeroByZero) {
  EXPECT_EQ(faultOf([] { num::div(1, 0); }), ErrorCode::divisionByZero);
  EXPECT_EQ(faultOf([] { num::div(0, 0); }), ErrorCode::divisionByZero);
  EXPECT_EQ(num::div(1, 4), 0.25);
}

TEST(Numeric, RootAndFractionalPowerOfNegativeValuesAreErrorFive) {
  // Even a tiny negative operand faults, while zero below is accepted.
  EXPECT_EQ(faultOf([] { num::root(-1e-30); }), ErrorCode::invalidArgument);
  EXPECT_EQ(faultOf([] { num::power(-0.25, 1.5); }), ErrorCode::invalidArgument);
  EXPECT_EQ(num::root(0), 0);
  EXPECT_EQ(num::root(2.25), 1.5);
}

TEST(Numeric, PowerFollowsTheConventions) {
  EXPECT_EQ(num::power(1, 1.5), 1);  // 2^(1.5 log2 1) is exactly 1
  EXPECT_EQ(num::power(-3, 2), 9);   // whole exponents multiply, any sign
  EXPECT_EQ(num::power(0, 1.5), 0);
  EXPECT_EQ(faultOf([] { num::power(0, -2); }), ErrorCode::divisionByZero);
  EXPECT_NEAR(num::power(0.75, 1.5).toDouble(), std::pow(0.75, 1.5), 1e-15);
}

TEST(Numeric, FaultsCarryTheStatementTheyOccurredIn) {
  // The position has to be set before the faulting call, since the RunError caught below must
  // report it.
  num::at(4242);
  try {
    num::div(0, 0);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.stopPosition(), 4242);
    EXPECT_EQ(e.number(), 11);
  }
}

TEST(Numeric, SixteenBitConversionRoundsHalfToEvenAndChecksRange) {
  struct Case {
    double in;
    // The range applies to the rounded value: -32768.5 is a tie that goes to the even -32768 and
    // fits, while 32767.5 below goes to 32768 and overflows.
    int out;
  } cases[] = {{14.5, 14}, {15.5, 16}, {-0.5, 0}, {-1.5, -2}, {32767.4, 32767}, {-32768.5, -32768}};
  for (const auto& c : cases) EXPECT_EQ(num::toInt16(c.in), c.out) << c.in;
  EXPECT_EQ(faultOf([] { num::toInt16(32767.5); }), ErrorCode::overflow);
  EXPECT_EQ(faultOf([] { num::toInt16(-32768.6); }), ErrorCode::overflow);
}

TEST(Numeric, SineAndCosineAgreeWithTheLibraryAcrossManyTurns) {
  // The quadrant reduction must give the library's values to within a few ulps.
  for (double v = -2000; v < 2000; v += 0.37) {
    // The tolerance is absolute, so near the zeros of the function it allows a larger relative
    // error than near its peaks.
    EXPECT_NEAR(num::sin(v).toDouble(), std::sin(v), 4e-16) << v;
    EXPECT_NEAR(num::cos(v).toDouble(), std::cos(v), 4e-16) << v;
  }
  EXPECT_EQ(num::sin(0), 0);
  EXPECT_EQ(num::cos(0), 1);
  EXPECT_NEAR(num::sin(1e30).toDouble(), std::sin(1e30), 4e-16);  // far beyond the reduction
}

}  // namespace
}  // namespace torvel
