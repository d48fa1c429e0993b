// The screen and keyboard services bundled as the program uses them: one surface, its text
// console, the keyboard and the output mask, all on one platform.
#pragma once

#include "platform/platform.h"
#include "screen/graphics_surface.h"
#include "screen/keyboard_input.h"
#include "screen/number_format.h"
#include "screen/text_console.h"

namespace torvel::screen {

struct ScreenServices {
  explicit ScreenServices(platform::Platform& platform)
      : surface(platform),
        console(surface, platform),
        keyboard(surface, console, platform) {}
  ScreenServices(const ScreenServices&) = delete;
  ScreenServices& operator=(const ScreenServices&) = delete;

  GraphicsSurface surface;
  TextConsole console;
  Keyboard keyboard;
  UsingMask mask;
};

}  // namespace torvel::screen
