// SPDX-License-Identifier: MIT
// Reading text back from a page: each 8 x 14 cell is matched against the program's glyphs
// (white on black), so a test can state what a row says. A cell that matches no glyph (a
// graphic drawn over it) reads as '?'; blank cells read as spaces.
#pragma once

#include <string>

#include "platform/page.h"
#include "screen/font.h"

namespace torvel::testing {

inline char cellChar(const platform::Page& page, int row, int column) {
  const int top = (row - 1) * 14;
  const int left = (column - 1) * 8;
  bool blank = true;
  screen::Glyph cell{};
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int colour = page.at(left + x, top + y);
      if (colour == 15) {
        cell[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
        blank = false;
      } else if (colour != 0) {
        return '?';
      }
    }
  }
  if (blank) return ' ';
  for (int code = 33; code < 127; ++code) {
    if (screen::glyph(static_cast<std::uint8_t>(code)) == cell) return static_cast<char>(code);
  }
  return '?';
}

// The text of a whole row (80 characters).
inline std::string rowText(const platform::Page& page, int row) {
  std::string text;
  for (int column = 1; column <= 80; ++column) text += cellChar(page, row, column);
  return text;
}

// The text of a row without trailing blanks.
inline std::string rowTrimmed(const platform::Page& page, int row) {
  std::string text = rowText(page, row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace torvel::testing
