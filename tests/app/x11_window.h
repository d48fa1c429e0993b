// SPDX-License-Identifier: MIT
// The window as the X server holds it: its pixels on the screen, and the close request a
// window manager sends when the close button is pressed (WM_DELETE_WINDOW). Kept apart from
// the tests because Xlib's macros (None, Bool, Status ...) would clash with the test
// framework's names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvel::testing {

// What a window shows on the screen: 0xRRGGBB values, row by row.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Opens a connection to the display for the rest of the test program, retrying for a while;
// false (with *problem) when the display cannot be reached. An X server resets when its last
// client leaves, and a program that connects during the reset finds no display; a connection
// held open keeps the server from resetting between the windows of the tests.
bool holdDisplay(std::string* problem);

// A screenshot of the window with this X id; none (with *problem) when the window is gone, not
// on the screen, or the display cannot be opened. Unlike a screenshot program it never waits
// for a user to pick a window when the one asked for has just gone.
std::optional<Screenshot> screenshotWindow(unsigned long window, std::string* problem);

// Whether the window announces WM_DELETE_WINDOW among its WM_PROTOCOLS.
bool acceptsCloseRequest(unsigned long window, std::string* problem);

// Sends WM_DELETE_WINDOW to the window; false (with *problem) when it could not be sent.
bool sendCloseRequest(unsigned long window, std::string* problem);

// Ends the connection of the client that made the window, as xkill does: for that client the
// display is gone.
bool killClient(unsigned long window, std::string* problem);

// A window straight below the root with this name, if there is one (a box shown by another
// process, which tools that search by process or class do not find).
std::optional<unsigned long> topWindowNamed(const std::string& name);

}  // namespace torvel::testing
