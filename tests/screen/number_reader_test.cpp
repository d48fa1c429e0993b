// SPDX-License-Identifier: MIT
// Reading number and text items from a typed line.
#include "screen/number_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "support/ext_print.h"

namespace torvel::screen {
namespace {

using namespace std::string_literals;

// Checks the item readers by giving them a line and a start position, then comparing both the
// value returned and the position left behind. The position goes in and out, so repeated calls
// with one variable read successive items of a line. Number cases run as tables through
// expectNumbers and text cases through a loop of their own, while the whole-number reader, which
// takes no position, is checked for accepting or refusing a text. A random test covers the bounds
// the tables cannot: finite values and a position inside the line.
struct NumberRow {
  std::string line;
  Ext expected;
  std::size_t positionAfter;
};

void expectNumbers(std::initializer_list<NumberRow> rows) {
  for (const NumberRow& row : rows) {
    SCOPED_TRACE("line \"" + row.line + "\"");
    std::size_t position = 0;
    // The comparison is exact, so a row with a fraction such as 0.2 is written Ext(2) / 10; the
    // double 0.2 would carry its own rounding error.
    EXPECT_EQ(readNumberItem(row.line, position), row.expected);
    EXPECT_EQ(position, row.positionAfter);
  }
}

TEST(ReadNumberItem, ReadsDecimalNumbers) {
  expectNumbers({
      {"  -1.5e1", -15, 8},
      {"+.25", 0.25, 4},
      {"5.", 5, 2},
      {"0.25", 0.25, 4},
      {"1.5D2", 150, 5},
      {"2d-1", Ext(2) / 10, 4},
      {"12abc", 12, 2},
      {"1.2.3", Ext(12) / 10, 3},
      {"\t\n 7 \t", 7, 6},
  });
}

TEST(ReadNumberItem, GivesZeroWhenThePatternFails) {
  // A failed pattern gives 0 but may still move the position: "1e+x" stops at 3, on the x, while
  // "abc" stays at 0. Nineteen digits fail even when they are leading zeros. Decimals count
  // against the exponent: 0.01E-305 amounts to 1E-307 and fails like it.
  expectNumbers({
      {"", 0, 0},
      {"abc", 0, 0},
      {".", 0, 1},
      {"1e", 0, 2},
      {"1e+x", 0, 3},
      {"- 5", 0, 2},
      {"1234567890123456789", 0, 19},
      {"0000000000000000001", 0, 19},
      {"1E307", 0, 5},
      {"1E-307", 0, 6},
      {"0.01E-305", 0, 9},
      {"1E325", 0, 5},
  });
}

// A whole number only: what the dialogue would read in part or as 0 is no number at all.
TEST(ReadWholeNumber, TakesOneCompleteNumberAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<Ext> value;
  };
  const Case cases[] = {
      {"85", Ext(85)},         {" 85.5 ", Ext(855) / 10}, {"&H5A", Ext(90)},
      {"-0", Ext(0)},          {"2d-1", Ext(2) / 10},     {"0", Ext(0)},
      {"85,5", std::nullopt},  {"abc", std::nullopt},     {"40%", std::nullopt},
      {"", std::nullopt},      {"1.2.3", std::nullopt},   {"12abc", std::nullopt},
      {"1e", std::nullopt},    {"&HFFFFF", std::nullopt}, {"0000000000000000001", std::nullopt},
      {"1E325", std::nullopt}, {"1E307", std::nullopt},   {"5 6", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto value = readWholeNumber(c.text);
    EXPECT_EQ(value.has_value(), c.value.has_value()) << "'" << c.text << "'";
    // Values are compared when both exist, so a wrong refusal is reported above without reading an
    // empty optional.
    if (value && c.value) {
      EXPECT_EQ(*value, *c.value) << "'" << c.text << "'";
    }
  }
}

TEST(ReadNumberItem, TakesTheNearestExtendedReal) {
  // The nearest extended reals to the large and small powers, worked out exactly.
  const Ext e306 = Ext::fromParts(false, 953, 0xb6472e511c81471e);
  // The exponent scales the significand taken as a 64-bit integer: 1E307 is about 2^1019.8, and
  // 956 + 63 gives the 1019 of its top bit.
  const Ext e307 = Ext::fromParts(false, 956, 0xe3d8f9e563a198e5);
  const Ext eMinus306 = Ext::fromParts(false, -1080, 0xb3c4f1ba87bc8697);
  const Ext longTimesEMinus306 = Ext::fromParts(false, -1023, 0x9a00017973897517);
  expectNumbers({
      {"123456789012345678", Ext(123456789012345678LL), 18},
      {"000000000000000001", 1, 18},
      {"0.1", Ext(1) / 10, 3},
      {"1E306", e306, 5},
      {"0.1E307", e306, 7},
      {"1000E304", e307, 8},
      {"1E-306", eMinus306, 6},
      {"123456789012345678E-306", longTimesEMinus306, 23},
      {"1E-0000000000000005", Ext(1) / 100000, 19},
  });
}

TEST(ReadNumberItem, ReadsNumbersInOtherBases) {
  // Values wrap as signed 16-bit numbers: &H8000 is 32768 - 65536 = -32768. One past that width,
  // &H10000, gives 0, yet all its characters are passed over.
  expectNumbers({
      {"&H1F", 31, 4},
      {"&hff", 255, 4},
      {"&17", 15, 3},
      {"&O17", 15, 4},
      {"&q17", 15, 4},
      {"&B101", 5, 5},
      {"&b102", 2, 4},
      {"&HFFFF", -1, 6},
      {"&H8000", -32768, 6},
      {"&H7FFF", 32767, 6},
      {"&177777", -1, 7},
      {"&H10000", 0, 7},
      {"&H", 0, 2},
      {"&9", 0, 1},
  });
}

TEST(ReadNumberItem, PassesOverTheFollowingComma) {
  // Blanks after the comma are passed too: " 12 ,\t7" ends at 6, on the 7. In "abc,1" nothing
  // matches, so the comma is not reached.
  expectNumbers({
      {"1,2", 1, 2},
      {" 12 ,\t7", 12, 6},
      {"&HFF , x", 255, 7},
      {"abc,1", 0, 0},
      {", 3", 0, 2},
  });
  const std::string line = "1, -2.5 ,3";
  std::size_t position = 0;
  EXPECT_EQ(readNumberItem(line, position), 1);
  EXPECT_EQ(readNumberItem(line, position), -2.5);
  EXPECT_EQ(readNumberItem(line, position), 3);
  EXPECT_EQ(position, line.size());
}

TEST(ReadNumberItem, ReadsNegativeZeroAsPlainZero) {
  std::size_t position = 0;
  // Minus zero compares equal to zero, so the sign bit has to be looked at directly.
  EXPECT_FALSE(readNumberItem("-0.000", position).signBit());
}

TEST(ReadNumberItem, LeavesRangeChecksToTheStore) {
  std::size_t position = 0;
  const Ext large = readNumberItem("1E306", position);
  EXPECT_THROW(
      {
        try {
          num::store(large);
        } catch (const RunError& error) {
          EXPECT_EQ(error.code(), ErrorCode::overflow);
          // Thrown again so that EXPECT_THROW still sees the error after its code is checked.
          throw;
        }
      },
      RunError);
  position = 0;
  EXPECT_EQ(num::store(readNumberItem("1E-50", position)), 0.0f);
  position = 0;
  EXPECT_EQ(num::store(readNumberItem("123456789012345678", position)), 123456789012345678.0f);
}

// Any bytes at all read as finite numbers and leave the position inside the line.
TEST(ReadNumberItem, StaysFiniteAndInsideAnyLine) {
  std::mt19937 random(20240611);
  // Mostly characters that numbers are made of, so random lines get deep into the patterns; the
  // NUL is appended separately.
  const std::string alphabet = "0123456789.+-eEdD&HhOoBbQq, \t\n\"x"s + '\0';
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = random() % 40;
    std::string line;
    const bool anyByte = round % 2 == 0;
    for (std::size_t i = 0; i < length; ++i) {
      line += anyByte ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    }
    std::size_t position = 0;
    while (position < line.size()) {
      const std::size_t before = position;
      const Ext value = readNumberItem(line, position);
      ASSERT_TRUE(value.isFinite()) << line;
      ASSERT_LE(position, line.size()) << line;
      if (position == before) ++position;  // an item that does not move: step over it
    }
    position = 0;
    while (position < line.size()) {
      const std::size_t before = position;
      readTextItem(line, position);
      // A text item always moves on, so reading items in a loop cannot stall.
      ASSERT_GT(position, before) << line;
      ASSERT_LE(position, line.size()) << line;
    }
  }
}

TEST(SkipBlanks, PassesSpacesTabsAndLineFeedsOnly) {
  std::size_t position = 0;
  skipBlanks(" \t\n\rx", position);
  EXPECT_EQ(position, 3);
  // Starting at the end of the line must leave the position there.
  position = 2;
  skipBlanks("ab", position);
  EXPECT_EQ(position, 2);
}

struct TextRow {
  std::string line;
  std::string expected;
  std::size_t positionAfter;
};

TEST(ReadTextItem, ReadsQuotedAndPlainItems) {
  // Leading blanks are dropped but trailing ones belong to a plain item. After a closing quote,
  // blanks and a comma are passed; with other text there, as in "a"b,c, the position stays just
  // behind the quote. Unlike number items, the blank after a comma is left for the next read.
  const TextRow rows[] = {
      {"", "", 0},
      {"  hello world ,next", "hello world ", 15},
      {"\"a,b\"  , x", "a,b", 8},
      {"\"a\"b,c", "a", 3},
      {" \"\"", "", 3},
      {"no comma\t", "no comma\t", 9},
      {",", "", 1},
      {"a\0b,c"s, "a\0b"s, 4},
      {"\xff\x80", "\xff\x80", 2},
      // An unclosed quote takes the rest of the line.
      {"\"open, still", "open, still", 12},
  };
  for (const TextRow& row : rows) {
    SCOPED_TRACE("line \"" + row.line + "\"");
    std::size_t position = 0;
    EXPECT_EQ(readTextItem(row.line, position), row.expected);
    EXPECT_EQ(position, row.positionAfter);
  }
}

}  // namespace
}  // namespace torvel::screen
