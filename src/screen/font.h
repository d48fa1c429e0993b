// SPDX-License-Identifier: MIT
// The program's own character font: an 8 x 14-pixel glyph for each of the 256 character codes.
//
// The glyphs are drawn as text art in font.txt and compiled into a table at build time
// (tools/fontgen.cpp); this module only hands them out. It does not draw: the text console
// paints cells from these bit rows.
#pragma once

#include <array>
#include <cstdint>

namespace torvel::screen {

inline constexpr int kGlyphWidth = 8, kGlyphHeight = 14;

// Rows top to bottom; bit 7 of each byte is the leftmost pixel.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// The glyph of a character code.
const Glyph& glyph(std::uint8_t code);

namespace detail {
// The compiled font, indexed by character code (defined in the generated font_data.cpp).
extern const std::array<Glyph, 256> kFontGlyphs;
}  // namespace detail

}  // namespace torvel::screen
