// SPDX-License-Identifier: MIT
#include "platform/sdl/key_map.h"

#include <optional>

namespace torvel::platform::sdl {
namespace {

// The keys known by their keycode.
std::optional<KeyName> keycodeName(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
      return KeyName::enter;
    case SDLK_KP_ENTER:
      return KeyName::keypadEnter;
    case SDLK_BACKSPACE:
      return KeyName::backspace;
    case SDLK_TAB:
      return KeyName::tab;
    case SDLK_ESCAPE:
      return KeyName::escape;
    case SDLK_UP:
      return KeyName::up;
    case SDLK_DOWN:
      return KeyName::down;
    case SDLK_LEFT:
      return KeyName::left;
    case SDLK_RIGHT:
      return KeyName::right;
    case SDLK_HOME:
      return KeyName::home;
    case SDLK_END:
      return KeyName::end;
    case SDLK_PAGEUP:
      return KeyName::pageUp;
    case SDLK_PAGEDOWN:
      return KeyName::pageDown;
    case SDLK_INSERT:
      return KeyName::insert;
    case SDLK_DELETE:
      return KeyName::del;
    case SDLK_F1:
      return KeyName::f1;
    case SDLK_F2:
      return KeyName::f2;
    case SDLK_F3:
      return KeyName::f3;
    case SDLK_F4:
      return KeyName::f4;
    case SDLK_F5:
      return KeyName::f5;
    case SDLK_F6:
      return KeyName::f6;
    case SDLK_F7:
      return KeyName::f7;
    case SDLK_F8:
      return KeyName::f8;
    case SDLK_F9:
      return KeyName::f9;
    case SDLK_F10:
      return KeyName::f10;
    case SDLK_F11:
      return KeyName::f11;
    case SDLK_F12:
      return KeyName::f12;
    default:
      return std::nullopt;
  }
}

// The keypad's keys, known by their place, which stays the same with Num Lock on and off.
std::optional<KeyName> keypadName(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_0:
      return KeyName::keypad0;
    case SDL_SCANCODE_KP_1:
      return KeyName::keypad1;
    case SDL_SCANCODE_KP_2:
      return KeyName::keypad2;
    case SDL_SCANCODE_KP_3:
      return KeyName::keypad3;
    case SDL_SCANCODE_KP_4:
      return KeyName::keypad4;
    case SDL_SCANCODE_KP_5:
      return KeyName::keypad5;
    case SDL_SCANCODE_KP_6:
      return KeyName::keypad6;
    case SDL_SCANCODE_KP_7:
      return KeyName::keypad7;
    case SDL_SCANCODE_KP_8:
      return KeyName::keypad8;
    case SDL_SCANCODE_KP_9:
      return KeyName::keypad9;
    case SDL_SCANCODE_KP_PERIOD:
      return KeyName::keypadPeriod;
    default:
      return std::nullopt;
  }
}

bool isModifier(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

KeyName keyName(SDL_Keycode sym, SDL_Scancode scancode, Uint16 keymod) {
  // Some systems give Ctrl+Pause (Break) a keycode of its own, or none: its place still says.
  if (sym == SDLK_PAUSE || scancode == SDL_SCANCODE_PAUSE) return KeyName::pause;
  if (const auto name = keycodeName(sym)) return *name;
  // With Num Lock off the keypad is a cursor block whatever its keycodes say (its 5 is no
  // cursor key); else a keypad key the user's layout made a modifier is that modifier.
  const auto keypad = keypadName(scancode);
  if (keypad && *keypad != KeyName::keypad5 && (keymod & KMOD_NUM) == 0) return *keypad;
  if (isModifier(sym)) return KeyName::modifier;
  return keypad.value_or(KeyName::other);
}

// The layout's letter when the keycode is a Latin letter, else the US letter at the key's
// place (so that Ctrl+C still works with a Cyrillic layout).
int letterOf(SDL_Keycode sym, SDL_Scancode scancode) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<int>(sym - SDLK_a);
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<int>(scancode - SDL_SCANCODE_A);
  }
  return -1;
}

}  // namespace

KeyPress sdlKeyPress(SDL_Keycode sym, SDL_Scancode scancode, Uint16 keymod) {
  KeyPress press;
  press.name = keyName(sym, scancode, keymod);
  press.letter = letterOf(sym, scancode);
  if ((keymod & KMOD_SHIFT) != 0) press.mods |= mod::shift;
  if ((keymod & KMOD_CTRL) != 0) press.mods |= mod::ctrl;
  if ((keymod & KMOD_LALT) != 0) press.mods |= mod::leftAlt;
  if ((keymod & KMOD_RALT) != 0) press.mods |= mod::rightAlt;
  // SDL's "mode" key is AltGr as a modifier of its own.
  if ((keymod & KMOD_MODE) != 0) press.mods |= mod::altGr;
  if ((keymod & KMOD_NUM) != 0) press.mods |= mod::numLock;
  return press;
}

}  // namespace torvel::platform::sdl
