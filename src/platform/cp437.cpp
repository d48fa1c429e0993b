// SPDX-License-Identifier: MIT
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace torvel::platform {
namespace {

// Codes 128 to 255 in order: accented Latin letters, currency and punctuation, the shades
// and box-drawing pieces, Greek letters and mathematical signs, the no-break space last.
constexpr std::array<char32_t, 128> kUpperHalf{{
    // 128..143
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    // 144..159
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    // 160..175
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    // 176..191
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    // 192..207
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    // 208..223
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // 224..239
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    // 240..255
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
}};

// The same table sorted by character, for the lookup.
using Entry = std::pair<char32_t, std::uint8_t>;
// Pairs each character with its code and sorts by character, the pair's first member. The
// constexpr table below is filled by this at compile time, so it stays in step with kUpperHalf.
// Index 0 gives {U+00C7, 128}; index 127 gives {U+00A0, 255}, which sorts to the front as the
// smallest character.
constexpr std::array<Entry, 128> sortedByCharacter() {
  std::array<Entry, 128> entries{};
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    entries[i] = {kUpperHalf[i], static_cast<std::uint8_t>(128 + i)};
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}
constexpr std::array<Entry, 128> kByCharacter = sortedByCharacter();

}  // namespace

char32_t unicodeFromCp437(std::uint8_t code) {
  // Codes below 128, control codes included, come back as the same number; only the upper half
  // needs the table.
  if (code < 128) return code;
  return kUpperHalf[code - 128u];
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t c) {
  // Control characters and 127 go on to the search and end as nullopt, because no table entry lies
  // below U+00A0. So code 10 maps to U+000A, but U+000A has no code here.
  if (c >= 32 && c <= 126) return static_cast<std::uint8_t>(c);
  const auto it = std::lower_bound(kByCharacter.begin(), kByCharacter.end(), c,
                                   [](const Entry& e, char32_t key) { return e.first < key; });
  // lower_bound stops at the first entry not below c, which for an absent character is its
  // neighbour or the end; both tests are needed.
  if (it != kByCharacter.end() && it->first == c) return it->second;
  return std::nullopt;
}

std::vector<char32_t> decodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t c = 0;
    // The smallest character that needs this many bytes, so that overlong forms can be told apart
    // below.
    char32_t min = 0;
    if (lead < 0x80) {
      length = 1, c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, min = 0x10000;
    } else {
      ++i;  // a stray continuation byte or an invalid lead byte
      continue;
    }
    int n = 1;
    for (; n < length && i + static_cast<std::size_t>(n) < text.size(); ++n) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(n)]);
      if ((next & 0xC0) != 0x80) break;
      // Each continuation byte adds six bits: E2 94 80 starts as 0x2, becomes 0x94, then 0x2500.
      c = (c << 6) | (next & 0x3F);
    }
    // As n is at least 1, the loop moves on even here. In C3 41 only C3 is dropped, and 41 is read
    // next as "A".
    if (n < length) {  // cut short: drop what was read, resume at the byte that broke it
      i += static_cast<std::size_t>(n);
      continue;
    }
    i += static_cast<std::size_t>(length);
    // The sequence has already been stepped over, so a bad value is dropped whole: C1 81 gives
    // 0x41, below 0x80; F4 90 80 80 gives 0x110000, beyond Unicode; surrogates are no characters.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace torvel::platform
