// SPDX-License-Identifier: MIT
// Reading text cells back from a page, for the console and keyboard tests.
//
// A cell matches only when it is exactly a glyph painted whole (glyph pixels 15, the rest 0),
// so a stray pixel or a leftover block cursor shows up as a mismatch.
#pragma once

#include <cstdint>
#include <string>

#include "platform/page.h"
#include "screen/font.h"
#include "support/page_text.h"

namespace torvel::screen::testing {

// True when every pixel of the cell at (row, column) is `colour`.
inline bool cellIsColour(const platform::Page& page, int row, int column, int colour) {
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      if (page.at(kGlyphWidth * (column - 1) + x, kGlyphHeight * (row - 1) + y) != colour) {
        return false;
      }
    }
  }
  return true;
}

// True when the cell shows the glyph of `code` in colour 15 on colour 0.
inline bool cellShows(const platform::Page& page, int row, int column, std::uint8_t code) {
  const Glyph& bits = glyph(code);
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      const bool set = (bits[static_cast<std::size_t>(y)] >> (kGlyphWidth - 1 - x)) & 1u;
      const int expected = set ? 15 : 0;
      if (page.at(kGlyphWidth * (column - 1) + x, kGlyphHeight * (row - 1) + y) != expected) {
        return false;
      }
    }
  }
  return true;
}

// The characters shown in columns first..last of a row (see support/page_text.h).
inline std::string rowText(const platform::Page& page, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text.push_back(torvel::testing::cellChar(page, row, column));
  }
  return text;
}

}  // namespace torvel::screen::testing
