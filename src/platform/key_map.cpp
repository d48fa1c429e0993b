// SPDX-License-Identifier: MIT
#include "platform/key_map.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace torvel::platform {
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

// Keys without a character: the cursor block, the function keys.
std::optional<std::uint8_t> namedKeyScan(KeyName name) {
  switch (name) {
    case KeyName::up:
      return 72;
    case KeyName::down:
      return 80;
    case KeyName::left:
      return 75;
    case KeyName::right:
      return 77;
    case KeyName::home:
      return 71;
    case KeyName::end:
      return 79;
    case KeyName::pageUp:
      return 73;
    case KeyName::pageDown:
      return 81;
    case KeyName::insert:
      return 82;
    case KeyName::del:
      return 83;
    case KeyName::f1:
      return 59;
    case KeyName::f2:
      return 60;
    case KeyName::f3:
      return 61;
    case KeyName::f4:
      return 62;
    case KeyName::f5:
      return 63;
    case KeyName::f6:
      return 64;
    case KeyName::f7:
      return 65;
    case KeyName::f8:
      return 66;
    case KeyName::f9:
      return 67;
    case KeyName::f10:
      return 68;
    case KeyName::f11:
      return 133;
    case KeyName::f12:
      return 134;
    default:
      return std::nullopt;
  }
}

// The keypad's second meaning, with Num Lock off. (With Num Lock on it types digits, which
// arrive as text.)
std::optional<std::uint8_t> keypadScan(KeyName name) {
  switch (name) {
    case KeyName::keypad8:
      return 72;
    case KeyName::keypad2:
      return 80;
    case KeyName::keypad4:
      return 75;
    case KeyName::keypad6:
      return 77;
    case KeyName::keypad7:
      return 71;
    case KeyName::keypad1:
      return 79;
    case KeyName::keypad9:
      return 73;
    case KeyName::keypad3:
      return 81;
    case KeyName::keypad0:
      return 82;
    case KeyName::keypadPeriod:
      return 83;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyAction mapKeyDown(const KeyPress& press) {
  const bool altGr = (press.mods & (mod::rightAlt | mod::altGr)) != 0;
  const bool shift = (press.mods & mod::shift) != 0;
  const bool anyCtrl = (press.mods & mod::ctrl) != 0;
  const bool anyAlt = (press.mods & (mod::leftAlt | mod::rightAlt)) != 0;
  // Windows reports AltGr as Ctrl plus right Alt: with AltGr down, Ctrl makes no Ctrl keys.
  const bool ctrl = anyCtrl && !altGr;
  const bool alt = (press.mods & mod::leftAlt) != 0 && !altGr;

  switch (press.name) {
    case KeyName::pause:
      // Break is Ctrl with the Pause key and no other shift key; without Ctrl it is Pause.
      if (anyCtrl && !shift && !anyAlt) return {KeyAction::Kind::stop, {}, true};
      if (!anyCtrl) return {KeyAction::Kind::pause, {}, true};
      return {KeyAction::Kind::none, {}, true};
    // The picture keys, with Ctrl and never with AltGr.
    case KeyName::f5:
      if (ctrl)
        return {anyAlt ? KeyAction::Kind::toggleRecording : KeyAction::Kind::screenshot, {}, true};
      break;
    case KeyName::f6:
      if (ctrl) return {KeyAction::Kind::toggleRecording, {}, true};
      break;
    case KeyName::enter:
    case KeyName::keypadEnter:
      if (anyAlt) return {KeyAction::Kind::toggleFullscreen, {}, true};
      return queue(Key{kEnter, 0});
    case KeyName::backspace:
      return queue(Key{kBackspace, 0});
    case KeyName::tab:
      return queue(Key{kTab, 0});
    case KeyName::escape:
      return queue(Key{kEscape, 0});
    default:
      break;
  }

  if (const auto scan = namedKeyScan(press.name)) return scanOnly(*scan);
  if ((press.mods & mod::numLock) == 0) {
    if (const auto scan = keypadScan(press.name)) return scanOnly(*scan);
  }

  if (press.letter >= 0 && press.letter < 26 && (alt || ctrl)) {
    if (alt) return scanOnly(kLetterScan[static_cast<std::size_t>(press.letter)]);
    return queue(Key{static_cast<std::uint8_t>(press.letter + 1), 0});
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
  return press.name != KeyName::modifier;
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

}  // namespace torvel::platform
