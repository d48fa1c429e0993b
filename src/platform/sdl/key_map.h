// SPDX-License-Identifier: MIT
// From SDL's keyboard events to the keys of the queue.
//
// Characters come from text input, which already follows the user's keyboard layout, dead keys
// and input methods; each becomes its code-page-437 code. The key-down event gives the keys
// that have no character or whose code text input does not deliver: Enter, Backspace, Tab,
// Escape, Ctrl+letter, Alt+letter, the cursor and function keys. A key that the key-down
// event turned into a key (or into Ctrl+Break, or Alt+Enter) must not also arrive as text: on
// several systems Alt+letter still types the letter. KeyTranslator keeps that straight.
//
// Some keys belong to the window and never reach the program: Alt+Enter, Pause, Ctrl+F5,
// Ctrl+Alt+F5 and Ctrl+F6.
//
// Left Alt is Alt. Right Alt is AltGr on the layouts that have it, so it never makes an
// Alt+letter key and the characters it types arrive as text.
#pragma once

#include <SDL.h>

#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace torvel::platform::sdl {

// The parts of an SDL key-down event the mapping reads.
struct KeyPress {
  SDL_Keycode sym = SDLK_UNKNOWN;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  Uint16 mod = KMOD_NONE;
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
  // The text input that belongs to the same key press is dropped.
  bool swallowText = false;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// What one key-down event does.
KeyAction mapKeyDown(const KeyPress& press);

// Whether a key press ends a pause (and is used up by it): any key but the shift keys and
// the locks, the Pause key itself and the keys the window acts on (a picture can be taken
// of the held animation). Ctrl+Break ends it too, and still stops the program.
bool endsPause(const KeyPress& press);

// The keys of a text-input event: a code for every character that has one, in order.
std::vector<Key> mapText(std::string_view utf8);

// Pairs the key-down events with the text input they cause.
class KeyTranslator {
 public:
  // `repeat` is set for the system's key repeat; the window's own keys ignore repeats.
  KeyAction keyDown(const KeyPress& press, bool repeat);
  void keyUp() { swallowText_ = false; }
  // The text input of the key press just seen is dropped (a key that ended a pause).
  void useUpText() { swallowText_ = true; }
  std::vector<Key> text(std::string_view utf8) const;

 private:
  bool swallowText_ = false;
};

}  // namespace torvel::platform::sdl
