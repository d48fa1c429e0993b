// SPDX-License-Identifier: MIT
#include "numeric/elementary_reduction.h"

#include <cstdint>

namespace torvel::num::elementary {

template <int L>
Fixed<L> reducePayneHanek(Ext x, int& quadrant) {
  const Ext::Parts p = x.parts();
  const int e2 = p.exponent - 63;  // x = significand * 2^e2
  // Bit i of 2/pi (i = 1 first after the point) weighs 2^(e2 - i) significand in x 2/pi: bits
  // i <= e2 - 2 add multiples of 4, and bits beyond iEnd add less than 2^-(32L + 32).
  const int iEnd = e2 + 32 * L + 96;
  const int iStart = e2 - 1 < 1 ? 1 : e2 - 1;
  const auto word = [](int i) -> std::uint32_t {  // bits i .. i + 31 of 2/pi
    if (i <= -31) return 0;
    if (i < 1) {
      const int s = 1 - i;
      return kTwoOverPiWords[0] >> s;
    }
    const int k = i - 1;
    const int w = k / 32;
    const int o = k % 32;
    std::uint32_t v = kTwoOverPiWords[w] << o;
    if (o != 0) v |= kTwoOverPiWords[w + 1] >> (32 - o);
    return v;
  };
  constexpr int kMaxChunks = (32 * L + 98) / 32 + 2;
  const int chunks = (iEnd - iStart) / 32 + 1;
  std::uint32_t window[kMaxChunks] = {};
  for (int j = 0; j < chunks; ++j) window[j] = word(iEnd - 32 * j - 31);
  // product = significand * window, the last bit weighing 2^-(32L + 96).
  std::uint32_t product[kMaxChunks + 2] = {};
  const std::uint32_t m[2] = {static_cast<std::uint32_t>(p.significand),
                              static_cast<std::uint32_t>(p.significand >> 32)};
  for (int i = 0; i < 2; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < chunks; ++j) {
      const std::uint64_t t = std::uint64_t{m[i]} * window[j] + product[i + j] + carry;
      product[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    product[i + chunks] = static_cast<std::uint32_t>(carry);
  }
  Fixed<L> f;
  for (int k = 0; k < L; ++k) f.w[k] = product[3 + k];
  quadrant = static_cast<int>(product[L + 3] & 3);
  if ((f.w[L - 1] >> 31) != 0) {  // fraction >= 1/2: to the next multiple
    f = fixedWhole<L>(1) - f;
    f.negative = true;
    quadrant = (quadrant + 1) & 3;
  }
  return f * fixedConstants<L>().halfPi;
}

template Fixed<4> reducePayneHanek<4>(Ext x, int& quadrant);
template Fixed<9> reducePayneHanek<9>(Ext x, int& quadrant);
template Fixed<17> reducePayneHanek<17>(Ext x, int& quadrant);

}  // namespace torvel::num::elementary
