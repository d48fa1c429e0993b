// SPDX-License-Identifier: MIT
#include "screen/error_stop.h"

#include "screen/error_line.h"

namespace torvel::screen {

void errorStop(ScreenServices& screen, const RunError& error) {
  // closeScreen ends the mode too, so a call made after the display is given back also writes
  // nothing.
  if (!screen.surface.modeSelected()) return;
  screen.console.newLine();
  for (char c : errorLineText(error.code(), error.stopPosition())) {
    screen.console.putChar(static_cast<std::uint8_t>(c));
  }
}

}  // namespace torvel::screen
