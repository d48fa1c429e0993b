// SPDX-License-Identifier: MIT
#include "platform/sdl/key_map.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace torvel::platform::sdl {
namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEscape = 27;

// The PC scan codes of the letters A to Z.
constexpr std::array<std::uint8_t, 26> kLetterScan{{
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
}};

KeyAction queue(Key key) {
  return {KeyAction::Kind::key, key, true};
}
KeyAction scanOnly(std::uint8_t scan) {
  return queue(Key{0, scan});
}

// The letter a key stands for: its keycode on Latin layouts, else the letter printed at that
// place on a US keyboard (so that Ctrl+C still works with a Cyrillic layout).
std::optional<int> letterIndex(const KeyPress& press) {
  if (press.sym >= SDLK_a && press.sym <= SDLK_z) return press.sym - SDLK_a;
  if (press.scancode >= SDL_SCANCODE_A && press.scancode <= SDL_SCANCODE_Z) {
    return press.scancode - SDL_SCANCODE_A;
  }
  return std::nullopt;
}

// Keys without a character: the cursor block, the function keys.
std::optional<std::uint8_t> namedKeyScan(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP:
      return 72;
    case SDLK_DOWN:
      return 80;
    case SDLK_LEFT:
      return 75;
    case SDLK_RIGHT:
      return 77;
    case SDLK_HOME:
      return 71;
    case SDLK_END:
      return 79;
    case SDLK_PAGEUP:
      return 73;
    case SDLK_PAGEDOWN:
      return 81;
    case SDLK_INSERT:
      return 82;
    case SDLK_DELETE:
      return 83;
    case SDLK_F1:
      return 59;
    case SDLK_F2:
      return 60;
    case SDLK_F3:
      return 61;
    case SDLK_F4:
      return 62;
    case SDLK_F5:
      return 63;
    case SDLK_F6:
      return 64;
    case SDLK_F7:
      return 65;
    case SDLK_F8:
      return 66;
    case SDLK_F9:
      return 67;
    case SDLK_F10:
      return 68;
    case SDLK_F11:
      return 133;
    case SDLK_F12:
      return 134;
    default:
      return std::nullopt;
  }
}

// The keypad's second meaning, with Num Lock off. (With Num Lock on it types digits, which
// arrive as text.)
std::optional<std::uint8_t> keypadScan(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_8:
      return 72;
    case SDL_SCANCODE_KP_2:
      return 80;
    case SDL_SCANCODE_KP_4:
      return 75;
    case SDL_SCANCODE_KP_6:
      return 77;
    case SDL_SCANCODE_KP_7:
      return 71;
    case SDL_SCANCODE_KP_1:
      return 79;
    case SDL_SCANCODE_KP_9:
      return 73;
    case SDL_SCANCODE_KP_3:
      return 81;
    case SDL_SCANCODE_KP_0:
      return 82;
    case SDL_SCANCODE_KP_PERIOD:
      return 83;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyAction mapKeyDown(const KeyPress& press) {
  const bool altGr = (press.mod & (KMOD_RALT | KMOD_MODE)) != 0;
  const bool shift = (press.mod & KMOD_SHIFT) != 0;
  const bool anyCtrl = (press.mod & KMOD_CTRL) != 0;
  const bool anyAlt = (press.mod & KMOD_ALT) != 0;
  // Windows reports AltGr as Ctrl plus right Alt: with AltGr down, Ctrl makes no Ctrl keys.
  const bool ctrl = anyCtrl && !altGr;
  const bool alt = (press.mod & KMOD_LALT) != 0 && !altGr;

  if (press.sym == SDLK_PAUSE || press.scancode == SDL_SCANCODE_PAUSE) {
    // Break is Ctrl with the Pause key and no other shift key; without Ctrl it is Pause.
    if (anyCtrl && !shift && !anyAlt) return {KeyAction::Kind::stop, {}, true};
    if (!anyCtrl) return {KeyAction::Kind::pause, {}, true};
    return {KeyAction::Kind::none, {}, true};
  }
  // The picture keys, with Ctrl and never with AltGr.
  if (ctrl && press.sym == SDLK_F5) {
    return {anyAlt ? KeyAction::Kind::toggleRecording : KeyAction::Kind::screenshot, {}, true};
  }
  if (ctrl && press.sym == SDLK_F6) return {KeyAction::Kind::toggleRecording, {}, true};

  switch (press.sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      if (anyAlt) return {KeyAction::Kind::toggleFullscreen, {}, true};
      return queue(Key{kEnter, 0});
    case SDLK_BACKSPACE:
      return queue(Key{kBackspace, 0});
    case SDLK_TAB:
      return queue(Key{kTab, 0});
    case SDLK_ESCAPE:
      return queue(Key{kEscape, 0});
    default:
      break;
  }

  if (const auto scan = namedKeyScan(press.sym)) return scanOnly(*scan);
  if ((press.mod & KMOD_NUM) == 0) {
    if (const auto scan = keypadScan(press.scancode)) return scanOnly(*scan);
  }

  if (const auto letter = letterIndex(press); letter && (alt || ctrl)) {
    if (alt) return scanOnly(kLetterScan[static_cast<std::size_t>(*letter)]);
    return queue(Key{static_cast<std::uint8_t>(*letter + 1), 0});
  }

  // Any other key: a character arrives as text, except while Ctrl or Alt is held (Ctrl+1 does
  // not type "1").
  return {KeyAction::Kind::none, {}, ctrl || alt};
}

bool endsPause(const KeyPress& press) {
  switch (mapKeyDown(press).kind) {
    case KeyAction::Kind::pause:
    case KeyAction::Kind::toggleFullscreen:
    case KeyAction::Kind::screenshot:
    case KeyAction::Kind::toggleRecording:
      return false;
    case KeyAction::Kind::stop:
    case KeyAction::Kind::key:
      return true;
    case KeyAction::Kind::none:
      break;
  }
  switch (press.sym) {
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
      return false;
    default:
      return true;
  }
}

std::vector<Key> mapText(std::string_view utf8) {
  std::vector<Key> keys;
  for (const char32_t c : decodeUtf8(utf8)) {
    if (const auto code = cp437FromUnicode(c)) keys.push_back(Key{*code, 0});
  }
  return keys;
}

KeyAction KeyTranslator::keyDown(const KeyPress& press, bool repeat) {
  KeyAction action = mapKeyDown(press);
  swallowText_ = action.swallowText;
  const bool windowKey =
      action.kind == KeyAction::Kind::toggleFullscreen || action.kind == KeyAction::Kind::pause ||
      action.kind == KeyAction::Kind::screenshot || action.kind == KeyAction::Kind::toggleRecording;
  if (repeat && windowKey) action.kind = KeyAction::Kind::none;
  return action;
}

std::vector<Key> KeyTranslator::text(std::string_view utf8) const {
  if (swallowText_) return {};
  return mapText(utf8);
}

}  // namespace torvel::platform::sdl
