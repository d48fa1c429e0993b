// From SDL's keyboard events to the keys of the queue.
//
// Characters come from text input, which already follows the user's keyboard layout, dead keys
// and input methods; each becomes its code-page-437 code. The key-down event gives the keys
// that have no character or whose code text input does not deliver: Enter, Backspace, Tab,
// Escape, Ctrl+letter, Alt+letter, the cursor and function keys. A key that the key-down
// event turned into a key (or into Ctrl+Break, or Alt+Enter) must not also arrive as text: on
// several systems Alt+letter still types the letter. KeyTranslator keeps that straight.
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
  };
  Kind kind = Kind::none;
  Key key{};
  // The text input that belongs to the same key press is dropped.
  bool swallowText = false;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// What one key-down event does.
KeyAction mapKeyDown(const KeyPress& press);

// The keys of a text-input event: a code for every character that has one, in order.
std::vector<Key> mapText(std::string_view utf8);

// Pairs the key-down events with the text input they cause.
class KeyTranslator {
 public:
  // `repeat` is set for the system's key repeat; Alt+Enter ignores repeats.
  KeyAction keyDown(const KeyPress& press, bool repeat);
  void keyUp() { swallowText_ = false; }
  std::vector<Key> text(std::string_view utf8) const;

 private:
  bool swallowText_ = false;
};

}  // namespace torvel::platform::sdl
