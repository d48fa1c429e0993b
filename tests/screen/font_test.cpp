// Tests of the character font: the properties text and box drawing rely on.
#include "screen/font.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace torvel::screen {
namespace {

constexpr std::uint8_t kRightmostColumn = 0x01;
constexpr std::uint8_t kLeftmostColumn = 0x80;

// The lowest row with a set pixel, or -1 for a blank glyph.
int lowestRow(const Glyph& g) {
  for (int row = kGlyphHeight - 1; row >= 0; --row)
    if (g[row] != 0) return row;
  return -1;
}

TEST(Font, SpaceAndTheTwoBlankCodesHaveNoPixels) {
  for (int code : {0, 32, 255}) {
    for (int row = 0; row < kGlyphHeight; ++row)
      EXPECT_EQ(glyph(code)[row], 0) << "code " << code << " row " << row;
  }
}

TEST(Font, FullBlockSetsEveryPixel) {
  for (int row = 0; row < kGlyphHeight; ++row) EXPECT_EQ(glyph(219)[row], 0xFF) << "row " << row;
}

TEST(Font, PrintableGlyphsLeaveTheRightmostColumnAsGap) {
  for (int code = 33; code <= 126; ++code) {
    if (code == '_') continue;  // the underscore runs through so underlines join
    for (int row = 0; row < kGlyphHeight; ++row)
      EXPECT_EQ(glyph(code)[row] & kRightmostColumn, 0)
          << "'" << static_cast<char>(code) << "' row " << row;
  }
}

TEST(Font, CapitalsStandOnTheBaselineAndDescendersGoBelowIt) {
  const int baseline = lowestRow(glyph('x'));
  ASSERT_EQ(lowestRow(glyph('a')), baseline);
  for (char capital = 'A'; capital <= 'Z'; ++capital)
    EXPECT_EQ(lowestRow(glyph(capital)), baseline) << capital;
  for (char descender : std::string("gjpqy")) {
    EXPECT_GT(lowestRow(glyph(descender)), baseline) << descender;
    EXPECT_LT(lowestRow(glyph(descender)), kGlyphHeight) << descender;
  }
  // Nothing but descenders may reach below the baseline, or lines of text would collide.
  EXPECT_EQ(lowestRow(glyph('o')), baseline);
  EXPECT_EQ(lowestRow(glyph('0')), baseline);
}

// Which edges of the cell a box-drawing glyph's lines run to.
struct BoxArms {
  int code;
  bool up, down, left, right;
};

TEST(Font, BoxDrawingLinesReachExactlyTheEdgesTheyJoin) {
  const BoxArms table[] = {
      {196, false, false, true, true},  // single horizontal
      {205, false, false, true, true},  // double horizontal
      {179, true, true, false, false},  // single vertical
      {186, true, true, false, false},  // double vertical
      {197, true, true, true, true},    // single cross
      {206, true, true, true, true},    // double cross
      {218, false, true, false, true},  // single corner down and right
      {188, true, false, true, false},  // double corner up and left
      {209, false, true, true, true},   // double horizontal, single down
      {182, true, true, true, false},   // double vertical, single left
  };
  for (const auto& box : table) {
    const Glyph& g = glyph(box.code);
    bool left = false, right = false;
    for (auto bits : g) {
      left = left || (bits & kLeftmostColumn);
      right = right || (bits & kRightmostColumn);
    }
    EXPECT_EQ(g.front() != 0, box.up) << "code " << box.code;
    EXPECT_EQ(g.back() != 0, box.down) << "code " << box.code;
    EXPECT_EQ(left, box.left) << "code " << box.code;
    EXPECT_EQ(right, box.right) << "code " << box.code;
  }
}

// Two box-drawing codes that stand next to each other in a frame.
struct BoxPair {
  int first, second;  // left and right, or upper and lower
};

TEST(Font, BoxDrawingLinesMeetTheirNeighboursPixelForPixel) {
  // Side by side: the right edge column of the first continues on the same rows as the left
  // edge column of the second.
  const BoxPair sideBySide[] = {{196, 197}, {197, 196}, {205, 206}, {206, 205},
                                {218, 196}, {201, 205}, {205, 187}, {213, 209}};
  for (const auto& pair : sideBySide) {
    for (int row = 0; row < kGlyphHeight; ++row)
      EXPECT_EQ((glyph(pair.first)[row] & kRightmostColumn) != 0,
                (glyph(pair.second)[row] & kLeftmostColumn) != 0)
          << pair.first << " then " << pair.second << " row " << row;
  }
  // One above the other: the bottom row of the upper continues the top row of the lower.
  const BoxPair stacked[] = {{179, 197}, {197, 179}, {186, 206}, {206, 186},
                             {218, 179}, {201, 186}, {186, 200}, {210, 215}};
  for (const auto& pair : stacked)
    EXPECT_EQ(glyph(pair.first).back(), glyph(pair.second).front())
        << pair.first << " above " << pair.second;
}

TEST(Font, PrintableGlyphsAreAllDistinct) {
  std::set<Glyph> seen;
  for (int code = 32; code <= 126; ++code)
    EXPECT_TRUE(seen.insert(glyph(code)).second) << "'" << static_cast<char>(code) << "'";
}

}  // namespace
}  // namespace torvel::screen
