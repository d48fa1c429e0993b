// SPDX-License-Identifier: MIT
// The standard number text and the output masks of the parameter panel.
#include "screen/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/ext_print.h"

namespace torvel::screen {
namespace {

// Checks how an extended number becomes text, first by numberText in its standard form and then by
// UsingMask through masks of # signs. Most cases are table rows that expectTexts and expectMasked
// run one by one, with a trace that names the failing row. The two parts are linked: a number too
// wide for its mask field comes out as % followed by its standard text. Refusals are RunErrors,
// which errorOf turns into codes that can be compared.
struct TextRow {
  Ext value;
  const char* expected;
};

void expectTexts(std::initializer_list<TextRow> rows) {
  for (const TextRow& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(numberText(row.value), row.expected);
  }
}

// Catches RunError alone, so another exception type still reaches the test framework. When nothing
// is raised, the failure is recorded and a code that no test here expects is returned, so the
// caller's comparison fails too.
ErrorCode errorOf(auto&& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.code();
  }
  ADD_FAILURE() << "no RunError raised";
  return ErrorCode::fillStoreFull;
}

// Trailing zeros among the sixteen digits are dropped: 0.3f is 0.30000001192092895..., which
// rounds to .3000000119209290 and shows as .300000011920929. A positive number has a blank where
// the minus would stand.
TEST(NumberText, ShowsSixteenDigitsOfTheExactValue) {
  expectTexts({
      {75, " 75 "},
      {0, " 0 "},
      {-3, "-3 "},
      {0.5, " .5 "},
      {num::widen(0.3f), " .300000011920929 "},
      {num::widen(0.2f), " .2000000029802322 "},
      {num::widen(123.4f), " 123.4000015258789 "},
      {num::widen(0.05f), " 5.000000074505806E-002 "},
      {num::widen(1e20f), " 1.000000020040877E+020 "},
  });
}

TEST(NumberText, KeepsTheExtendedDigitsOfAQuotient) {
  // The radii are shown as radius / 90 formed at extended precision, not rounded to single.
  expectTexts({
      {num::div(num::widen(30.f), 90), " .3333333333333333 "},
      {num::widen(num::store(num::div(num::widen(30.f), 90))), " .3333333432674408 "},
  });
}

// Sixteen digits of 12345678901234565 leave a final 5 to round; the digit before it is 6, even, so
// it stays. In ...575 that digit is 7 and goes up to 8. Half of 19999999999999997 ends in 8.5 and
// stays at 8.
TEST(NumberText, RoundsTiesToEvenOnTheExactValue) {
  // Integers of 17 digits ending in 5 are exact in extended precision: true ties.
  expectTexts({
      {Ext(12345678901234565LL), " 1.234567890123456E+016 "},
      {Ext(12345678901234575LL), " 1.234567890123458E+016 "},
      {Ext(-12345678901234565LL), "-1.234567890123456E+016 "},
      {Ext(19999999999999997LL) / 2, " 9999999999999998 "},
  });
}

TEST(NumberText, ChoosesTheNotationFromTheRoundedDigits) {
  // Quotients of exact integers are the extended reals nearest to the decimals.
  const Ext tenth = Ext(1) / 10;
  const Ext::Parts p = tenth.parts();
  // Parts gives the exponent of the leading bit, while fromParts scales a whole 64-bit
  // significand, hence the 63. One unit less is the next lower extended number; it rounds back to
  // .1 at sixteen digits and so must not fall into E notation.
  const Ext belowTenth = Ext::fromParts(false, p.exponent - 63, p.significand - 1);
  expectTexts({
      {tenth, " .1 "},
      {belowTenth, " .1 "},
      {Ext(9999999999999999LL) / 1e17, " 9.999999999999999E-002 "},
      {Ext(9999999999999999LL), " 9999999999999999 "},
      {Ext(19999999999999999LL) / 2, " 1E+016 "},
      {1e16, " 1E+016 "},
      {-0.25, "-.25 "},
      {Ext(1) / 1000, " 1E-003 "},
  });
}

// The value 2^-16445 is an extended subnormal and shows as 0 with no sign, while 2^-16382, the
// smallest normal one, keeps its digits. Its exponent also shows that the three exponent digits
// grow to four when needed.
TEST(NumberText, GivesZeroForZeroAndExtendedSubnormals) {
  const Ext tiny = Ext::fromParts(false, -16445, 1);
  expectTexts({
      {-0.0, " 0 "},
      {tiny, " 0 "},
      {-tiny, " 0 "},
      {Ext::fromParts(false, -16382, 1), " 3.362103143112094E-4932 "},
      // A single-precision subnormal is a normal extended real and keeps its digits.
      {num::widen(1e-40f), " 9.99994610111476E-041 "},
  });
}

TEST(NumberText, RefusesNonFiniteValuesLikeTheStore) {
  EXPECT_EQ(errorOf([] { numberText(std::numeric_limits<double>::quiet_NaN()); }),
            ErrorCode::invalidArgument);
  EXPECT_EQ(errorOf([] { numberText(-std::numeric_limits<double>::infinity()); }),
            ErrorCode::overflow);
}

struct MaskRow {
  const char* mask;
  Ext value;
  const char* expected;
};

void expectMasked(std::initializer_list<MaskRow> rows) {
  for (const MaskRow& row : rows) {
    SCOPED_TRACE(std::string(row.mask) + " -> " + row.expected);
    // A fresh mask object for each row keeps the place reached in one mask from affecting the next
    // row.
    UsingMask mask;
    mask.setMask(row.mask);
    EXPECT_EQ(mask.formatNumber(row.value), row.expected);
  }
}

// The sign takes a column of the field, so -12.00 needs six and overflows the five of ##.##. The
// test for overflow uses the rounded value: 9.996 becomes 10.00 and fits, but 99.996 becomes
// 100.00 and does not. The text after % is the unrounded standard text without its leading blank;
// its trailing blank stays, which gives two blanks before deg.
TEST(FormatNumber, LaysOutThePanelValues) {
  expectMasked({
      {"##.## deg", num::widen(75.f), "75.00 deg"},
      {"##.## deg", num::widen(90.f), "90.00 deg"},
      {"##.## deg", num::widen(100.f), "%100  deg"},
      {"##.## deg", num::widen(-12.f), "%-12  deg"},
      {"###.# deg", num::widen(0.f), "  0.0 deg"},
      {"###.# deg", num::widen(180.f), "180.0 deg"},
      {"###.# deg", num::widen(-180.f), "%-180  deg"},
      {"###.# deg", num::widen(2.25f), "  2.3 deg"},
      {"##.##", num::widen(0.f), " 0.00"},
      {"##.##", num::widen(0.3f), " 0.30"},
      {"##.##", num::widen(0.4f), " 0.40"},
      {"##.##", num::widen(-3.f), "-3.00"},
      {"##.##", num::widen(0.125f), " 0.13"},
      {"##.##", num::widen(-0.125f), "-0.13"},
      {"##.##", num::widen(0.05f), " 0.05"},
      {"##.##", num::widen(0.001f), " 0.00"},
      {"##.##", num::widen(-0.001f), "-0.00"},
      {"##.##", num::widen(9.996f), "10.00"},
      {"##.##", num::widen(-9.999f), "%-9.99899959564209 "},
      {"##.##", num::widen(99.996f), "%99.99600219726562 "},
      {"##.##", num::widen(123.4f), "%123.4000015258789 "},
  });
}

// A negative number that merely rounds to 0.00 keeps its minus, while a negative zero loses it.
TEST(FormatNumber, TreatsTheSignOfZeroAndTinyNumbers) {
  expectMasked({
      {"##.##", num::widen(-0.0f), " 0.00"},
      // Down to an exponent of -36 the digits count and the sign stays ...
      {"##.##", num::widen(-1e-36f), "-0.00"},
      // ... below it the number is a plain, unsigned 0.
      {"##.##", num::widen(-1e-37f), " 0.00"},
      {"##.##", num::widen(1e-40f), " 0.00"},
  });
}

// Masks round halves away from zero, unlike numberText, which takes ties to even: 2.5 gives 3
// here. The mask .## has no column for a whole digit or a sign, so .995, which carries to 1.00,
// and -.5 both overflow.
TEST(FormatNumber, RoundsHalvesAwayFromZeroWithCarries) {
  expectMasked({
      {"##", 0.5, " 1"},
      {"##", 2.5, " 3"},
      {"##", -2.5, "-3"},
      {"##", 99.5, "%99.5 "},
      {".##", 0.125, ".13"},
      {".##", Ext(995) / 1000, "%.995 "},
      {".##", -0.5, "%-.5 "},
      {"#.#", Ext(996) / 100, "%9.96 "},
  });
}

TEST(FormatNumber, SpreadsENotationDigitsOverAWideField) {
  // The field gets the 16 digits of the number text, then zeros: not the exact value.
  expectMasked({
      {"#####################.##", num::widen(1e20f), "100000002004087700000.00"},
      {"##.##", num::widen(1e20f), "%1.000000020040877E+020 "},
      {"#.#######", num::widen(0.05f), "0.0500000"},
  });
}

TEST(FormatNumber, FormatsARunOfNumbersWithOneMask) {
  UsingMask mask;
  mask.setMask("##.## ");
  EXPECT_EQ(mask.formatNumber(num::widen(0.2f)), " 0.20 ");
  EXPECT_EQ(mask.formatNumber(num::widen(0.8f)), " 0.80 ");
  // Repeating 0.2 after 0.8 shows that nothing of the previous number stays in the mask.
  EXPECT_EQ(mask.formatNumber(num::widen(0.2f)), " 0.20 ");
}

TEST(FormatNumber, CopiesLiteralsAndCyclesThroughFields) {
  UsingMask mask;
  // One call yields one field with the literals up to the next field, so the first call ends with
  // "and " and the second starts at ##. directly. The third call wraps round to the beginning and
  // gives the leading x= again.
  mask.setMask("x=#.# and ##. ok");
  EXPECT_EQ(mask.formatNumber(1.25), "x=1.3 and ");
  // A field that ends in its point shows no point but keeps its width.
  EXPECT_EQ(mask.formatNumber(7), "  7 ok");
  EXPECT_EQ(mask.formatNumber(2), "x=2.0 and ");
  // A field takes one point; the second point is a literal and is copied after the digits.
  mask.setMask("##.##.");
  EXPECT_EQ(mask.formatNumber(1), " 1.00.");
}

TEST(FormatNumber, RefusesMasksItCannotUse) {
  UsingMask mask;
  // The longest accepted mask has 255 characters, here 254 blanks and one #; one more blank is
  // refused by setMask itself.
  EXPECT_NO_THROW(mask.setMask(std::string(254, ' ') + "#"));
  EXPECT_EQ(mask.formatNumber(1), std::string(254, ' ') + "1");
  EXPECT_EQ(errorOf([&] { mask.setMask(std::string(255, ' ') + "#"); }),
            ErrorCode::invalidArgument);
  // setMask accepts a mask without a # and the refusal comes from formatNumber, with the same code
  // as for a mask that was not set.
  mask.setMask("no field. here");
  EXPECT_EQ(errorOf([&] { mask.formatNumber(1); }), ErrorCode::invalidArgument);
  EXPECT_EQ(errorOf([] { UsingMask{}.formatNumber(1); }), ErrorCode::invalidArgument);
}

}  // namespace
}  // namespace torvel::screen
