// SPDX-License-Identifier: MIT
#include "platform/headless/key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include "output/quoted.h"

namespace torvel::platform {
namespace {

// Turns key script text into a list of keys, Ctrl+Break marks and pauses, and reads such text from
// a file under a size limit. parseKeyScript walks the bytes: a plain byte becomes a key with that
// code, while an opening brace starts a name that parseName looks up, first among the fixed names
// and then among the prefixes that take a number. The first fault ends the parsing and is returned
// as a message in place of the script. readKeyScriptFile only gathers bytes and leaves the parsing
// to its caller.
struct NamedKey {
  std::string_view name;
  Key key;
};

// Keys with a character carry its code; the others code 0 and their scan code.
constexpr std::array<NamedKey, 26> kNamedKeys{{
    {"enter", {13, 0}}, {"bs", {8, 0}},    {"tab", {9, 0}},    {"esc", {27, 0}},  {"up", {0, 72}},
    {"down", {0, 80}},  {"left", {0, 75}}, {"right", {0, 77}}, {"home", {0, 71}}, {"end", {0, 79}},
    {"pgup", {0, 73}},  {"pgdn", {0, 81}}, {"ins", {0, 82}},   {"del", {0, 83}},  {"f1", {0, 59}},
    {"f2", {0, 60}},    {"f3", {0, 61}},   {"f4", {0, 62}},    {"f5", {0, 63}},   {"f6", {0, 64}},
    {"f7", {0, 65}},    {"f8", {0, 66}},   {"f9", {0, 67}},    {"f10", {0, 68}},  {"f11", {0, 133}},
    {"f12", {0, 134}},
}};

// The names that take a number, with the largest number each allows.
enum class Numbered { code, scan, wait };
struct NumberedName {
  std::string_view prefix;
  Numbered kind;
  std::uint32_t limit;
};
// The blank at the end of each prefix is part of the match, so "{wait 5}" is a pause but "{wait5}"
// is an unknown name.
constexpr std::array<NumberedName, 3> kNumberedNames{{
    {"code ", Numbered::code, 255},
    {"scan ", Numbered::scan, 255},
    {"wait ", Numbered::wait, kMaxWaitPolls},
}};

// A decimal number of at most `limit`, or nothing for anything else (sign, blanks, no digits).
std::optional<std::uint32_t> parseCount(std::string_view digits, std::uint32_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so value stays small however long the text is. With a limit of
    // 255, "256" goes 2, 25, 256 and is refused, while leading zeros do no harm.
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Positions are counted in bytes from 1, so offset 0 is reported as position 1.
std::string fault(std::size_t offset, std::string_view what) {
  return "key script, position " + std::to_string(offset + 1) + ": " + std::string(what);
}

// What one brace name stands for: an item, no item (a wait of 0), or an error message.
// `offset` is that of the "{".
using NameResult = std::variant<std::optional<ScriptItem>, std::string>;

NameResult parseName(std::string_view name, std::size_t offset) {
  const auto item = [](ScriptItem value) { return NameResult(std::optional<ScriptItem>(value)); };
  for (const NamedKey& named : kNamedKeys) {
    // The comparison is exact: "{Enter}" or a name with extra blanks is not found here.
    if (name == named.name) return item(named.key);
  }
  if (name == "ctrl-break") return item(CtrlBreak{});
  std::string braced(1, '{');
  braced.append(name).push_back('}');
  for (const NumberedName& numbered : kNumberedNames) {
    if (!name.starts_with(numbered.prefix)) continue;
    const auto n = parseCount(name.substr(numbered.prefix.size()), numbered.limit);
    if (!n) {
      return fault(offset, printable(braced, kQuotedLength) + " needs a whole number from 0 to " +
                               std::to_string(numbered.limit));
    }
    switch (numbered.kind) {
      case Numbered::code:
        return item(Key{static_cast<std::uint8_t>(*n), 0});
      case Numbered::scan:
        return item(Key{0, static_cast<std::uint8_t>(*n)});
      case Numbered::wait:
        // A wait of 0 is valid but adds nothing, so a Wait that comes from this parser covers at
        // least one poll.
        return *n == 0 ? NameResult(std::optional<ScriptItem>()) : item(Wait{*n});
    }
  }
  return fault(offset, "unknown key name " + printable(braced, kQuotedLength));
}

}  // namespace

std::variant<KeyScript, std::string> parseKeyScript(std::string_view text) {
  KeyScript script;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast turns bytes above 127 into codes 128 to 255, where a signed char would be negative.
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte != '{') {
      script.push_back(Key{byte, 0});
      continue;
    }
    // Tested before the search for a closing brace, so "{{up}" types the four characters "{up}"
    // and not the Up key.
    if (i + 1 < text.size() && text[i + 1] == '{') {
      script.push_back(Key{'{', 0});
      ++i;
      continue;
    }
    // The first "}" ends the name, so a name cannot contain one; outside a name, "}" is an
    // ordinary key.
    const std::size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos) {
      return fault(i, "\"{\" without a closing \"}\" (\"{{\" types a \"{\")");
    }
    auto item = parseName(text.substr(i + 1, close - i - 1), i);
    if (auto* message = std::get_if<std::string>(&item)) return std::move(*message);
    if (const auto& parsed = std::get<std::optional<ScriptItem>>(item)) script.push_back(*parsed);
    // The loop's own step then moves past the brace. In "{up}a" the name is the 2 bytes from
    // offset 1, close is 3, and the next byte read is the "a" at 4.
    i = close;
  }
  return script;
}

std::optional<std::string> checkKeyScriptSize(std::size_t bytes) {
  // A script of exactly the limit is still accepted.
  if (bytes <= kMaxKeyScriptBytes) return std::nullopt;
  return "a key script may have at most " + std::to_string(kMaxKeyScriptBytes) + " bytes (" +
         std::to_string(kMaxKeyScriptBytes >> 20) + " MiB)";
}

std::optional<std::string> readKeyScriptFile(const std::string& path, std::string& text) {
  const std::string name = "the key file " + quotedName(path);
  // O_NOCTTY keeps a terminal named as the file from becoming the controlling terminal, and
  // O_CLOEXEC keeps the descriptor out of programs started by exec.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "cannot read " + name + ": " + std::strerror(errno);
  struct stat info {};
  // A directory can be opened for reading and would fail only at read, with a less direct message.
  // If fstat itself fails, reading is still tried.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return name + " is a directory";
  }
  // Read in pieces and counted on the way, so an endless source such as /dev/zero is refused
  // as soon as it passes the limit; a FIFO is read until its writer closes it.
  char buffer[65536];
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before it delivered anything, so it is simply repeated.
      if (errno == EINTR) continue;
      // Saved first, because close may change errno.
      const int error = errno;
      ::close(fd);
      return "cannot read " + name + ": " + std::strerror(error);
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
    // Checked before the piece is appended, so this call never adds more than the limit to text.
    if (auto problem = checkKeyScriptSize(total)) {
      ::close(fd);
      return name + " is too large: " + *problem;
    }
    // Appends to what the caller's text already holds; after a later failure the pieces read so
    // far remain in it.
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::nullopt;
}

}  // namespace torvel::platform
