// SPDX-License-Identifier: MIT
#include "screen/text_console.h"

#include <cstddef>

#include "screen/font.h"

namespace torvel::screen {
namespace {

constexpr std::uint8_t kBell = 7, kTab = 9, kLineFeed = 10, kHome = 11, kFormFeed = 12,
                       kReturn = 13, kRight = 28, kLeft = 29, kUp = 30, kDown = 31;
constexpr int kTabWidth = 8;
constexpr int kMaxTabArgument = 256;

int cellTop(int row) {
  return kGlyphHeight * (row - 1);
}
int cellLeft(int column) {
  return kGlyphWidth * (column - 1);
}

}  // namespace

TextConsole::TextConsole(GraphicsSurface& surface, platform::Platform& platform)
    : surface_(surface), platform_(platform) {
  surface_.setClearHook([this] { homeCursor(); });
}

TextConsole::~TextConsole() {
  surface_.setClearHook({});
}

void TextConsole::setCursor(int row, int column) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) {
    num::raise(ErrorCode::invalidArgument);
  }
  row_ = row;
  column_ = column;
  scrollOwed_ = false;
}

void TextConsole::printText(std::string_view text) {
  if (stopRequested_.exchange(false)) {
    // Ctrl+Break ends the program like its normal end; the top level gives the display back.
    platform_.discardKeys();
    throw platform::SessionEnd{0};
  }
  // A text that fits on a row never starts where it would not fit; longer ones just wrap.
  const std::size_t length = text.size();
  if (length >= 1 && length <= kTextColumns &&
      effectiveColumn() + static_cast<int>(length) - 1 > kTextColumns) {
    newLine();
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    output(static_cast<std::uint8_t>(text[i]),
           i + 1 == text.size() ? Request::endsHere : Request::continues);
  }
  requestDone();
}

void TextConsole::newLine() {
  output(kReturn, Request::endsHere);
  requestDone();
}

void TextConsole::tabToColumn(int n) {
  const int target = (n >= 1 && n <= kMaxTabArgument) ? (n - 1) % kTextColumns + 1 : 1;
  // A tab to the cursor's own column goes to that column of the next row, never zero spaces.
  if (target <= effectiveColumn()) newLine();
  printSpaces(target - effectiveColumn(), Request::endsHere);
  requestDone();
}

void TextConsole::putChar(std::uint8_t code) {
  output(code, Request::endsHere);
  requestDone();
}

void TextConsole::homeCursor() {
  row_ = 1;
  column_ = 1;
  scrollOwed_ = false;
}

int TextConsole::firstCharCode(std::string_view text) const {
  if (text.empty()) num::raise(ErrorCode::invalidArgument);
  return static_cast<std::uint8_t>(text.front());
}

void TextConsole::requestDone() {
  // Text drawn on the page in view should reach the display, as every drawing does.
  if (drawn_ && surface_.activePage() == surface_.visualPage()) platform_.refresh();
  drawn_ = false;
}

void TextConsole::output(std::uint8_t code, Request request) {
  if (scrollOwed_) {
    scrollWindow();
    scrollOwed_ = false;
    row_ = kScrollRows;
    column_ = 1;
  }
  switch (code) {
    case kBell:
      platform_.beep();
      return;
    case kTab:
      printSpaces(kTabWidth - (column_ - 1) % kTabWidth, request);
      return;
    case kLineFeed:
    case kReturn:
      lineFeed();
      return;
    case kHome:
      homeCursor();
      return;
    case kFormFeed:
      surface_.clearScreen();  // its clear hook homes the cursor
      return;
    case kRight:
      if (column_ < kTextColumns) {
        ++column_;
      } else if (row_ < kScrollRows) {
        column_ = 1;
        ++row_;
      }
      return;
    case kLeft:
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        column_ = kTextColumns;
        --row_;
      }
      return;
    case kUp:
      if (row_ > 1) --row_;
      return;
    case kDown:
      if (row_ < kScrollRows) ++row_;
      return;
    default:
      drawAndAdvance(code, request);
  }
}

void TextConsole::drawAndAdvance(std::uint8_t code, Request request) {
  drawCell(code);
  if (++column_ <= kTextColumns) return;
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
    return;
  }
  // Off the bottom of the window. At the end of a request the scroll waits for the next
  // character, so that a full row 24 can be printed without losing row 1.
  row_ = kScrollRows;
  if (request == Request::endsHere) {
    scrollOwed_ = true;
  } else {
    scrollWindow();
  }
}

void TextConsole::printSpaces(int count, Request request) {
  for (int i = 1; i <= count; ++i) {
    output(' ', i == count ? request : Request::continues);
  }
}

void TextConsole::lineFeed() {
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    row_ = kScrollRows;
    scrollWindow();
  }
}

void TextConsole::drawCell(std::uint8_t code) {
  surface_.drawGlyph(cellLeft(column_), cellTop(row_), glyph(code), kTextColour);
  drawn_ = true;
}

void TextConsole::scrollWindow() {
  // Text rows 2 to 24 move up one row and row 24 is blanked; row 25 stays as it is.
  surface_.scrollUp(0, cellTop(kScrollRows + 1), kGlyphHeight);
  drawn_ = true;
}

}  // namespace torvel::screen
