// SPDX-License-Identifier: MIT
// The text console: a grid of 25 rows by 80 columns of 8 x 14-pixel cells on the active page.
//
// It keeps one text cursor shared by both pages and draws each character by repainting its
// whole cell (glyph pixels colour 15, the rest colour 0). It knows the control codes, the
// wrapping at column 80 and the scrolling of rows 1 to 24, including the scroll that is owed
// when an output request ends in the last cell of row 24. It stores no characters: the pages
// are the only record of what was printed. It does not read keys (see keyboard_input.h) and
// does not lay out numbers (see number_format.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "screen/graphics_surface.h"

namespace torvel::screen {

inline constexpr int kTextRows = 25, kTextColumns = 80;
// The rows that scroll; row 25 stays put.
inline constexpr int kScrollRows = 24;
inline constexpr int kTextColour = 15;

class TextConsole {
 public:
  // Installs homeCursor as the surface's clear hook.
  TextConsole(GraphicsSurface& surface, platform::Platform& platform);
  // Takes the clear hook back, so the surface never calls into a console that is gone.
  ~TextConsole();
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // Places the cursor; a row outside 1..25 or a column outside 1..80 is invalidArgument.
  void setCursor(int row, int column);
  // Prints a text at the cursor: stop test, fit rule, then each character in turn.
  void printText(std::string_view text);
  // Column 1 of the next row, scrolling from row 24 or 25 (the output of code 13).
  void newLine();
  // Prints spaces up to column n (taken modulo 80), on the next row when not to the right.
  void tabToColumn(int n);
  // Outputs one character code, without the stop test and the fit rule of printText.
  void putChar(std::uint8_t code);
  // Row 1, column 1, no scroll owed.
  void homeCursor();
  // The code of the first character of a text; an empty text is invalidArgument.
  int firstCharCode(std::string_view text) const;

  // The stop request, set from outside on Ctrl+Break and honoured by the next printText.
  std::atomic<bool>& stopFlag() { return stopRequested_; }

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  // True when the last output filled row 24 and the window has not been scrolled for it yet.
  bool scrollOwed() const { return scrollOwed_; }

 private:
  // Whether a character is the last one of its output request (which postpones a scroll).
  enum class Request { continues, endsHere };

  void requestDone();
  void output(std::uint8_t code, Request request);
  void drawAndAdvance(std::uint8_t code, Request request);
  void printSpaces(int count, Request request);
  void lineFeed();
  void drawCell(std::uint8_t code);
  void scrollWindow();
  // The cursor column as the fit and tab rules see it: column 1 while a scroll is owed.
  int effectiveColumn() const { return scrollOwed_ ? 1 : column_; }

  GraphicsSurface& surface_;
  platform::Platform& platform_;
  int row_ = 1;
  int column_ = 1;
  bool scrollOwed_ = false;
  bool drawn_ = false;  // a cell or the window changed during the current request
  std::atomic<bool> stopRequested_{false};
};

}  // namespace torvel::screen
