// SPDX-License-Identifier: MIT
#include "observe/random.h"

#include "numeric/numeric.h"
#include "numeric/real.h"

namespace torvel::observe {
namespace {

// k must lie between 1 and 63: with 0 or 64 one of the shifts would be by 64 bits, which C++
// leaves undefined.
std::uint64_t rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

std::uint64_t splitMix64(std::uint64_t& state) {
  state += 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

double uniformOf(std::uint64_t x) {
  return static_cast<double>(x >> 11) * 0x1p-53;
}

Random::Random(std::uint64_t seed) {
  std::uint64_t state = seed;
  for (std::uint64_t& word : s_) word = splitMix64(state);
}

std::uint64_t Random::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

double Random::uniform() {
  return uniformOf(next());
}

double Random::gaussian() {
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  // -2 ln 2, rounded to the 64-bit significand.
  static const Ext kMinusTwoLn2 = Ext::fromParts(true, -63, 0xb17217f7d1cf79acULL);
  double u = 0;
  double v = 0;
  double s = 0;
  do {
    // Keep the two draws in separate statements, u first: swapping them would change the numbers a
    // seed gives.
    u = 2 * uniform() - 1;
    v = 2 * uniform() - 1;
    s = u * u + v * v;
  } while (!(s > 0 && s < 1));
  // Here 0 < s < 1, so the logarithm is negative, its product with the negative constant positive
  // and the root real. For s = 0.5, q is about 2.77 and f about 1.67.
  const Ext q = (num::log2(Ext(s)) * kMinusTwoLn2) / Ext(s);
  const double f = real::sqrt(q.toDouble());
  spare_ = v * f;
  haveSpare_ = true;
  return u * f;
}

}  // namespace torvel::observe
