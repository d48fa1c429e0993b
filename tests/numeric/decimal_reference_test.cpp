// SPDX-License-Identifier: MIT
// The exact decimal conversions against the C library's, over a million random and edge inputs.
//
// Where `long double` is the x87 format, glibc's strtold and printf("%Le") convert between it
// and decimal text correctly rounded (to nearest, ties to even, in the default rounding mode),
// so they are the reference the conversions must meet bit for bit and digit for digit. On any
// other machine there is no such reference and the test is skipped; the tables in
// decimal_test.cpp hold everywhere.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "numeric/decimal.h"
#include "numeric/ext_parts.h"

namespace torvel::num {
namespace {

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && (defined(__x86_64__) || defined(__i386__))
constexpr bool kHaveReference = true;
#else
constexpr bool kHaveReference = false;
#endif

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// An x87 value given by its encoding, as the platform's long double and as an Ext.
struct Encoded {
  bool negative;
  int field;  // the biased exponent, 0 for subnormals
  std::uint64_t significand;

  // (Room for the ten bytes of the x87 format whatever long double is here; the values are
  // only used where it is that format.)
  long double wide() const {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, &significand, 8);
    const unsigned top = static_cast<unsigned>(field) | (negative ? 0x8000u : 0u);
    bytes[8] = static_cast<unsigned char>(top & 0xff);
    bytes[9] = static_cast<unsigned char>(top >> 8);
    long double v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }
  Ext ext() const {
    return Ext::fromParts(negative, (field == 0 ? -16382 : field - 16383) - 63, significand);
  }
};

Encoded encode(long double v) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, &v, sizeof v);
  Encoded e{};
  std::memcpy(&e.significand, bytes, 8);
  const unsigned top = bytes[8] | static_cast<unsigned>(bytes[9]) << 8;
  e.negative = (top & 0x8000) != 0;
  e.field = static_cast<int>(top & 0x7fff);
  return e;
}

// The reference reading of digits * 10^power.
Ext referenceRead(bool negative, std::uint64_t digits, int power) {
  std::string text = negative ? "-" : "";
  text += std::to_string(digits);
  text += 'e';
  text += std::to_string(power);
  const long double v = std::strtold(text.c_str(), nullptr);
  if (std::isinf(v)) {
    const Ext inf = std::numeric_limits<double>::infinity();
    return v < 0 ? -inf : inf;
  }
  return encode(v).ext();
}

// The reference digits of |v|: printf's "d.ddd...e+XX".
DecimalDigits referenceDigits(long double v, int count) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*Le", count - 1, v < 0 ? -v : v);
  DecimalDigits d;
  const char* c = buffer;
  for (; *c != 'e'; ++c) {
    if (*c != '.') d.digits = d.digits * 10 + static_cast<std::uint64_t>(*c - '0');
  }
  d.exponent = std::atoi(c + 1);
  return d;
}

class DecimalReference : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kHaveReference) GTEST_SKIP() << "no x87 long double to take the C library's results as";
  }

  void read(bool negative, std::uint64_t digits, int power) {
    const Ext actual = fromDecimal(negative, digits, power);
    const Ext expected = referenceRead(negative, digits, power);
    ++checked_;
    if (!test::sameValue(actual, expected) && ++failures_ <= 10) {
      ADD_FAILURE() << (negative ? "-" : "") << digits << "e" << power << " reads as "
                    << test::describe(actual) << ", the C library gives "
                    << test::describe(expected);
    }
  }

  void digits(const Encoded& value, int count) {
    const DecimalDigits actual = toDecimal(value.ext(), count);
    const DecimalDigits expected = referenceDigits(value.wide(), count);
    ++checked_;
    if ((actual.digits != expected.digits || actual.exponent != expected.exponent) &&
        ++failures_ <= 10) {
      ADD_FAILURE() << test::describe(value.ext()) << " to " << count << " digits gives "
                    << actual.digits << "E" << actual.exponent << ", the C library "
                    << expected.digits << "E" << expected.exponent;
    }
  }

  void TearDown() override {
    EXPECT_EQ(failures_, 0) << "of " << checked_ << " conversions";
    RecordProperty("conversions", static_cast<int>(checked_));
  }

  std::mt19937_64 random_{20261222};
  long checked_ = 0;
  long failures_ = 0;

  std::uint64_t bits() { return random_(); }
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // A digit string of 1 to 19 digits, each length equally likely.
  std::uint64_t randomDigits() {
    const int length = uniform(1, 19);
    std::uint64_t d = 0;
    for (int i = 0; i < length; ++i) d = d * 10 + static_cast<std::uint64_t>(uniform(0, 9));
    return d;
  }
};

TEST_F(DecimalReference, ReadsDigitsAndPowersAsTheCLibraryDoes) {
  // The reader's own range (18 digits, powers to 306) and beyond it, then the whole range of
  // Ext with its overflow and its subnormals.
  for (int i = 0; i < 500000; ++i) read(uniform(0, 1) == 1, randomDigits(), uniform(-340, 340));
  for (int i = 0; i < 100000; ++i) read(false, bits(), uniform(-340, 340));
  for (int i = 0; i < 60000; ++i) read(false, randomDigits(), uniform(-5000, 5000));
  for (int i = 0; i < 30000; ++i) read(true, bits() >> uniform(0, 63), uniform(4900, 4935));
  for (int i = 0; i < 30000; ++i) read(false, bits() >> uniform(0, 63), uniform(-4975, -4925));
  // Every small power of ten with a few digit strings around it.
  for (int power = -4975; power <= 4935; ++power) {
    for (std::uint64_t d : {1ull, 9ull, 10ull, 999999999999999999ull, 18446744073709551615ull})
      read(false, d, power);
  }
}

TEST_F(DecimalReference, ReadsExactTiesAndTheirNeighboursAsTheCLibraryDoes) {
  // digits * 10^p lies exactly halfway between two Ext values when digits * 5^p is odd and
  // needs 65 bits; that happens for p from 1 to 27.
  for (int i = 0; i < 100000; ++i) {
    const int p = uniform(1, 27);
    std::uint64_t five = 1;
    for (int k = 0; k < p; ++k) five *= 5;
    const std::uint64_t low = (kTop / five) * 2 + 1;  // just above 2^64 / 5^p
    const std::uint64_t high = p == 1 ? ~std::uint64_t{0} : (kTop / five) * 4;
    const std::uint64_t d = (std::uniform_int_distribution<std::uint64_t>(low, high)(random_)) | 1;
    for (std::uint64_t near : {d - 2, d - 1, d, d + 1, d + 2}) {
      if (near != 0) read(false, near, p);
    }
  }
}

TEST_F(DecimalReference, GivesTheDigitsTheCLibraryGives) {
  auto randomNormal = [this](int low, int high) {
    return Encoded{uniform(0, 1) == 1, uniform(low, high) + 16383, bits() | kTop};
  };
  // Every exponent of Ext, and more densely the range of float and a little beyond it.
  for (int i = 0; i < 150000; ++i) digits(randomNormal(-16382, 16383), 16);
  for (int i = 0; i < 450000; ++i) digits(randomNormal(-160, 140), 16);
  // Floats and the radius quotients, as the panel shows them.
  for (int i = 0; i < 100000; ++i) {
    float f;
    const auto b = static_cast<std::uint32_t>(bits());
    std::memcpy(&f, &b, sizeof f);
    if (!std::isfinite(f) || f == 0) continue;
    digits(encode(static_cast<long double>(f)), 16);
    digits(encode(static_cast<long double>(f) / 90), 16);
  }
  // Subnormals, and other numbers of digits.
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t s = bits() >> uniform(1, 63);
    if (s != 0) digits(Encoded{false, 0, s}, 16);
  }
  for (int i = 0; i < 50000; ++i) digits(randomNormal(-16382, 16383), uniform(1, 19));
}

TEST_F(DecimalReference, RoundsTiesToSixteenDigitsAsTheCLibraryDoes) {
  // Halfway between two 16-digit numbers: K * 2^(-u-1) for odd K with K * 5^u between
  // 2 * 10^15 and 2 * 10^16, and (2N + 1) * 5^t * 2^(t-1) for 16-digit N and t to 4. Each
  // with the values one unit either side.
  auto withNeighbours = [this](long double tie) {
    const Encoded e = encode(tie);
    digits(e, 16);
    Encoded below = e, above = e;
    if (--below.significand < kTop) {  // below a power of two
      below.significand = ~std::uint64_t{0};
      --below.field;
    }
    if (++above.significand == 0) {
      above.significand = kTop;
      ++above.field;
    }
    digits(below, 16);
    digits(above, 16);
  };
  for (int i = 0; i < 60000; ++i) {
    const int u = uniform(0, 22);
    std::uint64_t five = 1;
    for (int k = 0; k < u; ++k) five *= 5;
    const std::uint64_t low = 2000000000000000ull / five + 1, high = 20000000000000000ull / five;
    if (low > high) continue;
    const std::uint64_t k = std::uniform_int_distribution<std::uint64_t>(low, high)(random_) | 1;
    withNeighbours(std::ldexp(static_cast<long double>(k), -u - 1));
  }
  for (int i = 0; i < 20000; ++i) {
    const int t = uniform(1, 4);
    std::uint64_t five = 1;
    for (int k = 0; k < t; ++k) five *= 5;
    const std::uint64_t n = std::uniform_int_distribution<std::uint64_t>(
        1000000000000000ull, 9999999999999999ull)(random_);
    withNeighbours(std::ldexp(static_cast<long double>((2 * n + 1) * five), t - 1));
  }
}

}  // namespace
}  // namespace torvel::num
