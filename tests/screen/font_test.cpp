// SPDX-License-Identifier: MIT
// Tests of the character font: the properties text and box drawing rely on.
#include "screen/font.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace torvel::screen {
namespace {

constexpr std::uint8_t kRightmostColumn = 0x01;
constexpr std::uint8_t kLeftmostColumn = 0x80;

// The glyph of a character code given as a whole number, as the tests loop over them.
const Glyph& glyphOf(int code) {
  return glyph(static_cast<std::uint8_t>(code));
}

// The lowest row with a set pixel, or -1 for a blank glyph.
int lowestRow(const Glyph& g) {
  for (int row = kGlyphHeight - 1; row >= 0; --row)
    if (g[row] != 0) return row;
  return -1;
}

TEST(Font, SpaceAndTheTwoBlankCodesHaveNoPixels) {
  for (int code : {0, 32, 255}) {
    for (int row = 0; row < kGlyphHeight; ++row)
      EXPECT_EQ(glyphOf(code)[row], 0) << "code " << code << " row " << row;
  }
}

TEST(Font, FullBlockSetsEveryPixel) {
  for (int row = 0; row < kGlyphHeight; ++row) EXPECT_EQ(glyphOf(219)[row], 0xFF) << "row " << row;
}

TEST(Font, PrintableGlyphsLeaveTheRightmostColumnAsGap) {
  for (int code = 33; code <= 126; ++code) {
    if (code == '_') continue;  // the underscore runs through so underlines join
    for (int row = 0; row < kGlyphHeight; ++row)
      EXPECT_EQ(glyphOf(code)[row] & kRightmostColumn, 0)
          << "'" << static_cast<char>(code) << "' row " << row;
  }
}

TEST(Font, CapitalsStandOnTheBaselineAndDescendersGoBelowIt) {
  const int baseline = lowestRow(glyphOf('x'));
  ASSERT_EQ(lowestRow(glyphOf('a')), baseline);
  for (char capital = 'A'; capital <= 'Z'; ++capital)
    EXPECT_EQ(lowestRow(glyphOf(capital)), baseline) << capital;
  for (char descender : std::string("gjpqy")) {
    EXPECT_GT(lowestRow(glyphOf(descender)), baseline) << descender;
    EXPECT_LT(lowestRow(glyphOf(descender)), kGlyphHeight) << descender;
  }
  // Nothing but descenders may reach below the baseline, or lines of text would collide.
  EXPECT_EQ(lowestRow(glyphOf('o')), baseline);
  EXPECT_EQ(lowestRow(glyphOf('0')), baseline);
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
    const Glyph& g = glyphOf(box.code);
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
      EXPECT_EQ((glyphOf(pair.first)[row] & kRightmostColumn) != 0,
                (glyphOf(pair.second)[row] & kLeftmostColumn) != 0)
          << pair.first << " then " << pair.second << " row " << row;
  }
  // One above the other: the bottom row of the upper continues the top row of the lower.
  const BoxPair stacked[] = {{179, 197}, {197, 179}, {186, 206}, {206, 186},
                             {218, 179}, {201, 186}, {186, 200}, {210, 215}};
  for (const auto& pair : stacked)
    EXPECT_EQ(glyphOf(pair.first).back(), glyphOf(pair.second).front())
        << pair.first << " above " << pair.second;
}

TEST(Font, PrintableGlyphsAreAllDistinct) {
  std::set<Glyph> seen;
  for (int code = 32; code <= 126; ++code)
    EXPECT_TRUE(seen.insert(glyphOf(code)).second) << "'" << static_cast<char>(code) << "'";
}

}  // namespace
}  // namespace torvel::screen
