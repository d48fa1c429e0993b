// SPDX-License-Identifier: MIT
#include "screen/keyboard_input.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "screen/font.h"
#include "screen/number_reader.h"

namespace torvel::screen {
namespace {

// Turns key events into strings for polling and into one edited line whose items are then read in
// turn. While a line is edited, the inverted cursor cell is taken off before text changes and put
// back after, so the loop waits with it showing. The finished line and a read position are kept,
// and successive item reads advance that position.
constexpr std::uint8_t kBackspace = 8, kEnter = 13, kEscape = 27, kLeft = 29;
constexpr std::uint8_t kLeftArrowScan = 75;

bool isBackspace(platform::Key key) {
  // Left arrow arrives as code 0 with scan 75 and erases like Backspace.
  return key.code == kBackspace || (key.code == 0 && key.scan == kLeftArrowScan);
}

}  // namespace

Keyboard::Keyboard(GraphicsSurface& surface, TextConsole& console, platform::Platform& platform)
    : surface_(surface), console_(console), platform_(platform) {
  platform_.setStopFlag(&console_.stopFlag());
}

Keyboard::~Keyboard() {
  platform_.setStopFlag(nullptr);
}

std::string Keyboard::pollKey() {
  const std::optional<platform::Key> key = platform_.pollKey();
  if (!key) return {};
  if (key->code != 0) return std::string(1, static_cast<char>(key->code));
  // The leading zero byte counts towards the length: Left arrow gives two characters, 0 and 75.
  return {'\0', static_cast<char>(key->scan)};
}

void Keyboard::readLine(std::string_view prompt) {
  for (const char c : prompt) console_.putChar(static_cast<std::uint8_t>(c));
  std::string line;
  blockShown_ = false;
  showBlock();
  for (;;) {
    // Cell changes are not shown by the surface itself, so they must be refreshed before waiting.
    platform_.refresh();
    const platform::Key key = platform_.waitKey();
    if (key.code == kEnter) break;
    if (isBackspace(key)) {
      if (line.empty()) continue;
      hideBlock();
      eraseLast(line);
    } else if (key.code == kEscape) {
      if (line.empty()) continue;
      hideBlock();
      while (!line.empty()) eraseLast(line);
    } else {
      if (line.size() >= kMaxInputLength) continue;
      // The block comes off before the echo: a typed cursor-movement or bell code would
      // otherwise leave an inverted cell behind.
      hideBlock();
      line.push_back(static_cast<char>(key.code));
      console_.putChar(key.code);
    }
    showBlock();
  }
  hideBlock();
  inputLine_ = std::move(line);
  // With "12,5" the first number read returns 12 and leaves the position at 3, where the next
  // finds 5.
  inputPosition_ = 0;
  console_.newLine();
  platform_.refresh();
}

Ext Keyboard::readNumberItem() {
  return screen::readNumberItem(inputLine_, inputPosition_);
}

std::string Keyboard::readTextItem() {
  return screen::readTextItem(inputLine_, inputPosition_);
}

// Needs a non-empty line and a hidden block. Printing the space moves the cursor on, hence the
// second step left.
void Keyboard::eraseLast(std::string& line) {
  line.pop_back();
  console_.putChar(kLeft);
  console_.putChar(' ');
  console_.putChar(kLeft);
}

void Keyboard::showBlock() {
  // Remembered because hiding must invert this same cell.
  blockRow_ = console_.cursorRow();
  blockColumn_ = console_.cursorColumn();
  invertBlockCell();
  blockShown_ = true;
}

void Keyboard::hideBlock() {
  if (!blockShown_) return;
  invertBlockCell();  // inverting twice restores the cell
  blockShown_ = false;
}

void Keyboard::invertBlockCell() {
  // Text positions count from 1: row 2, column 3 gives pixel (16, 14).
  surface_.invertCell(kGlyphWidth * (blockColumn_ - 1), kGlyphHeight * (blockRow_ - 1));
}

}  // namespace torvel::screen
