// SPDX-License-Identifier: MIT
// The screen services wired to a headless platform that types a key script, as the program
// wires them, with mode 9 already selected.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "platform/headless/key_script.h"
#include "platform/headless/scripted_platform.h"
#include "screen/font.h"
#include "screen/graphics_surface.h"
#include "screen/keyboard_input.h"
#include "screen/text_console.h"

namespace torvel::screen::testing {

inline platform::KeyScript scriptOf(std::string_view text) {
  auto parsed = platform::parseKeyScript(text);
  if (auto* message = std::get_if<std::string>(&parsed)) throw std::invalid_argument(*message);
  return std::get<platform::KeyScript>(std::move(parsed));
}

struct ScreenRig {
  explicit ScreenRig(std::string_view script = "") : platform(scriptOf(script)) {
    surface.selectScreen(kGraphicsMode);
  }

  const platform::Page& activePage() const { return surface.page(surface.activePage()); }

  platform::ScriptedPlatform platform;
  GraphicsSurface surface{platform};
  TextConsole console{surface, platform};
  Keyboard keyboard{surface, console, platform};
};

// Paints columns first..last of a text row in one colour, to show what printing repaints.
inline void paintCells(GraphicsSurface& surface, int row, int first, int last, int colour) {
  surface.fillBox(kGlyphWidth * (first - 1), kGlyphHeight * (row - 1), kGlyphWidth * last - 1,
                  kGlyphHeight * row - 1, colour);
}

}  // namespace torvel::screen::testing
