// SPDX-License-Identifier: MIT
// The screen and keyboard services bundled as the program uses them: one surface, its text
// console, the keyboard and the output mask, all on one platform.
//
// The screen folder is the machine the program draws on and reads keys from, and knows
// nothing of stars; what TORVEL draws with it (the panel, the curve's points, the discs of the
// orbit view) is the display folder's.
#pragma once

#include "platform/platform.h"
#include "screen/graphics_surface.h"
#include "screen/keyboard_input.h"
#include "screen/number_format.h"
#include "screen/text_console.h"

namespace torvel::screen {

struct ScreenServices {
  explicit ScreenServices(platform::Platform& platform)
      : surface(platform), console(surface, platform), keyboard(surface, console, platform) {}
  ScreenServices(const ScreenServices&) = delete;
  ScreenServices& operator=(const ScreenServices&) = delete;

  GraphicsSurface surface;
  TextConsole console;
  Keyboard keyboard;
  UsingMask mask;
};

}  // namespace torvel::screen
