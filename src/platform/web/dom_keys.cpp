// SPDX-License-Identifier: MIT
#include "platform/web/dom_keys.h"

#include <array>
#include <utility>

#include "platform/cp437.h"

namespace torvel::platform::web {
namespace {

constexpr std::array<std::pair<std::string_view, KeyName>, 54> kCodes{{
    {"Enter", KeyName::enter},
    {"NumpadEnter", KeyName::keypadEnter},
    {"Backspace", KeyName::backspace},
    {"Tab", KeyName::tab},
    {"Escape", KeyName::escape},
    {"Pause", KeyName::pause},
    {"ArrowUp", KeyName::up},
    {"ArrowDown", KeyName::down},
    {"ArrowLeft", KeyName::left},
    {"ArrowRight", KeyName::right},
    {"Home", KeyName::home},
    {"End", KeyName::end},
    {"PageUp", KeyName::pageUp},
    {"PageDown", KeyName::pageDown},
    {"Insert", KeyName::insert},
    {"Delete", KeyName::del},
    {"F1", KeyName::f1},
    {"F2", KeyName::f2},
    {"F3", KeyName::f3},
    {"F4", KeyName::f4},
    {"F5", KeyName::f5},
    {"F6", KeyName::f6},
    {"F7", KeyName::f7},
    {"F8", KeyName::f8},
    {"F9", KeyName::f9},
    {"F10", KeyName::f10},
    {"F11", KeyName::f11},
    {"F12", KeyName::f12},
    {"Numpad0", KeyName::keypad0},
    {"Numpad1", KeyName::keypad1},
    {"Numpad2", KeyName::keypad2},
    {"Numpad3", KeyName::keypad3},
    {"Numpad4", KeyName::keypad4},
    {"Numpad5", KeyName::keypad5},
    {"Numpad6", KeyName::keypad6},
    {"Numpad7", KeyName::keypad7},
    {"Numpad8", KeyName::keypad8},
    {"Numpad9", KeyName::keypad9},
    {"NumpadDecimal", KeyName::keypadPeriod},
    {"Cancel", KeyName::pause},  // Ctrl+Pause on some systems
    {"ShiftLeft", KeyName::modifier},
    {"ShiftRight", KeyName::modifier},
    {"ControlLeft", KeyName::modifier},
    {"ControlRight", KeyName::modifier},
    {"AltLeft", KeyName::modifier},
    {"AltRight", KeyName::modifier},
    {"MetaLeft", KeyName::modifier},
    {"MetaRight", KeyName::modifier},
    {"OSLeft", KeyName::modifier},
    {"OSRight", KeyName::modifier},
    {"CapsLock", KeyName::modifier},
    {"NumLock", KeyName::modifier},
    {"ScrollLock", KeyName::modifier},
    {"Fn", KeyName::modifier},
}};

int letterOf(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

}  // namespace

KeyPress domKeyPress(const DomKeyEvent& event) {
  KeyPress press;
  for (const auto& [code, name] : kCodes) {
    if (event.code == code) press.name = name;
  }
  // Ctrl+Pause arrives as key "Cancel" with code "Pause" on some systems, and the code is
  // empty for keys some systems do not place.
  if (press.name == KeyName::other && (event.key == "Pause" || event.key == "Cancel"))
    press.name = KeyName::pause;
  if (event.key.size() == 1) press.letter = letterOf(event.key[0]);
  if (press.letter < 0 && event.code.size() == 4 && event.code.substr(0, 3) == "Key")
    press.letter = letterOf(event.code[3]);
  if (event.shift) press.mods |= mod::shift;
  if (event.ctrl) press.mods |= mod::ctrl;
  // The browser reports AltGr as its own modifier (and, on some systems, as Ctrl+Alt too);
  // an Alt that is not AltGr is the left Alt's meaning.
  if (event.altGraph) {
    press.mods |= mod::altGr;
  } else if (event.alt) {
    press.mods |= mod::leftAlt;
  }
  if (event.numLock) press.mods |= mod::numLock;
  return press;
}

std::string domKeyText(std::string_view key) {
  if (decodeUtf8(key).size() != 1) return {};
  // A key name is at least two letters of ASCII; one character is what the key types.
  return std::string(key);
}

}  // namespace torvel::platform::web
