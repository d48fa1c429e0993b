// SPDX-License-Identifier: MIT
// The window backend: the pages in a desktop window through SDL2, with the keyboard, the bell
// and the pacing of the main cycle.
//
// This header is all the rest of the program sees of it; SDL itself stays in this folder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/hotkeys.h"
#include "platform/platform.h"

namespace torvel::platform::sdl {

struct WindowOptions {
  // The starting size: the page shown this many times over; 0 for the largest whole number of
  // times that fits the screen's usable area with the window's frame.
  int scale = 0;
  // fourThree shows the 640 x 350 pages at 4:3, as the tall pixels of the original display
  // did, so the flattened circles look round; square shows every page pixel as a square.
  enum class Aspect { fourThree, square } aspect = Aspect::fourThree;
  bool fullscreen = false;
  // Steps of the main cycle per second, one shown frame each; 0 runs as fast as it can.
  int speed = 60;
  bool mute = false;
  // Receives Ctrl+F5 (a screenshot) and Ctrl+Alt+F5 or Ctrl+F6 (a recording started or
  // stopped) with the page on view; the keys do nothing else without one. Not owned; it must
  // outlive the window.
  platform::HotkeyHandler* hotkeys = nullptr;
  // The program's font, for the notices the window draws over its picture ("Paused", what a
  // picture key saved); without one the window shows none and only its title tells.
  const std::array<std::uint8_t, 14>& (*font)(std::uint8_t code) = nullptr;
};

// Opens the window system and prepares a hidden window, shown by open(). When there is no
// display (or no window can be made), returns nullptr and sets *error to one line that names
// --headless.
std::unique_ptr<Platform> createSdlPlatform(const WindowOptions& options, std::string* error);

}  // namespace torvel::platform::sdl
