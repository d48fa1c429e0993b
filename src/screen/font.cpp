// SPDX-License-Identifier: MIT
// The character font's lookup; the glyph table itself is generated from font.txt.
#include "screen/font.h"

namespace torvel::screen {

const Glyph& glyph(std::uint8_t code) {
  return detail::kFontGlyphs[code];
}

}  // namespace torvel::screen
