// SPDX-License-Identifier: MIT
// Keyboard input: polling, the edited line with its block cursor, the items of the line, and
// Ctrl+Break, driven by headless key scripts.
#include "screen/keyboard_input.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "screen/screen_rig.h"
#include "screen/text_cells.h"

namespace torvel::screen {
namespace {

using testing::cellIsColour;
using testing::cellShows;
using testing::paintCells;
using testing::rowText;
using testing::ScreenRig;

// The page as the echo alone leaves it: prompt and line put code by code at (row, column),
// then a line end. A finished line input must leave exactly this, with no trace of editing.
platform::Page echoed(std::string_view prompt, std::string_view line, int row = 1, int column = 1) {
  ScreenRig rig;
  rig.console.setCursor(row, column);
  for (const char c : prompt) rig.console.putChar(static_cast<std::uint8_t>(c));
  for (const char c : line) rig.console.putChar(static_cast<std::uint8_t>(c));
  rig.console.newLine();
  return rig.activePage();
}

// Runs readLine until the script is used up while it waits, leaving the block cursor shown.
void readUntilScriptEnds(ScreenRig& rig, std::string_view prompt) {
  EXPECT_THROW(rig.keyboard.readLine(prompt), platform::SessionEnd);
}

TEST(Keyboard, PollKeyGivesOneCharacterOrCodeZeroAndTheScanCode) {
  struct Row {
    std::string_view script;
    std::string expected;
  };
  const Row rows[] = {
      {"x", "x"},
      {"{up}", std::string("\0\x48", 2)},
      {"{f1}", std::string("\0\x3b", 2)},
      {"{f12}", std::string("\0\x86", 2)},
      {"{enter}", "\r"},
      {"{code 200}", "\xc8"},
      {"{scan 0}", std::string("\0\0", 2)},
  };
  for (const Row& r : rows) {
    ScreenRig rig(r.script);
    EXPECT_EQ(rig.keyboard.pollKey(), r.expected) << r.script;
  }
}

TEST(Keyboard, PollKeyTakesTheOldestKeyFirst) {
  ScreenRig rig("xy{wait 1}");
  EXPECT_EQ(rig.keyboard.pollKey(), "x");
  EXPECT_EQ(rig.keyboard.pollKey(), "y");
}

TEST(Keyboard, PollKeyWithNoKeyWaitingGivesAnEmptyTextAndShowsNothing) {
  ScreenRig rig("{wait 2}");
  EXPECT_EQ(rig.keyboard.pollKey(), "");
  EXPECT_TRUE(rig.activePage() == platform::Page{});
}

TEST(Keyboard, EditedLineLeavesOnlyTheFinalTextOnScreen) {
  ScreenRig rig("0.5{bs}7{enter}");
  rig.console.setCursor(5, 1);
  rig.keyboard.readLine("Value? ");
  EXPECT_EQ(rig.keyboard.inputLine(), "0.7");
  EXPECT_EQ(rowText(rig.activePage(), 5, 1, 12), "Value? 0.7  ");
  EXPECT_TRUE(rig.activePage() == echoed("Value? ", "0.7", 5));
  EXPECT_EQ(rig.console.cursorRow(), 6);
  EXPECT_EQ(rig.console.cursorColumn(), 1);
  EXPECT_EQ(num::store(rig.keyboard.readNumberItem()), 0.7f);
}

// Each script ends with Enter; the screen must then show the prompt and the final line only.
TEST(Keyboard, EditingKeysShapeTheLine) {
  struct Row {
    std::string_view script;
    std::string line;
  };
  const Row rows[] = {
      {"{enter}", ""},
      {"12{left}3{enter}", "13"},      // left arrow erases like Backspace
      {"123{esc}9{enter}", "9"},       // Escape erases the whole line
      {"{bs}{esc}{left}{enter}", ""},  // nothing to erase: nothing happens
      {"ab{bs}{bs}{bs}c{enter}", "c"},
      {"ab{up}{enter}", std::string("ab\0", 3)},  // a key without a character is code 0
      {"a{tab}b{enter}", "a\tb"},                 // stored as typed, echoed as a tab
  };
  for (const Row& r : rows) {
    ScreenRig rig(r.script);
    rig.keyboard.readLine("? ");
    EXPECT_EQ(rig.keyboard.inputLine(), r.line) << r.script;
    EXPECT_TRUE(rig.activePage() == echoed("? ", r.line)) << r.script;
  }
}

TEST(Keyboard, EscapeLeavesTheBlockCursorRightAfterThePrompt) {
  ScreenRig rig("123{esc}");
  readUntilScriptEnds(rig, "N? ");
  EXPECT_EQ(rowText(rig.activePage(), 1, 1, 3), "N? ");
  EXPECT_TRUE(cellIsColour(rig.activePage(), 1, 4, 15));
  for (int column = 5; column <= 7; ++column) {
    EXPECT_TRUE(cellIsColour(rig.activePage(), 1, column, 0)) << column;
  }
}

TEST(Keyboard, BlockCursorInvertsEveryColourOfItsCell) {
  ScreenRig rig;
  paintCells(rig.surface, 3, 5, 5, 3);
  rig.console.setCursor(3, 5);
  readUntilScriptEnds(rig, "");
  EXPECT_TRUE(cellIsColour(rig.activePage(), 3, 5, 12));
}

TEST(Keyboard, TypedTextDrawnIntoTheCellReplacesTheBlock) {
  ScreenRig rig("ab");
  readUntilScriptEnds(rig, "");
  EXPECT_TRUE(cellShows(rig.activePage(), 1, 1, 'a'));
  EXPECT_TRUE(cellShows(rig.activePage(), 1, 2, 'b'));
  EXPECT_TRUE(cellIsColour(rig.activePage(), 1, 3, 15));
}

TEST(Keyboard, LineHoldsAtMost255CharactersYetTakesBackspaceAndEnter) {
  const std::string full(kMaxInputLength, 'a');
  ScreenRig rig(full + "b{bs}c{enter}");
  rig.keyboard.readLine("");
  const std::string expected = full.substr(1) + "c";
  EXPECT_EQ(rig.keyboard.inputLine(), expected);
  EXPECT_TRUE(rig.activePage() == echoed("", expected));
}

TEST(Keyboard, TypingPastColumn80ContinuesOnTheNextRow) {
  const std::string row = std::string(79, 'a') + "Z";
  ScreenRig rig(row + "b");
  rig.console.setCursor(5, 1);
  readUntilScriptEnds(rig, "");
  EXPECT_TRUE(cellShows(rig.activePage(), 5, 80, 'Z'));
  EXPECT_TRUE(cellShows(rig.activePage(), 6, 1, 'b'));
  EXPECT_TRUE(cellIsColour(rig.activePage(), 6, 2, 15));
}

TEST(Keyboard, BackspaceFromColumn1ErasesColumn80OfTheRowAbove) {
  const std::string row = std::string(79, 'a') + "Z";
  ScreenRig rig(row + "b{bs}{bs}{enter}");
  rig.console.setCursor(5, 1);
  rig.keyboard.readLine("");
  EXPECT_EQ(rig.keyboard.inputLine(), std::string(79, 'a'));
  EXPECT_TRUE(cellIsColour(rig.activePage(), 5, 80, 0));
  EXPECT_TRUE(cellShows(rig.activePage(), 5, 79, 'a'));
  EXPECT_TRUE(cellIsColour(rig.activePage(), 6, 1, 0));
  EXPECT_EQ(rig.console.cursorRow(), 6);
  EXPECT_EQ(rig.console.cursorColumn(), 1);
}

// Typed cursor movements, a bell and a line feed are echoed through the console; the block
// must follow the cursor so that no inverted cell is left anywhere once Enter is pressed.
TEST(Keyboard, NoInvertedCellRemainsAfterEnter) {
  const std::string codes =
      "a\x1c\a"
      "b\x1e\n"
      "c";
  ScreenRig rig("a{code 28}{code 7}b{code 30}{code 10}c{enter}");
  rig.console.setCursor(10, 1);
  rig.keyboard.readLine("> ");
  EXPECT_EQ(rig.keyboard.inputLine(), codes);
  EXPECT_TRUE(rig.activePage() == echoed("> ", codes, 10));
  EXPECT_EQ(rig.platform.beeps(), 1);
}

TEST(Keyboard, PromptIgnoresTheFitRuleAndTheStopRequest) {
  ScreenRig rig("{enter}");
  rig.console.setCursor(1, 75);
  rig.console.stopFlag() = true;
  rig.keyboard.readLine("0123456789");
  EXPECT_EQ(rowText(rig.activePage(), 1, 75, 80), "012345");
  EXPECT_EQ(rowText(rig.activePage(), 2, 1, 4), "6789");
  EXPECT_TRUE(rig.console.stopFlag());
}

TEST(Keyboard, ItemsAreReadFromTheTypedLine) {
  ScreenRig numbers("  -1.5e1{enter}abc{enter}{enter}");
  numbers.keyboard.readLine("");
  EXPECT_EQ(numbers.keyboard.readNumberItem(), -15);
  numbers.keyboard.readLine("");
  EXPECT_EQ(numbers.keyboard.readNumberItem(), 0);
  numbers.keyboard.readLine("");
  EXPECT_EQ(numbers.keyboard.readNumberItem(), 0);

  ScreenRig texts("hello, world{enter}");
  texts.keyboard.readLine("");
  EXPECT_EQ(texts.keyboard.readTextItem(), "hello");
}

TEST(Keyboard, CtrlBreakWhileEditingOnlyRequestsTheStop) {
  ScreenRig rig("1{ctrl-break}2{enter}");
  rig.keyboard.readLine("");
  EXPECT_EQ(rig.keyboard.inputLine(), "12");
  EXPECT_TRUE(rig.console.stopFlag());
  EXPECT_THROW(rig.console.printText("next"), platform::SessionEnd);
}

TEST(Keyboard, CtrlBreakIsNoKeyForPollKey) {
  ScreenRig rig("{ctrl-break}{wait 2}");
  EXPECT_EQ(rig.keyboard.pollKey(), "");
  EXPECT_TRUE(rig.console.stopFlag());
}

}  // namespace
}  // namespace torvel::screen
