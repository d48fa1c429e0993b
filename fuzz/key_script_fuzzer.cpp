// SPDX-License-Identifier: MIT
// Any bytes as a key script.
//
// A script either parses or gives a message "key script, position N: ..." whose N names a
// "{" of the text. A parsed script written out again parses to the same items, and so does
// every way of writing it (bare bytes, "{code N}", "{scan N}", the key names). Two texts that
// parse on their own parse together to the items of the one followed by those of the other,
// and a "{" left open after a script that parses is a fault at that very "{".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "check.h"
#include "platform/headless/key_script.h"

namespace {

using torvel::fuzz::check;
using torvel::platform::CtrlBreak;
using torvel::platform::Key;
using torvel::platform::KeyScript;
using torvel::platform::ScriptItem;
using torvel::platform::Wait;

// The names a key without a character can be written with, by scan code.
std::string_view scanName(std::uint8_t scan) {
  switch (scan) {
    case 72:
      return "up";
    case 80:
      return "down";
    case 75:
      return "left";
    case 77:
      return "right";
    case 71:
      return "home";
    case 79:
      return "end";
    case 73:
      return "pgup";
    case 81:
      return "pgdn";
    case 82:
      return "ins";
    case 83:
      return "del";
    case 133:
      return "f11";
    case 134:
      return "f12";
    default:
      break;
  }
  if (scan >= 59 && scan <= 68) {
    static const std::string_view kF[] = {"f1", "f2", "f3", "f4", "f5",
                                          "f6", "f7", "f8", "f9", "f10"};
    return kF[scan - 59];
  }
  return {};
}

std::string_view codeName(std::uint8_t code) {
  switch (code) {
    case 13:
      return "enter";
    case 8:
      return "bs";
    case 9:
      return "tab";
    case 27:
      return "esc";
    default:
      return {};
  }
}

// Writes a script back as text; `style` picks, per item, bare bytes or names where there is a
// choice.
std::string serialise(const KeyScript& script, std::uint32_t style) {
  std::string text;
  unsigned n = 0;
  for (const ScriptItem& item : script) {
    const bool named = (style >> (n++ % 32)) & 1u;
    if (const auto* key = std::get_if<Key>(&item)) {
      check(key->code == 0 || key->scan == 0, "a key with both a code and a scan code");
      if (key->code == 0) {
        const std::string_view name = scanName(key->scan);
        text += !name.empty() && named ? "{" + std::string(name) + "}"
                                       : "{scan " + std::to_string(key->scan) + "}";
      } else if (key->code == '{') {
        text += named ? "{code 123}" : "{{";
      } else if (named) {
        const std::string_view name = codeName(key->code);
        text += name.empty() ? "{code " + std::to_string(key->code) + "}"
                             : "{" + std::string(name) + "}";
      } else {
        text += static_cast<char>(key->code);
      }
    } else if (const auto* wait = std::get_if<Wait>(&item)) {
      check(wait->polls >= 1 && wait->polls <= torvel::platform::kMaxWaitPolls,
            "a wait out of its range");
      text += "{wait " + std::to_string(wait->polls) + "}";
    } else {
      check(std::holds_alternative<CtrlBreak>(item), "an item of no kind");
      text += "{ctrl-break}";
    }
  }
  return text;
}

// Checks a parse; returns the script when there is one.
const KeyScript* checkParse(std::string_view text,
                            const std::variant<KeyScript, std::string>& parsed) {
  if (const auto* script = std::get_if<KeyScript>(&parsed)) {
    check(script->size() <= text.size(), "more items than bytes");
    return script;
  }
  const std::string& message = std::get<std::string>(parsed);
  constexpr std::string_view kPrefix = "key script, position ";
  check(message.starts_with(kPrefix),
        [&] { return "a fault message without its prefix: " + message; });
  std::size_t i = kPrefix.size();
  std::size_t position = 0;
  const std::size_t digitsFrom = i;
  while (i < message.size() && message[i] >= '0' && message[i] <= '9' && i - digitsFrom < 12) {
    position = position * 10 + static_cast<std::size_t>(message[i] - '0');
    ++i;
  }
  check(i > digitsFrom && message.compare(i, 2, ": ") == 0,
        [&] { return "a fault message without its position: " + message; });
  check(position >= 1 && position <= text.size(),
        [&] { return "a fault position outside the text: " + message; });
  check(text[position - 1] == '{', [&] { return "a fault position not at a \"{\": " + message; });
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = torvel::platform::parseKeyScript(text);
  const KeyScript* script = checkParse(text, parsed);

  if (script != nullptr) {
    std::uint32_t style = 0;
    for (std::size_t i = 0; i < size && i < 4; ++i) style = style << 8 | data[i];
    for (const std::uint32_t s : {0u, 0xffffffffu, style}) {
      const std::string written = serialise(*script, s);
      const auto again = torvel::platform::parseKeyScript(written);
      check(std::holds_alternative<KeyScript>(again),
            [&] { return "a written script does not parse: " + written; });
      check(std::get<KeyScript>(again) == *script, "a written script parses to other items");
    }
    const std::string open = std::string(text) + "{";
    const auto unclosed = torvel::platform::parseKeyScript(open);
    check(std::holds_alternative<std::string>(unclosed) &&
              std::get<std::string>(unclosed).starts_with("key script, position " +
                                                          std::to_string(size + 1) + ": "),
          "a \"{\" left open after a script is not a fault at its place");
  }

  // Split where the first byte says: two halves that parse make the whole.
  if (size >= 1) {
    const std::size_t cut = data[0] % (size + 1);
    const auto head = torvel::platform::parseKeyScript(text.substr(0, cut));
    const auto tail = torvel::platform::parseKeyScript(text.substr(cut));
    if (std::holds_alternative<KeyScript>(head) && std::holds_alternative<KeyScript>(tail)) {
      KeyScript joined = std::get<KeyScript>(head);
      const KeyScript& rest = std::get<KeyScript>(tail);
      joined.insert(joined.end(), rest.begin(), rest.end());
      check(script != nullptr && *script == joined,
            "two scripts that parse do not parse the same together");
    }
  }
  return 0;
}
