// SPDX-License-Identifier: MIT
// The text console: where characters land, wrapping, the postponed scroll, control codes,
// tabs, and the stop request.
#include "screen/text_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "screen/screen_rig.h"
#include "screen/text_cells.h"

namespace torvel::screen {
namespace {

using testing::cellIsColour;
using testing::cellShows;
using testing::paintCells;
using testing::rowText;
using testing::ScreenRig;

// n distinct-looking letters: ABC...ZAB...
std::string letters(int n) {
  std::string text;
  // The alphabet's 26 letters do not divide the 80 columns, so a wrapped second row starts with C
  // instead of A and a text in the wrong row is noticed.
  for (int i = 0; i < n; ++i) text.push_back(static_cast<char>('A' + i % 26));
  return text;
}

// The first pixel row of a text row.
int firstPixelRow(int textRow) {
  // Text rows count from 1 and pixel rows from 0: with glyphs 14 pixels high, row 24 begins at
  // pixel row 322.
  return kGlyphHeight * (textRow - 1);
}

// Only a RunError is caught; a SessionEnd from the stop request would pass through and fail the
// test.
void expectInvalidArgument(const auto& action) {
  try {
    action();
    ADD_FAILURE() << "no error was raised";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), ErrorCode::invalidArgument);
  }
}

TEST(TextConsole, FirstModeSelectionPutsCursorHome) {
  ScreenRig rig;
  EXPECT_EQ(rig.console.cursorRow(), 1);
  EXPECT_EQ(rig.console.cursorColumn(), 1);
}

// Clearing through the surface homes the console's cursor, so two line ends lead from row 1 to row
// 3. The row is painted after the clear to show that the tab really prints 24 blanks and leaves
// column 25 alone.
TEST(TextConsole, TabAfterTwoNewLinesReachesColumn25OverBlankCells) {
  ScreenRig rig;
  rig.console.setCursor(7, 7);
  rig.surface.clearScreen();
  paintCells(rig.surface, 3, 1, 80, 7);
  rig.console.newLine();
  rig.console.newLine();
  rig.console.tabToColumn(25);
  EXPECT_EQ(rig.console.cursorRow(), 3);
  EXPECT_EQ(rig.console.cursorColumn(), 25);
  for (int column = 1; column <= 24; ++column) {
    EXPECT_TRUE(cellIsColour(rig.activePage(), 3, column, 0)) << "column " << column;
  }
  EXPECT_TRUE(cellIsColour(rig.activePage(), 3, 25, 7));
}

// Where a printed text starts (after the fit rule) and where it leaves the cursor.
TEST(TextConsole, FitRuleDecidesWhereATextStarts) {
  // A text of at most 80 characters that would pass column 80 starts on a new line: 20 characters
  // at column 70 would end at 89. A longer one could not fit on a row anyway and starts where the
  // cursor is: of 100 characters, 11 go on row 5, 80 on row 6 and 9 on row 7, which leaves the
  // cursor at column 10.
  struct Row {
    int row, column, length;
    int firstRow, firstColumn;
    int endRow, endColumn;
  };
  const Row rows[] = {
      {12, 50, 15, 12, 50, 12, 65},  // fits where it is
      {5, 70, 20, 6, 1, 6, 21},      // would not fit: a new line first
      {5, 80, 1, 5, 80, 6, 1},       // exactly fits in the last column
      {5, 70, 81, 5, 70, 6, 71},     // longer than a row: starts here and wraps
      {5, 70, 100, 5, 70, 7, 10},
      {10, 1, 80, 10, 1, 11, 1},  // a full row moves the cursor to the next one
  };
  for (const Row& r : rows) {
    ScreenRig rig;
    rig.console.setCursor(r.row, r.column);
    const std::string text = letters(r.length);
    rig.console.printText(text);
    SCOPED_TRACE(::testing::Message() << r.length << " characters at " << r.row << "," << r.column);
    EXPECT_EQ(rig.console.cursorRow(), r.endRow);
    EXPECT_EQ(rig.console.cursorColumn(), r.endColumn);
    int row = r.firstRow, column = r.firstColumn;
    for (const char c : text) {
      EXPECT_TRUE(cellShows(rig.activePage(), row, column, static_cast<std::uint8_t>(c)))
          << "cell " << row << "," << column;
      // Follows the text cell by cell with the wrap expected of the console, independently of its
      // own cursor.
      if (++column > kTextColumns) {
        column = 1;
        ++row;
      }
    }
    // When the text moved to a new line, its old starting cell must have stayed blank.
    if (r.firstRow != r.row) {
      EXPECT_TRUE(cellIsColour(rig.activePage(), r.row, r.column, 0));
    }
  }
}

// The full row has already taken the cursor to row 11, so the line end goes on to row 12 and row
// 11 stays empty.
TEST(TextConsole, NewLineAfterAFullRowLeavesTheNextRowEmpty) {
  ScreenRig rig;
  rig.console.setCursor(10, 1);
  rig.console.printText(letters(80));
  rig.console.newLine();
  EXPECT_EQ(rig.console.cursorRow(), 12);
  EXPECT_EQ(rig.console.cursorColumn(), 1);
  EXPECT_EQ(rowText(rig.activePage(), 11, 1, 80), std::string(80, ' '));
}

TEST(TextConsole, FifteenCharactersAtColumn50OccupyColumns50To64) {
  ScreenRig rig;
  rig.console.setCursor(12, 50);
  rig.console.printText("fifteen chars!!");
  EXPECT_EQ(rowText(rig.activePage(), 12, 50, 64), "fifteen chars!!");
  rig.console.newLine();
  EXPECT_EQ(rig.console.cursorRow(), 13);
  EXPECT_EQ(rig.console.cursorColumn(), 1);
}

TEST(TextConsole, FullBottomRowOwesTheScrollUntilTheNextCharacter) {
  ScreenRig rig;
  rig.console.printText("top");
  rig.console.setCursor(25, 1);
  // Row 25 lies outside the window of rows 1 to 24 that scrolls, so this text must survive the
  // scroll below.
  rig.console.printText("status");
  rig.console.setCursor(24, 1);
  rig.console.printText(letters(80));

  // While the scroll is owed the cursor already reports row 24, column 1, but the letters are
  // still on row 24 and the top row is still visible.
  EXPECT_TRUE(rig.console.scrollOwed());
  EXPECT_EQ(rig.console.cursorRow(), 24);
  EXPECT_EQ(rig.console.cursorColumn(), 1);
  EXPECT_EQ(rowText(rig.activePage(), 1, 1, 3), "top");
  EXPECT_EQ(rowText(rig.activePage(), 24, 1, 80), letters(80));

  // The next character first pays the owed scroll, which moves the letters to row 23, and is then
  // drawn in the emptied row 24.
  rig.console.printText("!");
  EXPECT_FALSE(rig.console.scrollOwed());
  EXPECT_EQ(rowText(rig.activePage(), 23, 1, 80), letters(80));
  EXPECT_EQ(rowText(rig.activePage(), 24, 1, 2), "! ");
  EXPECT_EQ(rowText(rig.activePage(), 25, 1, 6), "status");
  EXPECT_EQ(rig.console.cursorColumn(), 2);
}

// The scroll is postponed only at the end of a request. Here the 81st letter follows in the same
// call, so row 24 scrolls at once and the last five letters leave the cursor at column 6.
TEST(TextConsole, TextRunningPastRow24ScrollsAtOnceInsideTheRequest) {
  ScreenRig rig;
  rig.console.setCursor(24, 1);
  rig.console.printText(letters(85));
  EXPECT_FALSE(rig.console.scrollOwed());
  EXPECT_EQ(rowText(rig.activePage(), 23, 1, 80), letters(80));
  EXPECT_EQ(rowText(rig.activePage(), 24, 1, 6), letters(85).substr(80) + " ");
  EXPECT_EQ(rig.console.cursorRow(), 24);
  EXPECT_EQ(rig.console.cursorColumn(), 6);
}

TEST(TextConsole, NewLineOnRow24ScrollsTheWindowAndKeepsRow25) {
  ScreenRig rig;
  // A different letter on each row makes a shift by the wrong number of rows visible. One
  // character at column 1 does not fill row 24, so this loop does not scroll.
  for (int row = 1; row <= kTextRows; ++row) {
    rig.console.setCursor(row, 1);
    rig.console.printText(std::string(1, static_cast<char>('A' + row - 1)));
  }
  rig.surface.fillBox(600, 0, 639, 349, 9);  // graphics move with the text
  // This has to be a copy, because activePage returns a reference to the live page, which the
  // scroll changes.
  const platform::Page before = rig.activePage();

  rig.console.setCursor(24, 5);
  rig.console.newLine();

  const platform::Page& after = rig.activePage();
  // Rows 1 to 23 must now hold what stood one text row, 14 pixel rows, further down, including the
  // box at the right edge.
  for (int y = 0; y < firstPixelRow(24); ++y) {
    ASSERT_EQ(std::ranges::equal(after.row(y), before.row(y + kGlyphHeight)), true) << y;
  }
  // Row 24 is filled with colour 0 over its whole width, the graphics there included.
  for (int y = firstPixelRow(24); y < firstPixelRow(25); ++y) {
    for (int x = 0; x < kScreenWidth; ++x) ASSERT_EQ(after.at(x, y), 0) << x << "," << y;
  }
  for (int y = firstPixelRow(25); y < kScreenHeight; ++y) {
    ASSERT_EQ(std::ranges::equal(after.row(y), before.row(y)), true) << y;
  }
  EXPECT_EQ(rig.console.cursorRow(), 24);
  EXPECT_EQ(rig.console.cursorColumn(), 1);
}

// Row 25 can be reached by setCursor although it does not scroll. A refused position must leave
// the cursor at 3,4, so both coordinates have to be checked before either is stored.
TEST(TextConsole, SetCursorAcceptsOnlyTheGrid) {
  struct Row {
    int row, column;
    bool accepted;
  };
  const Row rows[] = {{25, 1, true}, {1, 80, true},  {26, 1, false}, {0, 5, false},
                      {5, 0, false}, {5, 81, false}, {-1, -1, false}};
  for (const Row& r : rows) {
    ScreenRig rig;
    rig.console.setCursor(3, 4);
    SCOPED_TRACE(::testing::Message() << r.row << "," << r.column);
    if (r.accepted) {
      rig.console.setCursor(r.row, r.column);
      EXPECT_EQ(rig.console.cursorRow(), r.row);
      EXPECT_EQ(rig.console.cursorColumn(), r.column);
    } else {
      expectInvalidArgument([&] { rig.console.setCursor(r.row, r.column); });
      EXPECT_EQ(rig.console.cursorRow(), 3);
      EXPECT_EQ(rig.console.cursorColumn(), 4);
    }
  }
}

TEST(TextConsole, TabToColumnPrintsSpacesToTheTarget) {
  // For 1 to 256 the target is (n - 1) mod 80 + 1, so 100 means column 20. Outside that range, as
  // with 0, -7 and 257, it is column 1. A target at or left of the cursor is reached on the next
  // row: from column 73 to 20 that is a line end and 19 spaces.
  struct Row {
    int column, n;
    bool nextRow;
    int endColumn;
  };
  const Row rows[] = {
      {2, 35, false, 35},  // the panel's tab: 33 spaces on the same row
      {12, 12, true, 12},  // to the cursor's own column: next row, 11 spaces
      {1, 25, false, 25},  {1, 12, false, 12}, {5, 81, true, 1},  // 81 targets column 1
      {1, 256, false, 16},                                        // (256 - 1) mod 80 + 1
      {5, 257, true, 1},   {5, 0, true, 1},    {5, -7, true, 1}, {73, 100, true, 20},
  };
  for (const Row& r : rows) {
    ScreenRig rig;
    paintCells(rig.surface, 5, 1, 80, 7);
    paintCells(rig.surface, 6, 1, 80, 7);
    rig.console.setCursor(5, r.column);
    rig.console.tabToColumn(r.n);
    SCOPED_TRACE(::testing::Message() << "from column " << r.column << " to " << r.n);
    const int row = r.nextRow ? 6 : 5;
    EXPECT_EQ(rig.console.cursorRow(), row);
    EXPECT_EQ(rig.console.cursorColumn(), r.endColumn);
    const int first = r.nextRow ? 1 : r.column;
    for (int column = 1; column <= kTextColumns; ++column) {
      // Just the cells the tab walked over turn to 0; the target cell and the rest keep colour 7.
      // With the target at column 1 nothing is blanked, so the line end alone draws nothing.
      const bool blanked = column >= first && column < r.endColumn;
      EXPECT_TRUE(cellIsColour(rig.activePage(), row, column, blanked ? 0 : 7))
          << "column " << column;
    }
  }
}

TEST(TextConsole, SpacesRepaintCellsWholeOverTextAndGraphics) {
  ScreenRig rig;
  rig.console.setCursor(20, 1);
  rig.console.printText(letters(80));
  // The centre is in the middle of row 20, which covers pixel rows 266 to 279, so the outline
  // crosses the cells to be blanked.
  rig.surface.drawCircle(320, 20 * 14 - 7, 30, 9);
  rig.console.setCursor(20, 1);
  // Two cells fewer than a row, so that columns 79 and 80 show that unprinted cells keep their
  // letters.
  rig.console.printText(std::string(78, ' '));
  for (int column = 1; column <= 78; ++column) {
    EXPECT_TRUE(cellIsColour(rig.activePage(), 20, column, 0)) << column;
  }
  EXPECT_EQ(rowText(rig.activePage(), 20, 79, 80), letters(80).substr(78));
}

// The cell is first filled with colour 9; cellShows wants 0 around the glyph, so any pixel left
// unpainted is a mismatch.
TEST(TextConsole, CharacterCellIsRepaintedWhole) {
  ScreenRig rig;
  paintCells(rig.surface, 2, 3, 3, 9);
  rig.console.setCursor(2, 3);
  rig.console.printText("&");
  EXPECT_TRUE(cellShows(rig.activePage(), 2, 3, '&'));
}

TEST(TextConsole, PrintingOnTheHiddenPageLeavesTheShownPageAlone) {
  ScreenRig rig;
  // The third argument is the page that is drawn on, the fourth the page that is shown.
  rig.surface.selectScreen(9, 0, 1, 0);
  rig.console.printText("hidden");
  EXPECT_EQ(rowText(rig.surface.page(1), 1, 1, 6), "hidden");
  EXPECT_TRUE(rig.surface.page(0) == platform::Page{});
}

// The cursor after one control code, from a given cell.
TEST(TextConsole, ControlCodesMoveTheCursor) {
  // Tab stops are at columns 1, 9, 17 and so on up to 73; from 73 onwards the tab goes to the next
  // row. Codes 28 to 31 move right, left, up and down. Right and left wrap between rows, as from
  // 5,80 to 6,1, but at the window's end in 24,80, at the corner 25,80 and at 1,1 the cursor stays
  // put.
  struct Row {
    std::uint8_t code;
    int row, column;
    int endRow, endColumn;
  };
  const Row rows[] = {
      {7, 5, 5, 5, 5},      {9, 1, 1, 1, 9},    {9, 1, 9, 1, 17},   {9, 1, 12, 1, 17},
      {9, 1, 73, 2, 1},     {9, 1, 78, 2, 1},   {10, 5, 9, 6, 1},   {11, 9, 9, 1, 1},
      {13, 5, 9, 6, 1},     {28, 5, 3, 5, 4},   {28, 5, 80, 6, 1},  {28, 24, 80, 24, 80},
      {28, 25, 80, 25, 80}, {29, 5, 3, 5, 2},   {29, 5, 1, 4, 80},  {29, 1, 1, 1, 1},
      {29, 25, 1, 24, 80},  {30, 5, 7, 4, 7},   {30, 1, 7, 1, 7},   {31, 5, 7, 6, 7},
      {31, 23, 7, 24, 7},   {31, 24, 7, 24, 7}, {31, 25, 7, 25, 7},
  };
  for (const Row& r : rows) {
    ScreenRig rig;
    rig.console.setCursor(r.row, r.column);
    rig.console.putChar(r.code);
    SCOPED_TRACE(::testing::Message()
                 << "code " << int{r.code} << " at " << r.row << "," << r.column);
    EXPECT_EQ(rig.console.cursorRow(), r.endRow);
    EXPECT_EQ(rig.console.cursorColumn(), r.endColumn);
    // Cursor codes stop at the edges and do not ask for a scroll, unlike a character printed in
    // the last column of row 24.
    EXPECT_FALSE(rig.console.scrollOwed());
  }
}

TEST(TextConsole, BellBeepsWithoutDrawing) {
  ScreenRig rig;
  rig.console.printText("\a\a");
  EXPECT_EQ(rig.platform.beeps(), 2);
  EXPECT_TRUE(rig.activePage() == platform::Page{});
}

// The console gives codes 8 and 27 no erasing effect; they take a cell like letters. Erasing
// belongs to the line editing in Keyboard::readLine.
TEST(TextConsole, BackspaceAndEscapeCodesAreDrawnAsGlyphs) {
  ScreenRig rig;
  rig.console.printText("\b\x1b");
  EXPECT_TRUE(cellShows(rig.activePage(), 1, 1, 8));
  EXPECT_TRUE(cellShows(rig.activePage(), 1, 2, 27));
  EXPECT_EQ(rig.console.cursorColumn(), 3);
}

TEST(TextConsole, FormFeedClearsTheActivePageAndHomesTheCursor) {
  ScreenRig rig;
  rig.surface.selectScreen(9, 0, 1, 1);
  rig.surface.fillBox(0, 0, 639, 349, 4);
  // Switching pages keeps their contents: page 1 still holds colour 4 when it is checked below,
  // while page 0 is now the one drawn on and the one cleared.
  rig.surface.selectScreen(9, 0, 0, 1);
  rig.surface.fillBox(0, 0, 639, 349, 4);
  rig.console.setCursor(10, 10);
  rig.console.putChar(12);
  EXPECT_TRUE(rig.surface.page(0) == platform::Page{});
  EXPECT_EQ(rig.surface.page(1).at(5, 5), 4);
  EXPECT_EQ(rig.console.cursorRow(), 1);
  EXPECT_EQ(rig.console.cursorColumn(), 1);
}

TEST(TextConsole, ClearScreenHomesTheCursorAndForgetsAnOwedScroll) {
  ScreenRig rig;
  rig.console.setCursor(24, 80);
  // A character in the last cell of row 24 is enough to owe a scroll.
  rig.console.putChar('x');
  ASSERT_TRUE(rig.console.scrollOwed());
  // The clear is made on the surface, yet it must reset the console as well; an owed scroll left
  // standing would move the new picture with the next character.
  rig.surface.clearScreen();
  EXPECT_FALSE(rig.console.scrollOwed());
  EXPECT_EQ(rig.console.cursorRow(), 1);
  EXPECT_EQ(rig.console.cursorColumn(), 1);
}

TEST(TextConsole, TabCodeEndingARequestOnRow24PostponesTheScroll) {
  ScreenRig rig;
  rig.console.printText("top");
  rig.console.setCursor(24, 73);
  // From column 73 the tab leads past row 24. As it ends the request, the scroll is owed just as
  // after a full row of letters.
  rig.console.printText("\t");
  EXPECT_TRUE(rig.console.scrollOwed());
  EXPECT_EQ(rowText(rig.activePage(), 1, 1, 3), "top");

  ScreenRig followed;
  followed.console.printText("top");
  followed.console.setCursor(23, 1);
  followed.console.printText("second");
  followed.console.setCursor(24, 73);
  // With a Z in the same request the scroll is carried out once: "second" goes from row 23 to 22,
  // and Z lands at the start of row 24.
  followed.console.printText("\tZ");
  EXPECT_FALSE(followed.console.scrollOwed());
  EXPECT_EQ(rowText(followed.activePage(), 1, 1, 3), "   ");
  EXPECT_EQ(rowText(followed.activePage(), 22, 1, 6), "second");
  EXPECT_EQ(rowText(followed.activePage(), 24, 1, 2), "Z ");
}

// An owed scroll counts as being at column 1 already, so 80 characters fit. If the fit rule added
// a line end, the letters would be found on row 22 instead of 23.
TEST(TextConsole, OwedScrollCountsAsColumnOneForFitAndTab) {
  ScreenRig rig;
  rig.console.setCursor(24, 1);
  rig.console.printText(letters(80));
  rig.console.printText(std::string(80, 'x'));  // fits from column 1: no extra line
  EXPECT_EQ(rowText(rig.activePage(), 23, 1, 80), letters(80));
  EXPECT_EQ(rowText(rig.activePage(), 24, 1, 80), std::string(80, 'x'));
  EXPECT_TRUE(rig.console.scrollOwed());

  rig.console.tabToColumn(5);  // the owed scroll, then four spaces on row 24
  EXPECT_EQ(rowText(rig.activePage(), 23, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(rig.console.cursorRow(), 24);
  EXPECT_EQ(rig.console.cursorColumn(), 5);
}

// Placing the cursor cancels the debt: y overwrites the start of row 24, and the top row is not
// lost.
TEST(TextConsole, SetCursorForgetsAnOwedScroll) {
  ScreenRig rig;
  rig.console.printText("top");
  rig.console.setCursor(24, 80);
  rig.console.printText("x");
  rig.console.setCursor(24, 1);
  EXPECT_FALSE(rig.console.scrollOwed());
  rig.console.printText("y");
  EXPECT_EQ(rowText(rig.activePage(), 1, 1, 3), "top");
}

TEST(TextConsole, FirstCharCodeReadsTheFirstCode) {
  ScreenRig rig;
  // The explicit length is needed, since a string built from the literal alone would end at the
  // zero byte and be empty, which raises an error.
  EXPECT_EQ(rig.console.firstCharCode(std::string("\0A", 2)), 0);
  EXPECT_EQ(rig.console.firstCharCode("x"), 'x');
  // The code is read as an unsigned byte; a signed char would give -1 here.
  EXPECT_EQ(rig.console.firstCharCode("\xff"), 255);
  expectInvalidArgument([&] { rig.console.firstCharCode(""); });
}

TEST(TextConsole, StopRequestEndsTheRunAtTheNextTextWithoutPrintingIt) {
  ScreenRig rig("ab{wait 1}");
  // Takes a directly from the platform, so that one key is left over to show that ending the run
  // also empties the queue.
  ASSERT_TRUE(rig.platform.pollKey().has_value());  // "b" stays queued
  rig.console.stopFlag() = true;

  // Caught by hand instead of with EXPECT_THROW so that the exit status can be read. The request
  // is tested before anything is drawn, and the flag is cleared on the way out.
  try {
    rig.console.printText("never");
    ADD_FAILURE() << "the run did not end";
  } catch (const platform::SessionEnd& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_FALSE(rig.console.stopFlag());
  EXPECT_EQ(rig.platform.queuedKeys(), 0u);
  EXPECT_TRUE(rig.activePage() == platform::Page{});
}

// A line end, a tab and a single character go on working while a stop is requested, and the flag
// stays set. The run therefore ends at the next printText, not in the middle of these steps.
TEST(TextConsole, OnlyPrintTextTestsTheStopRequest) {
  ScreenRig rig;
  rig.console.stopFlag() = true;
  rig.console.newLine();
  rig.console.tabToColumn(4);
  rig.console.putChar('q');
  EXPECT_TRUE(cellShows(rig.activePage(), 2, 4, 'q'));
  EXPECT_TRUE(rig.console.stopFlag());
}

TEST(TextConsole, DrawingTextWithoutAModeIsInvalidArgument) {
  // The parts are put together by hand because ScreenRig selects a mode in its constructor.
  platform::ScriptedPlatform platform{platform::KeyScript{}};
  GraphicsSurface surface{platform};
  TextConsole console{surface, platform};
  expectInvalidArgument([&] { console.printText("a"); });
}

}  // namespace
}  // namespace torvel::screen
