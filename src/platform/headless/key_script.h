// SPDX-License-Identifier: MIT
// The key script of the headless mode: the keys a run receives, written as text.
//
// Plain characters are keys with that character code (bytes taken as 8-bit codes); names in
// braces give the other keys, a Ctrl+Break, and waits of a number of empty keyboard polls:
//
//   {enter} 13  {bs} 8  {tab} 9  {esc} 27           keys with a character code
//   {up} {down} {left} {right} {home} {end}          keys without one: code 0 and the scan
//   {pgup} {pgdn} {ins} {del} {f1}..{f12}            code of the key
//   {code N} {scan N}                                any code or scan code, N 0..255
//   {ctrl-break}  {wait N} (N 0..1000000000)  {{ a literal "{"
//
// This module only parses; when the items are delivered is the headless platform's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/platform.h"

namespace torvel::platform {

// A Ctrl+Break: sets the stop request when the script is typed ahead up to it.
struct CtrlBreak {
  friend bool operator==(const CtrlBreak&, const CtrlBreak&) = default;
};

// A pause of the typist: used up by this many polls that find the keyboard queue empty.
struct Wait {
  std::uint32_t polls = 0;
  friend bool operator==(const Wait&, const Wait&) = default;
};

using ScriptItem = std::variant<Key, CtrlBreak, Wait>;
using KeyScript = std::vector<ScriptItem>;

// What a used-up script does: ends the run, or hands the keys over to the person at the
// display it types into.
enum class ScriptEnd { stop, live };

// The largest wait a script may ask for.
inline constexpr std::uint32_t kMaxWaitPolls = 1'000'000'000;

// Parses a key script; a fault gives a message naming its position (1 = the first byte).
// A {wait 0} does nothing and yields no item.
std::variant<KeyScript, std::string> parseKeyScript(std::string_view text);

// The largest key script the program reads: far beyond any script a person writes, and small
// enough that no input can exhaust the memory.
inline constexpr std::size_t kMaxKeyScriptBytes = std::size_t{4} << 20;

// A message when a script of `bytes` bytes is over the limit.
std::optional<std::string> checkKeyScriptSize(std::size_t bytes);

// Appends the file's bytes to `text`; a message when it cannot be read, is a directory or grows
// past the limit while it is read.
std::optional<std::string> readKeyScriptFile(const std::string& path, std::string& text);

}  // namespace torvel::platform
