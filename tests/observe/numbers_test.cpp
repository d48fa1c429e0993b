// SPDX-License-Identifier: MIT
// Decimal text and doubles: the same text as C's printf for every digit count, the fewest
// digits that read back, and the numbers the observing commands accept.
#include "observe/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>

#include "numeric/decimal.h"
#include "observe/random.h"

namespace torvel::observe {
namespace {

// printf's "%.Ng" without its trailing zeros: the text formatReal promises.
std::string printfText(double v, int digits) {
  // At 17 digits the longest text is 24 characters: a sign, 17 digits, a point and an exponent
  // such as e-308. A larger digit count would have to be weighed against the 64 bytes.
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  std::string s = text;
  const std::size_t e = s.find('e');
  // The exponent is cut off before zeros are stripped, so the last 0 of 1e+10 stays. Without an
  // 'e', find gives npos and substr takes the whole text as mantissa.
  std::string mantissa = s.substr(0, e);
  const std::string exponent = e == std::string::npos ? "" : s.substr(e);
  // Only zeros after a point may go: 100 has none and must stay whole. The loop stops at the point
  // at the latest, so back() is never called on an empty string.
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  return mantissa + exponent;
}

TEST(Numbers, WriteAsPrintfAndReadBackExactly) {
  // The standard fixes the sequence of mt19937_64 for a given seed, so a failure comes back with
  // the same value on the next run.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    // Random bits can spell a NaN or an infinity. NaN differs from itself, and infinity less
    // itself is NaN, which differs from 0, so both are skipped.
    if (v != v || v - v != 0) continue;
    // Every other value is replaced by one from 0 to 99999.999 in steps of 0.001, since raw bit
    // patterns seldom give a short decimal.
    if (i % 2 == 0) v = static_cast<double>(bits % 100000000) / 1000.0;  // data-like values
    for (const int digits : {1, 6, 15, 17}) {
      ASSERT_EQ(formatReal(v, digits), printfText(v, digits)) << v;
    }
    const std::string shortest = formatReal(v);
    // The text is read by readReal and again by the C library, so a mistake that formatReal and
    // readReal had in common would still show.
    ASSERT_EQ(readReal(shortest), v) << shortest;
    ASSERT_EQ(std::strtod(shortest.c_str(), nullptr), v) << shortest;
  }
  EXPECT_EQ(formatReal(0.1), "0.1");
  EXPECT_EQ(formatReal(-0.0), "-0");
  EXPECT_EQ(formatReal(1e-7), "1e-07");
  // The double nearest 1e-7 lies slightly below it, which 17 digits reveal; the call without a
  // digit count stops at the one digit that already reads back.
  EXPECT_EQ(formatReal(1e-7, 17), "9.9999999999999995e-08");
  EXPECT_EQ(formatReal(7119.52217), "7119.52217");
}

TEST(Numbers, WriteTheShortestDigitsThatReadBack) {
  struct Case {
    double v;
    const char* text;
  };
  // The cases pin where an exponent begins: 1e15 and 0.0001 are written out, 1e16 and 1e-6 are
  // not. Digit counts run from one, enough for the smallest subnormal 5e-324, to the 17 that 0.1 +
  // 0.2 needs.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {0.1, "0.1"},
      {-0.25, "-0.25"},
      {1.0, "1"},
      {2459000.5, "2459000.5"},
      {2459000.5 + 1.0 / 720, "2459000.501388889"},
      {1e-6, "1e-06"},
      {1.5e-7, "1.5e-07"},
      {1e15, "1000000000000000"},
      {1e16, "1e+16"},
      {1.5e21, "1.5e+21"},
      {1.0 / 3, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {5e-324, "5e-324"},
      {0.0001, "0.0001"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatReal(c.v), c.text) << c.text;
  // Values of every size read back as the same double through the exact conversion.
  Random random(7);
  const double scales[] = {1e-9, 1e-3, 1, 2.5e6, 1e25};
  for (int k = 0; k < 20000; ++k) {
    const double v = (random.uniform() - 0.25) * scales[k % 5];
    const std::string text = formatReal(v);
    const bool negative = text[0] == '-';
    const std::size_t e = text.find('e');
    // The count passed to substr leaves out the sign: for -2.5e-08 the 'e' is at 4, so three
    // characters from 1 give 2.5.
    std::string mantissa =
        text.substr(negative ? 1 : 0, e == std::string::npos ? e : e - (negative ? 1 : 0));
    int power = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
    if (const std::size_t point = mantissa.find('.'); point != std::string::npos) {
      // Dropping the point multiplies the mantissa by ten for each digit behind it, and the power
      // pays for that: 2.5e-08 becomes 25 with power -9.
      power -= static_cast<int>(mantissa.size() - point - 1);
      mantissa.erase(point, 1);
    }
    // Zeros at the end go into the power, so the digits stay within 64 bits.
    while (mantissa.size() > 1 && mantissa.back() == '0') {
      mantissa.pop_back();
      ++power;
    }
    // Leading zeros left from a text such as 0.00025 do no harm, as stoull reads base 10 unless
    // told otherwise. It throws if the digits exceed 64 bits.
    const std::uint64_t digits = std::stoull(mantissa);
    ASSERT_EQ(num::fromDecimal(negative, digits, power).toDouble(), v) << text;
  }
}

TEST(Numbers, ReadTheFieldSyntaxToTheNearestDouble) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // An empty optional marks a text that must be refused. Underflow and overflow differ: 1e-400 is
  // accepted as 0, while 1e400 and a value just past the largest double are refused. Either 'e' or
  // 'd', in both cases, may start the exponent.
  const Case cases[] = {
      {"0", 0.0},
      {"-0.0", -0.0},
      {"+12.5", 12.5},
      {".25", 0.25},
      {"7.", 7.0},
      {"1e3", 1000.0},
      {"1E+3", 1000.0},
      {"2.5d-1", 0.25},
      {"1D2", 100.0},
      {"0.1", 0.1},
      {"7064.068193", 7064.068193},
      {"00000000000000000000000000012", 12.0},
      {"0.000000000000000000000000000000000000000012", 1.2e-41},
      {"2.2250738585072011e-308", 2.2250738585072011e-308},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1e-400", 0.0},
      {"9007199254740993", 9007199254740992.0},  // halfway: to even
      // Beyond 19 significant digits the rest are dropped: the nearest double all the same.
      {"3.14159265358979323846264338327950288", 3.141592653589793},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"1000000000000000000000000000000000000000", 1e39},
      {"1e99999999999999999999", std::nullopt},
      {"1.7976931348623159e308", std::nullopt},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"0x10", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {"+", std::nullopt},
      {"1_000", std::nullopt},
      {"-2.5", -2.5},
      {"+.5", 0.5},
      {"2.5E-3", 0.0025},
      {"0.00012345678901234567891", 0.00012345678901234568},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"1e+", std::nullopt},
      {"12.3x", std::nullopt},
      {"1,5", std::nullopt},
      {"1e400", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> value = readReal(c.text);
    // Both sides must agree on acceptance before either optional is dereferenced below.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << "'" << c.text << "'";
    if (!value) continue;
    EXPECT_EQ(*value, *c.value) << "'" << c.text << "'";
    // 0.0 and -0.0 compare equal, so the sign that -0.0 must keep needs a check of its own.
    EXPECT_EQ(std::signbit(*value), std::signbit(*c.value)) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace torvel::observe
