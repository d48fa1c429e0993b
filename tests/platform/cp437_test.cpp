// SPDX-License-Identifier: MIT
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace torvel::platform {
namespace {

// Codes 128..255 by Unicode code point, in order.
constexpr char32_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

// One table serves both directions. Code 130 reads kUpperHalf[130 - 128], which is 0x00E9, and
// looking 0x00E9 up again must give 130. The counter is an int because an 8-bit one could never
// pass 255, so the loop would not end.
TEST(Cp437, EveryUpperHalfCodeHasItsCharacter) {
  for (int code = 128; code <= 255; ++code) {
    SCOPED_TRACE(code);
    const char32_t c = kUpperHalf[code - 128];
    EXPECT_EQ(unicodeFromCp437(static_cast<std::uint8_t>(code)), c);
    EXPECT_EQ(cp437FromUnicode(c), std::optional<std::uint8_t>(code));
  }
}

// A set keeps one copy of equal characters, so its size is 128 only if no two codes share one. A
// shared character would leave the reverse lookup with two possible answers.
TEST(Cp437, UpperHalfCharactersAreAllDifferent) {
  std::set<char32_t> seen;
  for (int code = 128; code <= 255; ++code) {
    seen.insert(unicodeFromCp437(static_cast<std::uint8_t>(code)));
  }
  EXPECT_EQ(seen.size(), 128u);
}

// The range stops at 126 because 127 is a control character, which the next test expects to have
// no code.
TEST(Cp437, PrintableAsciiIsItself) {
  for (char32_t c = 32; c <= 126; ++c) {
    EXPECT_EQ(cp437FromUnicode(c), std::optional<std::uint8_t>(static_cast<std::uint8_t>(c)));
  }
}

TEST(Cp437, ControlCharactersAndOthersHaveNoCode) {
  // Zero is part of the range: it must give no code at all, not code 0.
  for (char32_t c = 0; c < 32; ++c)
    EXPECT_EQ(cp437FromUnicode(c), std::nullopt) << static_cast<unsigned>(c);
  // These two are the neighbours of the printable range. 0x80 would come back as code 128 if a
  // number were passed through unchanged, but code 128 stands for 0x00C7.
  EXPECT_EQ(cp437FromUnicode(0x7F), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(0x80), std::nullopt);
  EXPECT_EQ(cp437FromUnicode(0x20AC), std::nullopt);   // euro sign
  EXPECT_EQ(cp437FromUnicode(0x263A), std::nullopt);   // the smiling face of code 1 is no key
  EXPECT_EQ(cp437FromUnicode(0x1F600), std::nullopt);  // beyond the basic plane
  EXPECT_EQ(cp437FromUnicode(0x00C0), std::nullopt);   // A grave is not in the set
}

// The name becomes part of the test's name, so it has to be unique in the suite and made of
// letters and digits only.
struct Utf8Case {
  const char* name;
  std::string text;
  std::vector<char32_t> expected;
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

// Malformed input is dropped without a replacement character, and decoding goes on after it. In
// CutShort the "a" that breaks the sequence off is still decoded, not swallowed with it.
TEST_P(Utf8Decoding, GivesTheCharacters) {
  EXPECT_EQ(decodeUtf8(GetParam().text), GetParam().expected);
}

// E2 96 91 carries the bits 2, 16 and 11 in hexadecimal: 0x2000 + 0x580 + 0x11 = 0x2591. The
// refused forms would give 0x2F in two bytes, the surrogate 0xD800, and 0x110000, one past the
// last code point. Literals are split before "a" because "a" is a hexadecimal digit and would join
// the escape.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Decoding,
                         ::testing::Values(Utf8Case{"Ascii", "ab", {U'a', U'b'}},
                                           Utf8Case{"TwoBytes", "\xC3\xA9", {0xE9}},
                                           Utf8Case{"ThreeBytes", "\xE2\x96\x91", {0x2591}},
                                           Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", {0x1F600}},
                                           Utf8Case{"StrayContinuation",
                                                    "\x80"
                                                    "a",
                                                    {U'a'}},
                                           Utf8Case{"CutShort",
                                                    "\xE2\x96"
                                                    "a",
                                                    {U'a'}},
                                           Utf8Case{"Overlong", "\xC0\xAF", {}},
                                           Utf8Case{"Surrogate", "\xED\xA0\x80", {}},
                                           Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", {}},
                                           Utf8Case{"InvalidLead", "\xFF", {}}),
                         [](const ::testing::TestParamInfo<Utf8Case>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace torvel::platform
