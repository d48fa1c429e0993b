// SPDX-License-Identifier: MIT
// The intermediate format's operations on values whose correctly rounded results are known,
// for each implementation this machine has: they hold on every machine, without the other
// implementation to compare with.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <limits>
#include <random>

#include "numeric/ext_hw.h"
#include "numeric/ext_sw.h"

namespace torvel {
namespace {

constexpr std::uint64_t kLeading = std::uint64_t{1} << 63;

template <typename E>
class ExtTest : public testing::Test {
 protected:
  static E bits(std::uint16_t signExponent, std::uint64_t significand) {
    return E::fromBits({signExponent, significand});
  }
  // Checks the exact encoding of a result.
  static void expectBits(E v, std::uint16_t signExponent, std::uint64_t significand) {
    const auto b = v.bits();
    EXPECT_EQ(b.signExponent, signExponent) << std::hex << b.significand;
    EXPECT_EQ(b.significand, significand) << std::hex << b.significand;
  }
  static E one() { return E(1); }
  static E smallestSubnormal() { return E::fromParts(false, -16445, 1); }
  static E largest() { return bits(0x7ffe, ~std::uint64_t{0}); }
  static E inf() { return E(std::numeric_limits<double>::infinity()); }
};

#if defined(TORVEL_EXT_HAVE_X87)
using Implementations = testing::Types<ext_hw::Ext, ext_sw::Ext>;
#else
using Implementations = testing::Types<ext_sw::Ext>;
#endif
TYPED_TEST_SUITE(ExtTest, Implementations);

TYPED_TEST(ExtTest, QuotientsAndRootsAreRoundedToNearest) {
  using E = TypeParam;
  this->expectBits(E(1) / 3, 0x3ffd, 0xaaaaaaaaaaaaaaab);
  this->expectBits(E(2) / 3, 0x3ffe, 0xaaaaaaaaaaaaaaab);
  this->expectBits(E(1) / 10, 0x3ffb, 0xcccccccccccccccd);
  this->expectBits(sqrt(E(2)), 0x3fff, 0xb504f333f9de6484);
  this->expectBits(sqrt(E(3)), 0x3fff, 0xddb3d742c265539e);
  this->expectBits(sqrt(E(1) / 4), 0x3ffe, kLeading);
  this->expectBits(E(-7) / E(0.5), 0xc002, 0xe000000000000000);
}

TYPED_TEST(ExtTest, TiesGoToTheEvenSignificand) {
  using E = TypeParam;
  // 1 + 2^-64 lies half-way between 1 and the next value up: it stays 1.
  this->expectBits(E(1) + E::fromParts(false, -64, 1), 0x3fff, kLeading);
  // 1 + 3 * 2^-64 lies half-way between an odd and an even significand.
  this->expectBits(E(1) + E::fromParts(false, -64, 3), 0x3fff, kLeading + 2);
  // (2 - 2^-63) * 3 is 6 less three quarters of a unit: the nearer value is 6 less one unit.
  this->expectBits(this->bits(0x3fff, ~std::uint64_t{0}) * 3, 0x4001, 0xbfffffffffffffff);
  // A quarter of a unit below a value stays at it.
  this->expectBits(E(0x1p64) + 2 - E::fromParts(false, -1, 1), 0x403f, kLeading + 1);
}

TYPED_TEST(ExtTest, SubnormalsRoundOnTheirOwnGrid) {
  using E = TypeParam;
  const E tiny = this->smallestSubnormal();
  this->expectBits(tiny, 0x0000, 1);
  this->expectBits(tiny * 0.5, 0x0000, 0);    // a tie: to the even 0
  this->expectBits(tiny * 1.5, 0x0000, 2);    // a tie: to the even 2
  this->expectBits(tiny * 0.75, 0x0000, 1);   // above the half
  this->expectBits(-tiny * 0.25, 0x8000, 0);  // the sign stays on a zero
  const E smallestNormal = E::fromParts(false, -16382, 1);
  this->expectBits(smallestNormal, 0x0001, kLeading);
  this->expectBits(smallestNormal - tiny, 0x0000, kLeading - 1);
  this->expectBits(this->bits(0x0000, kLeading - 1) + tiny, 0x0001, kLeading);
  this->expectBits(smallestNormal / 3, 0x0000, 0x2aaaaaaaaaaaaaab);
  this->expectBits(sqrt(tiny), 0x1fe0, 0xb504f333f9de6484);
  EXPECT_EQ(ilogb(tiny), -16445);
}

TYPED_TEST(ExtTest, BeyondTheRangeIsInfinite) {
  using E = TypeParam;
  this->expectBits(this->largest() * 2, 0x7fff, kLeading);
  this->expectBits(-this->largest() - this->largest(), 0xffff, kLeading);
  this->expectBits(E(1) / E(0.0), 0x7fff, kLeading);
  this->expectBits(E(-1) / E(0.0), 0xffff, kLeading);
  this->expectBits(ldexp(E(1), 16384), 0x7fff, kLeading);
  this->expectBits(ldexp(E(1), 16383), 0x7ffe, kLeading);
  this->expectBits(ldexp(E(1), -16446), 0x0000, 0);
  this->expectBits(ldexp(E(3), -16446), 0x0000, 2);
  this->expectBits(ldexp(E(1), INT_MIN), 0x0000, 0);
  this->expectBits(ldexp(E(1), INT_MAX), 0x7fff, kLeading);
}

TYPED_TEST(ExtTest, InvalidOperationsGiveTheDefaultNaNAndNaNsPassThrough) {
  using E = TypeParam;
  const E inf = this->inf();
  for (const E v : {inf - inf, E(0.0) * inf, E(0.0) / E(0.0), inf / inf, sqrt(E(-1)), sqrt(-inf)}) {
    this->expectBits(v, 0xffff, 0xc000000000000000);
  }
  const E nan1 = this->bits(0x7fff, 0xc000000000000001);
  const E nan2 = this->bits(0xffff, 0xc000000000000002);
  this->expectBits(nan1 + 1, 0x7fff, 0xc000000000000001);
  this->expectBits(1 - nan1, 0x7fff, 0xc000000000000001);
  this->expectBits(nan1 * nan2, 0xffff, 0xc000000000000002);  // the larger significand
  this->expectBits(nan2 / nan1, 0xffff, 0xc000000000000002);
  this->expectBits(-nan1, 0xffff, 0xc000000000000001);
  // A signalling NaN is made quiet on the way in, as the processor's load makes it.
  this->expectBits(E(std::bit_cast<float>(0x7f800001u)), 0x7fff, 0xc000010000000000);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(nan1.toFloat()), 0x7fc00000u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(nan2.toDouble()), 0xfff8000000000000u);
}

TYPED_TEST(ExtTest, ZerosKeepTheirSignsAsTheProcessorGivesThem) {
  using E = TypeParam;
  const E minusZero(-0.0);
  this->expectBits(minusZero + minusZero, 0x8000, 0);
  this->expectBits(minusZero + E(0.0), 0x0000, 0);
  this->expectBits(E(5) - E(5), 0x0000, 0);  // an exact cancellation is +0
  this->expectBits(E(-5) + E(5), 0x0000, 0);
  this->expectBits(sqrt(minusZero), 0x8000, 0);
  this->expectBits(minusZero * 3, 0x8000, 0);
  this->expectBits(E(0.0) / -3, 0x8000, 0);
  this->expectBits(E(3) / -this->inf(), 0x8000, 0);
  EXPECT_TRUE(minusZero == E(0.0));
  EXPECT_FALSE(minusZero < E(0.0));
}

TYPED_TEST(ExtTest, ComparisonsLeaveNaNUnordered) {
  using E = TypeParam;
  const E nan = E(std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  EXPECT_FALSE(nan < 1 || nan <= 1 || nan > 1 || nan >= 1 || 1 < nan);
  EXPECT_TRUE(E(-2) < E(-1) && E(-1) < E(-0.0) && E(0.0) < this->smallestSubnormal());
  EXPECT_TRUE(this->largest() < this->inf() && -this->inf() < -this->largest());
  EXPECT_TRUE(E(1) <= E(1) && E(1) >= E(1) && !(E(1) > E(1)));
}

TYPED_TEST(ExtTest, ConversionsAreExactOneWayAndNearestEvenTheOther) {
  using E = TypeParam;
  this->expectBits(E(LLONG_MIN), 0xc03e, kLeading);
  this->expectBits(E(~0ULL), 0x403e, ~std::uint64_t{0});
  this->expectBits(E(std::numeric_limits<float>::denorm_min()), 0x3f6a, kLeading);
  this->expectBits(E(std::numeric_limits<double>::denorm_min()), 0x3bcd, kLeading);
  // To single precision: the tie 1 + 2^-24 stays 1, 1 + 3 * 2^-24 goes up to the even one.
  EXPECT_EQ((E(1) + E::fromParts(false, -24, 1)).toFloat(), 1.0f);
  EXPECT_EQ((E(1) + E::fromParts(false, -24, 3)).toFloat(), 1.0f + 0x1p-22f);
  // Half the smallest subnormal float is a tie to 0; a little more is the subnormal.
  EXPECT_EQ(E::fromParts(false, -150, 1).toFloat(), 0.0f);
  EXPECT_EQ(E::fromParts(false, -151, 3).toFloat(), 0x1p-149f);
  EXPECT_EQ(E::fromParts(false, 128, 1).toFloat(), std::numeric_limits<float>::infinity());
  // The largest float's next value up rounds to it until half a unit beyond it.
  EXPECT_EQ(E::fromParts(false, 103, 0x1ffffff).toFloat(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(E::fromParts(false, 64, 0xffffff7fffffffff).toFloat(),
            std::numeric_limits<float>::max());
  EXPECT_EQ((E(1) / 10).toDouble(), 0.1);
  EXPECT_EQ((E(1) / 3).toDouble(), 1.0 / 3);
}

TYPED_TEST(ExtTest, WholeNumberRoundingsKeepTheSign) {
  using E = TypeParam;
  struct Row {
    double in, floor, ceil, trunc, even;
  } rows[] = {
      {0.5, 0, 1, 0, 0},
      {-0.5, -1, -0.0, -0.0, -0.0},
      {1.5, 1, 2, 1, 2},
      {-2.5, -3, -2, -2, -2},
      {0.25, 0, 1, 0, 0},
      {-0.75, -1, -0.0, -0.0, -1},
      {3, 3, 3, 3, 3},
      {0x1p51 + 0.5, 0x1p51, 0x1p51 + 1, 0x1p51, 0x1p51},
      {-1e-300, -1, -0.0, -0.0, -0.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    const E in(r.in);
    EXPECT_EQ(floor(in).bits(), E(r.floor).bits());
    EXPECT_EQ(ceil(in).bits(), E(r.ceil).bits());
    EXPECT_EQ(trunc(in).bits(), E(r.trunc).bits());
    EXPECT_EQ(roundHalfEven(in).bits(), E(r.even).bits());
  }
  EXPECT_EQ(toInt64(E(-2.75)), -2);
  EXPECT_EQ(toInt64(E(0x1p62) * 1.5), 0x6000000000000000LL);
  EXPECT_EQ(toInt64(E(0x1p63)), LLONG_MIN);
}

TYPED_TEST(ExtTest, PartsAndFromPartsTakeAValueApartAndBack) {
  using E = TypeParam;
  const E third = E(1) / 3;
  const auto p = third.parts();
  EXPECT_FALSE(p.negative);
  EXPECT_EQ(p.exponent, -2);
  EXPECT_EQ(p.significand, 0xaaaaaaaaaaaaaaab);
  EXPECT_EQ(E::fromParts(p.negative, p.exponent - 63, p.significand).bits(), third.bits());
  const auto sub = this->smallestSubnormal().parts();
  EXPECT_EQ(sub.exponent, -16382);
  EXPECT_EQ(sub.significand, 1u);
  EXPECT_EQ(ilogb(E(1) / 3), -2);
  this->expectBits(E::fromParts(true, 0, ~std::uint64_t{0}), 0xc03e, ~std::uint64_t{0});
  // Below the subnormals' last bit the parts round to nearest-even: 1.5 units become 2.
  this->expectBits(E::fromParts(false, -16446, 3), 0x0000, 2);
  this->expectBits(E::fromParts(true, 7, 0), 0x8000, 0);
}

// Many results folded into one number: the same on every machine and in both implementations,
// so a build where only the software implementation exists still shows that it gives the x87's
// bits (the digest was taken from the x87).
template <typename E>
std::uint64_t digestOfManyResults(int rounds) {
  std::mt19937_64 random(42);
  std::uint64_t digest = 14695981039346656037u;
  const auto fold = [&digest](std::uint64_t v) { digest = (digest ^ v) * 1099511628211u; };
  const auto foldValue = [&fold](E v) {
    const auto b = v.bits();
    fold(b.significand);
    fold(b.signExponent);
  };
  const auto value = [&random]() {
    const std::uint64_t significand = random();
    const auto sign = static_cast<int>(random() & 0x8000);
    int field = 0;
    switch (random() % 8) {
      case 0:
        field = static_cast<int>(random() & 0x7fff);
        break;
      case 1:
        field = static_cast<int>(random() % 200);  // subnormals and the smallest normals
        break;
      case 2:
        field = 0x7fff - static_cast<int>(random() % 100);  // the edge of overflow, specials
        break;
      case 3:
        field = 16383 - 126 - static_cast<int>(random() % 30);  // single precision's subnormals
        break;
      default:
        field = 16383 + static_cast<int>(random() % 80) - 40;
        break;
    }
    return E::fromBits({static_cast<std::uint16_t>(sign | field), significand});
  };
  for (int i = 0; i < rounds; ++i) {
    const E a = value();
    E b = value();
    if (random() % 4 == 0) {
      // Nearly a, for cancellations.
      const auto near = a.bits();
      b = E::fromBits({static_cast<std::uint16_t>(near.signExponent ^ (random() & 0x8000)),
                       near.significand ^ (random() >> (random() % 64))});
    }
    foldValue(a + b);
    foldValue(a - b);
    foldValue(a * b);
    foldValue(a / b);
    foldValue(sqrt(fabs(a)));
    foldValue(floor(a));
    foldValue(roundHalfEven(b));
    foldValue(ldexp(a, static_cast<int>(random() % 200) - 100));
    fold(std::bit_cast<std::uint32_t>(a.toFloat()));
    fold(std::bit_cast<std::uint64_t>(b.toDouble()));
    fold((a < b ? 1u : 0u) | (a == b ? 2u : 0u) | (a <= b ? 4u : 0u));
  }
  return digest;
}

TYPED_TEST(ExtTest, ManyResultsGiveTheDigestOfTheX87) {
  EXPECT_EQ(digestOfManyResults<TypeParam>(200000), 0xacc77a3c80ad4c62u);
}

}  // namespace
}  // namespace torvel
