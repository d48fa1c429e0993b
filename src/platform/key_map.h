// SPDX-License-Identifier: MIT
// From a key press to the keys of the queue, for every backend with a keyboard.
//
// A backend describes each key press in these terms (which key, the letter it stands for,
// the modifiers held) and its typed text as UTF-8; this one table decides what the program
// receives, so the window and the browser page give the same codes and scan codes.
//
// Characters come from the text a press types, which already follows the user's keyboard
// layout, dead keys and input methods; each becomes its code-page-437 code. The press itself
// gives the keys that have no character or whose code the text does not carry: Enter,
// Backspace, Tab, Escape, Ctrl+letter, Alt+letter, the cursor and function keys. A press that
// became a key (or Ctrl+Break, or Alt+Enter) must not also arrive as text: on several systems
// Alt+letter still types the letter. KeyTranslator keeps that straight.
//
// Some keys belong to the window (or the page) and never reach the program: Alt+Enter, Pause,
// Ctrl+F5, Ctrl+Alt+F5 and Ctrl+F6.
//
// Left Alt is Alt. Right Alt is AltGr on the layouts that have it, so it never makes an
// Alt+letter key and the characters it types arrive as text.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace torvel::platform {

// The keys the table knows by name; every other key is `other` (its character, if any,
// arrives as text).
enum class KeyName : std::uint8_t {
  other,
  modifier,  // Shift, Ctrl, Alt, AltGr, the system key and the lock keys: no key of their own
  enter,
  keypadEnter,
  backspace,
  tab,
  escape,
  pause,
  up,
  down,
  left,
  right,
  home,
  end,
  pageUp,
  pageDown,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  keypad0,
  keypad1,
  keypad2,
  keypad3,
  keypad4,
  keypad5,
  keypad6,
  keypad7,
  keypad8,
  keypad9,
  keypadPeriod,
};

// The modifiers held during a press, as bits.
namespace mod {
inline constexpr unsigned shift = 1;
inline constexpr unsigned ctrl = 2;
inline constexpr unsigned leftAlt = 4;
inline constexpr unsigned rightAlt = 8;
inline constexpr unsigned altGr = 16;  // AltGr as a mode of its own (some systems report it so)
inline constexpr unsigned numLock = 32;
}  // namespace mod

struct KeyPress {
  KeyName name = KeyName::other;
  // The letter the key stands for, 0..25 for A..Z: the layout's letter on Latin layouts, else
  // the one printed at that place on a US keyboard (so that Ctrl+C still works with a Cyrillic
  // layout); -1 for keys that are no letter.
  int letter = -1;
  unsigned mods = 0;
};

struct KeyAction {
  enum class Kind {
    none,              // nothing; a character, if any, arrives as text
    key,               // queue `key`
    stop,              // Ctrl+Break: the stop request, never queued
    toggleFullscreen,  // Alt+Enter
    pause,             // Pause without Ctrl: hold the program until the next key
    screenshot,        // Ctrl+F5
    toggleRecording,   // Ctrl+Alt+F5 or Ctrl+F6
  };
  Kind kind = Kind::none;
  Key key{};
  // The text that belongs to the same key press is dropped.
  bool swallowText = false;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// What one key press does.
KeyAction mapKeyDown(const KeyPress& press);

// Whether a press ends a pause (and is used up doing so): any key but the modifiers and the
// keys that belong to the window.
bool endsPause(const KeyPress& press);

// The keys of a typed text: a code for every character that has one, in order.
std::vector<Key> mapText(std::string_view utf8);

// Pairs the key presses with the text they type.
class KeyTranslator {
 public:
  // `repeat` is set for the system's key repeat; the window's keys ignore repeats.
  KeyAction keyDown(const KeyPress& press, bool repeat);
  void keyUp() { swallowText_ = false; }
  // The text of the last press is dropped too (the press was used up).
  void useUpText() { swallowText_ = true; }
  std::vector<Key> text(std::string_view utf8) const;

 private:
  bool swallowText_ = false;
};

}  // namespace torvel::platform
