// SPDX-License-Identifier: MIT
// The browser's key events in the terms of the shared key table.
//
// A key event names the key's place on the keyboard (`code`, e.g. "KeyA", "Numpad7",
// "ArrowUp") and what it means with the user's layout and modifiers (`key`, e.g. "a", "Home",
// "é", "Dead"). The place finds the named keys and the US letter; the meaning gives the
// layout's letter and the character the press types. This is plain C++ so that the mapping is
// tested without a browser.
#pragma once

#include <string>
#include <string_view>

#include "platform/key_map.h"

namespace torvel::platform::web {

struct DomKeyEvent {
  std::string_view code;
  std::string_view key;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altGraph = false;  // getModifierState("AltGraph")
  bool numLock = false;   // getModifierState("NumLock")
};

// The key press of a key-down event.
KeyPress domKeyPress(const DomKeyEvent& event);

// The text a key-down event types as UTF-8: its `key` when that is a single character, else
// nothing (the names of keys such as "Enter" or "Dead" are longer).
std::string domKeyText(std::string_view key);

}  // namespace torvel::platform::web
