// SPDX-License-Identifier: MIT
// Code page 437, the character set of the pages: its upper half against Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace torvel::platform {

// The character of code 128..255.
char32_t unicodeFromCp437(std::uint8_t code);

// The code of a character: itself for ASCII 32..126, its code 128..255 for the characters of
// the upper half, none for everything else (control characters included).
std::optional<std::uint8_t> cp437FromUnicode(char32_t c);

// The characters of a UTF-8 text; an ill-formed sequence is skipped.
std::vector<char32_t> decodeUtf8(std::string_view text);

}  // namespace torvel::platform
