// SPDX-License-Identifier: MIT
// Keyboard input: the main cycle's look at the keyboard, and the edited input line.
//
// pollKey hands out the oldest waiting key without waiting. readLine prints a prompt, lets the
// user type and edit one line with a block cursor shown in the cell at the text cursor, and
// keeps the line so that its items can be read as numbers or texts. Ctrl+Break never reaches
// this module as a key: the platform turns it into the text console's stop request, which this
// module hands to the platform when it is built. The syntax of the items lives in
// number_reader.h; this module only edits the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "numeric/numeric.h"
#include "platform/platform.h"
#include "screen/graphics_surface.h"
#include "screen/text_console.h"

namespace torvel::screen {

// The longest line a user can type; further keys are dropped.
inline constexpr std::size_t kMaxInputLength = 255;

class Keyboard {
 public:
  // Also connects the platform's Ctrl+Break to the console's stop request.
  Keyboard(GraphicsSurface& surface, TextConsole& console, platform::Platform& platform);
  // Disconnects Ctrl+Break, whose flag lives in the console.
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // The oldest waiting key: "" when none, one character for a character code, two characters
  // (0, then the scan code) for a key without one. Never waits and shows nothing.
  std::string pollKey();
  // Prints the prompt and edits a line until Enter, then ends the screen line.
  void readLine(std::string_view prompt);
  // The next number of the line typed last (0 where there is none).
  Ext readNumberItem();
  // The next text item of the line typed last.
  std::string readTextItem();

  // The line typed last, without the Enter.
  const std::string& inputLine() const { return inputLine_; }

 private:
  void showBlock();
  void hideBlock();
  void invertBlockCell();
  void eraseLast(std::string& line);

  GraphicsSurface& surface_;
  TextConsole& console_;
  platform::Platform& platform_;
  std::string inputLine_;
  std::size_t inputPosition_ = 0;
  // Where the block cursor is drawn while a line is edited.
  bool blockShown_ = false;
  int blockRow_ = 1;
  int blockColumn_ = 1;
};

}  // namespace torvel::screen
