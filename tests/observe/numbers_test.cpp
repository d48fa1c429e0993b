// SPDX-License-Identifier: MIT
// Decimal text and doubles: the same text as C's printf for every digit count, the fewest
// digits that read back, and the numbers the observing commands accept.
#include "observe/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace torvel::observe {
namespace {

// printf's "%.Ng" without its trailing zeros: the text formatReal promises.
std::string printfText(double v, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  std::string s = text;
  const std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  const std::string exponent = e == std::string::npos ? "" : s.substr(e);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  return mantissa + exponent;
}

TEST(Numbers, WriteAsPrintfAndReadBackExactly) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    if (v != v || v - v != 0) continue;
    if (i % 2 == 0) v = static_cast<double>(bits % 100000000) / 1000.0;  // data-like values
    for (const int digits : {1, 6, 15, 17}) {
      ASSERT_EQ(formatReal(v, digits), printfText(v, digits)) << v;
    }
    const std::string shortest = formatReal(v);
    ASSERT_EQ(readReal(shortest), v) << shortest;
    ASSERT_EQ(std::strtod(shortest.c_str(), nullptr), v) << shortest;
  }
  EXPECT_EQ(formatReal(0.1), "0.1");
  EXPECT_EQ(formatReal(-0.0), "-0");
  EXPECT_EQ(formatReal(1e-7), "1e-07");
  EXPECT_EQ(formatReal(1e-7, 17), "9.9999999999999995e-08");
  EXPECT_EQ(formatReal(7119.52217), "7119.52217");
}

TEST(Numbers, ReadOnlyWholeDecimalNumbers) {
  struct Case {
    const char* text;
    bool read;
    double value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"-2.5", true, -2.5},
      {"+.5", true, 0.5},
      {"5.", true, 5},
      {"1e3", true, 1000},
      {"2.5E-3", true, 0.0025},
      {"0.00012345678901234567891", true, 0.00012345678901234568},
      {"123456789012345678901234", true, 1.2345678901234568e23},
      {"1e-400", true, 0},
      {"", false, 0},
      {"-", false, 0},
      {".", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"12.3x", false, 0},
      {" 1", false, 0},
      {"1,5", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"1e400", false, 0},
  };
  for (const Case& c : cases) {
    const auto v = readReal(c.text);
    EXPECT_EQ(v.has_value(), c.read) << c.text;
    if (v && c.read) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace torvel::observe
