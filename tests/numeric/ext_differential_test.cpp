// SPDX-License-Identifier: MIT
// The hardware and the software Ext side by side: millions of random and deliberately hard
// operands through every operation, and the same bits demanded from both.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>

#include "support/ext_agreement.h"

namespace torvel {
namespace {

#if defined(TORVEL_EXT_HAVE_X87)

using ext_agreement::Encoding;
using ext_agreement::Operands;

constexpr std::uint64_t kLeading = std::uint64_t{1} << 63;
constexpr int kBias = 16383;

// Release builds check a few million operand sets; the slower debugging and sanitizer builds
// a tenth of them.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr long kRounds = 2'000'000;
#else
constexpr long kRounds = 200'000;
#endif

// Makes operands of the kinds where rounding and special cases go wrong.
class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  Operands next() {
    Operands o;
    o.a = value();
    o.b = partner(o.a);
    o.n = shift();
    o.floatBits = floatBits();
    o.doubleBits = doubleBits();
    o.integer = integer();
    // Now and then a operand made from b, so that quotients and roots land near a rounding
    // boundary too.
    if (below(8) == 0) o.a = nearProduct(o.b);
    if (below(8) == 0) o.a = nearSquare();
    return o;
  }

 private:
  std::uint64_t bits() { return random_(); }
  std::uint64_t below(std::uint64_t n) { return random_() % n; }
  bool coin() { return (random_() & 1) != 0; }
  std::uint16_t sign() { return coin() ? 0x8000 : 0; }

  // Significands with the patterns that decide roundings: random, runs of ones or zeros at the
  // bottom, only a few top bits, exact halves.
  std::uint64_t significand() {
    const std::uint64_t r = bits() | kLeading;
    switch (below(8)) {
      case 0:
        return r | ((std::uint64_t{1} << below(64)) - 1);  // a run of ones below
      case 1:
        return r & ~((std::uint64_t{1} << below(64)) - 1);  // a run of zeros below
      case 2:
        return kLeading | (bits() >> (40 + below(24)));  // a small integer above the leading bit
      case 3:
        return kLeading;
      case 4:
        return ~std::uint64_t{0};
      default:
        return r;
    }
  }

  Encoding normal(int exponent) {
    const int field = exponent + kBias;
    if (field <= 0) return subnormal();
    if (field >= 0x7fff) return {static_cast<std::uint16_t>(sign() | 0x7ffe), significand()};
    return {static_cast<std::uint16_t>(sign() | field), significand()};
  }
  Encoding subnormal() { return {sign(), significand() >> (1 + below(63))}; }

  Encoding special() {
    switch (below(6)) {
      case 0:
        return {sign(), 0};
      case 1:
        return {static_cast<std::uint16_t>(sign() | 0x7fff), kLeading};
      case 2:
        return {0xffff, 0xc000000000000000};  // the default NaN
      case 3:
        return {static_cast<std::uint16_t>(sign() | 0x7fff), kLeading | (bits() >> 1)};
      case 4:
        return {static_cast<std::uint16_t>(sign() | 0x7ffe), ~std::uint64_t{0}};  // the largest
      default:
        return {sign(), 1};  // the smallest subnormal
    }
  }

  Encoding value() {
    switch (below(12)) {
      case 0:
        return {static_cast<std::uint16_t>(bits()), bits()};  // any encoding at all
      case 1:
        // Single precision's subnormals and the edge of its range, where the store rounds.
        return normal(-126 - static_cast<int>(below(30)));
      case 2:
        return normal(static_cast<int>(below(20)) + 118);
      case 3:
        // Double precision's edges.
        return normal(coin() ? -1022 - static_cast<int>(below(60))
                             : 1010 + static_cast<int>(below(20)));
      case 4:
        // The extremes of the format: its subnormals and the edge of overflow.
        return coin() ? normal(-16382 - static_cast<int>(below(70)))
                      : normal(16383 - static_cast<int>(below(70)));
      case 5:
        return special();
      case 6: {
        // Whole numbers, halves and quarters, for the roundings to whole numbers.
        const long long whole = static_cast<long long>(bits() >> (1 + below(63)));
        const auto v = ext_hw::Ext(whole) / ext_hw::Ext(1 << below(3));
        return encode(coin() ? -v : v);
      }
      default:
        // The model's own range.
        return normal(static_cast<int>(below(40)) - 20);
    }
  }

  // A second operand chosen against the first.
  Encoding partner(Encoding a) {
    const int field = a.signExponent & 0x7fff;
    const int exponent = field - kBias;
    switch (below(10)) {
      case 0: {
        // Cancellation: the same magnitude or nearly, any sign.
        const std::uint64_t flip = (std::uint64_t{1} << below(64)) - 1;
        return {static_cast<std::uint16_t>(sign() | field), (a.significand ^ (bits() & flip))};
      }
      case 1: {
        // Near a tie of the sum: the other operand at or about half a unit of the first.
        const int offset = 63 + static_cast<int>(below(4));
        Encoding b = normal(exponent - offset);
        b.significand = coin() ? kLeading : kLeading + below(3) - 1;
        if (b.significand < kLeading) b.significand = ~std::uint64_t{0};
        return b;
      }
      case 2: {
        // Near ties of the product: small odd factors and 1 + 2^-k.
        if (coin()) return encode(ext_hw::Ext(static_cast<int>(2 * below(64) + 1)));
        return {static_cast<std::uint16_t>(sign() | kBias),
                kLeading | (kLeading >> (1 + below(63)))};
      }
      case 3:
        // Far exponents, in both directions.
        return normal(exponent + (coin() ? 1 : -1) * static_cast<int>(60 + below(200)));
      case 4:
        return normal(exponent + static_cast<int>(below(130)) - 65);
      case 5:
        return special();
      default:
        return value();
    }
  }

  // a near q * b, so that a / b lies at or close to a rounding boundary.
  Encoding nearProduct(Encoding b) {
    const auto hb = ext_hw::Ext::fromBits({b.signExponent, b.significand});
    auto q = ext_hw::Ext::fromBits({static_cast<std::uint16_t>(kBias + below(8)), significand()});
    if (coin()) q = q + ext_hw::Ext::fromParts(false, -64 - static_cast<int>(below(2)), 1);
    return encode(q * hb);
  }

  // A value at or close to a square, or to the square of a half-way point.
  Encoding nearSquare() {
    const std::uint64_t root = significand() >> 1 | kLeading;
    auto s = ext_hw::Ext::fromParts(false, static_cast<int>(below(200)) - 100, root);
    if (coin()) s = s + ext_hw::Ext::fromParts(false, ext_hw::ilogb(s) - 64, 1);
    Encoding e = encode(s * s);
    e.significand += below(3) - 1;
    e.significand |= kLeading;
    return e;
  }

  int shift() {
    switch (below(6)) {
      case 0:
        return coin() ? INT_MAX : INT_MIN;
      case 1:
        return static_cast<int>(bits() % 80001) - 40000;
      case 2:
        // fromParts(.., n, significand) at the edge of the subnormals.
        return -16382 - 63 - static_cast<int>(below(70));
      default:
        return static_cast<int>(below(400)) - 200;
    }
  }

  std::uint32_t floatBits() {
    const auto r = static_cast<std::uint32_t>(bits());
    switch (below(4)) {
      case 0:
        return r & 0x807fffff;  // zero or subnormal
      case 1:
        return r | 0x7f800000;  // infinity or NaN
      default:
        return r;
    }
  }

  std::uint64_t doubleBits() {
    const std::uint64_t r = bits();
    switch (below(4)) {
      case 0:
        return r & 0x800fffffffffffff;
      case 1:
        return r | 0x7ff0000000000000;
      default:
        return r;
    }
  }

  std::uint64_t integer() { return bits() >> below(64); }

  static Encoding encode(ext_hw::Ext v) {
    const auto b = v.bits();
    return {b.signExponent, b.significand};
  }

  std::mt19937_64 random_;
};

TEST(ExtImplementations, AgreeBitForBitOnRandomAndHardOperands) {
  OperandSource source(20261222);
  for (long round = 0; round < kRounds; ++round) {
    ASSERT_EQ(ext_agreement::firstDisagreement(source.next()), "");
  }
}

// Every pair of the special and boundary values, each with each.
TEST(ExtImplementations, AgreeOnEveryPairOfBoundaryValues) {
  const Encoding values[] = {
      {0x0000, 0},
      {0x8000, 0},
      {0x0000, 1},
      {0x8000, 1},
      {0x0000, kLeading - 1},
      {0x0001, kLeading},
      {0x8001, kLeading},
      {0x3fff, kLeading},
      {0xbfff, kLeading},
      {0x3fff, kLeading + 1},
      {0x3ffe, ~std::uint64_t{0}},
      {0x3fbf, kLeading},
      {0x3fbe, kLeading},
      {0x3f81, kLeading},  // the smallest normal float
      {0x3f6a, kLeading},  // the smallest subnormal float
      {0x3f69, kLeading},  // half of it
      {0x407e, ~std::uint64_t{0}},
      {0x3c01, kLeading},
      {0x3bcd, kLeading},
      {0x43fe, ~std::uint64_t{0}},
      {0x7ffe, ~std::uint64_t{0}},
      {0xfffe, ~std::uint64_t{0}},
      {0x7fff, kLeading},
      {0xffff, kLeading},
      {0xffff, 0xc000000000000000},
      {0x7fff, 0xc000000000000001},
      {0xffff, 0xc000000000000001},
      {0x7fff, 0xffffffffffffffff},
      {0x403e, kLeading},  // 2^63
      {0xc03e, kLeading},
      {0x403d, ~std::uint64_t{0}},
      {0x3ffe, kLeading},  // 1/2
      {0xbffe, kLeading},
      {0x3ffe, kLeading + 1},
      {0x4000, 0xc000000000000000},  // 3
  };
  for (const Encoding a : values) {
    for (const Encoding b : values) {
      for (const int n : {0, 1, -1, 64, -64, 16445, -16445, INT_MAX, INT_MIN}) {
        Operands o;
        o.a = a;
        o.b = b;
        o.n = n;
        o.floatBits = static_cast<std::uint32_t>(a.significand >> 40) ^ b.signExponent;
        o.doubleBits = a.significand ^ b.significand;
        o.integer = b.significand;
        ASSERT_EQ(ext_agreement::firstDisagreement(o), "");
      }
    }
  }
}

#else

TEST(ExtImplementations, NeedTheX87FormatToCompare) {
  GTEST_SKIP() << "long double is not the x87 format here: only the software Ext exists";
}

#endif

}  // namespace
}  // namespace torvel
