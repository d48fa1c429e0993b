// SPDX-License-Identifier: MIT
#include "numeric/elementary_constants.h"

#include <cstdint>

namespace torvel::num::elementary {
namespace {

// N comes from the bit table, so a table whose length differs from the member it initialises fails
// to compile.
template <std::size_t N>
std::array<ExtPair, N> pairTable(const PairBits (&bits)[N]) {
  std::array<ExtPair, N> t;
  for (std::size_t i = 0; i < N; ++i) t[i] = fromBits(bits[i]);
  return t;
}

SinCosEntry sinCosEntry(const PairBits& sinBits, const PairBits& cosBits) {
  const auto halves = [](ExtPair v, Ext& first, Ext& rest) {
    // Multiplying by the split constant and subtracting back rounds away the low half of v.hi,
    // leaving its leading bits in first. Algebraically this is just v.hi, so the order of
    // operations must stay.
    const Ext c = v.hi * kDekkerSplit;
    first = c - (c - v.hi);
    // The low word joins here, so first + rest stands for the whole pair, not for v.hi alone.
    rest = (v.hi - first) + v.lo;
  };
  SinCosEntry e;
  const ExtPair s = fromBits(sinBits);
  const ExtPair c = fromBits(cosBits);
  e.sin = s.hi;
  e.sinLo = s.lo;
  halves(s, e.sin1, e.sin2);
  e.cos = c.hi;
  e.cosLo = c.lo;
  halves(c, e.cos1, e.cos2);
  return e;
}

// The last entry is at 206/256, about 0.805, just past pi/4 (0.785).
std::array<SinCosEntry, 207> sinCosTable() {
  std::array<SinCosEntry, 207> t;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = sinCosEntry(kSinTable[i], kCosTable[i]);
  return t;
}

std::array<AtanEntry, 257> atanTable() {
  std::array<AtanEntry, 257> t;
  for (std::size_t j = 0; j < t.size(); ++j) {
    const ExtPair a = fromBits(kAtanTable[j]);
    const ExtPair c1 = fromBits(kAtanTaylor[j][0]);
    t[j].a = a.hi;
    t[j].aLo = a.lo;
    t[j].c1 = c1.hi;
    t[j].c1Lo = c1.lo;
    // The terms of order 0 and 1 are kept as pairs above, so c[0] and c[1] are not filled;
    // coefficient n sits in column n - 1.
    for (int n = 2; n <= 11; ++n) t[j].c[n] = fromBits(kAtanTaylor[j][n - 1].hi);
  }
  return t;
}

std::array<Ext, 193> shortReciprocalTable() {
  std::array<Ext, 193> t;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = fromBits(kLogReciprocal[i]);
  return t;
}

std::array<Ext, 5> halfPi32BitPiecesTable() {
  std::array<Ext, 5> t;
  // Bit 0 of pi/2 weighs 1, so word 0 is scaled by 2^-31 and each further word by another 2^-32.
  for (int i = 0; i < 5; ++i) t[i] = Ext::fromParts(false, -31 - 32 * i, kHalfPiWords[i]);
  return t;
}

std::array<Ext, 3> halfPi58BitPiecesTable() {
  const auto bits = [](int from, int count) {  // bits from .. from + count - 1 of pi/2
    std::uint64_t v = 0;
    // Bits count from the top of each word: bit 58 is in word 1 at shift 31 - 26 = 5. A count
    // above 64 would push leading bits out of v.
    for (int i = from; i < from + count; ++i) {
      v = (v << 1) | ((kHalfPiWords[i / 32] >> (31 - i % 32)) & 1);
    }
    return v;
  };
  // Bit i weighs 2^-i (bit 0 is the whole part).
  std::array<Ext, 3> t;
  t[0] = Ext::fromParts(false, -57, bits(0, 58));
  t[1] = Ext::fromParts(false, -115, bits(58, 58));
  const std::uint64_t last = bits(116, 64);
  // Rounded to nearest by the next bit.
  t[2] = Ext::fromParts(false, -179, last) + Ext::fromParts(false, -180, bits(180, 1));
  return t;
}

std::array<Ext, 129> twoToTable() {
  std::array<Ext, 129> t;
  // num::exp2 indexes this table with y.scale + 64 after checking -64 to 64, so that test and this
  // range must change together.
  for (int k = -64; k <= 64; ++k) t[k + 64] = Ext::fromParts(false, k, 1);
  return t;
}

std::array<Ext, 160> twoToMinusTable() {
  std::array<Ext, 160> t;
  for (int i = 0; i < 160; ++i) t[i] = Ext::fromParts(false, -i, 1);
  return t;
}

}  // namespace

ElementaryConstants::ElementaryConstants()
    : sinCos(sinCosTable()),
      atan(atanTable()),
      exp2(pairTable(kExp2Table)),
      minusLog2Reciprocal(pairTable(kLogTable)),
      shortReciprocal(shortReciprocalTable()),
      halfPi(fromBits(kHalfPiPair)),
      ln2(fromBits(kLn2Pair)),
      invLn2(fromBits(kInvLn2Pair)),
      halfPi32BitPieces(halfPi32BitPiecesTable()),
      halfPi58BitPieces(halfPi58BitPiecesTable()),
      twoOverPi(Ext::fromParts(
          false, -64,
          (std::uint64_t{kTwoOverPiWords[0]} << 32) | std::uint64_t{kTwoOverPiWords[1]})),
      noReductionBound(Ext::fromParts(false, -64, 0xc90fdaa22168c000ULL)),
      twoTo(twoToTable()),
      twoToMinus(twoToMinusTable()) {
  Ext f = 1;
  // f holds n!, exact in 64 bits up to 15! (about 1.3e12), so each reciprocal is rounded once.
  // Index 0 is not set here.
  for (int n = 1; n < 16; ++n) {
    reciprocal[n] = Ext(1) / Ext(n);
    f = f * Ext(n);
    reciprocalFactorial[n] = Ext(1) / f;
  }
}

// Constructed during dynamic initialisation, so static initialisers in other translation units
// must not depend on it.
const ElementaryConstants kConstants;

}  // namespace torvel::num::elementary
