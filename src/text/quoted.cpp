// SPDX-License-Identifier: MIT
#include "text/quoted.h"

#include <algorithm>

namespace torvel::text {

// Turns raw bytes into printable ASCII in one pass; quoted() and quotedName() both reach it
// through inQuotes() and differ only in the limit.
std::string printable(std::string_view text, std::size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // The limit counts input bytes, so 40 bytes of value 1 come out as 160 characters.
  const std::size_t shown = std::min(text.size(), limit);
  for (std::size_t i = 0; i < shown; ++i) {
    // Unsigned, so that for bytes from 0x80 up c >> 4 stays within kHex.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (shown < text.size()) out += "...";
  return out;
}

namespace {

std::string inQuotes(std::string_view text, std::size_t limit) {
  std::string out(1, '\'');
  // The dots of a cut text land inside the closing quote.
  out += printable(text, limit);
  out += '\'';
  return out;
}

}  // namespace

std::string quoted(std::string_view text) {
  return inQuotes(text, kQuotedLength);
}

std::string quotedName(std::string_view name) {
  constexpr std::size_t kLongestPath = 4096;
  return inQuotes(name, kLongestPath);
}

}  // namespace torvel::text
