// SPDX-License-Identifier: MIT
// The random numbers of the simulated observations, the same bits on every build, so that a
// seed names one file for good: a teacher gives every student a seed and can make any
// student's file again. The standard library's distributions are computed differently by
// different libraries, so none of them is used; every step is written out here and can be
// reproduced by another program.
//
// Seeding. SplitMix64 with the state `seed` gives four successive outputs, which are the
// state s[0], s[1], s[2], s[3] of xoshiro256**. One SplitMix64 output (all arithmetic modulo
// 2^64):
//   state += 0x9e3779b97f4a7c15
//   z = state
//   z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9
//   z = (z ^ (z >> 27)) * 0x94d049bb133111eb
//   output z ^ (z >> 31)
//
// Raw numbers. xoshiro256** (Blackman and Vigna, 2018), rotl the left rotation of 64 bits:
//   result = rotl(s[1] * 5, 7) * 9
//   t = s[1] << 17
//   s[2] ^= s[0]; s[3] ^= s[1]; s[1] ^= s[2]; s[0] ^= s[3]
//   s[2] ^= t; s[3] = rotl(s[3], 45)
//   output result
//
// Uniform deviates. One raw number x gives the double (x >> 11) * 2^-53, in [0, 1), exact.
//
// Gaussian deviates (mean 0, standard deviation 1), by Marsaglia's polar method. Repeat:
// take two uniform deviates a and b (in that order), u = 2a - 1 and v = 2b - 1 (both exact in
// double), s = u*u + v*v (double, each operation rounded, no fused multiply-add); until
// 0 < s < 1. Then, in a binary format with a 64-bit significand (the x87 extended format;
// MPFR at precision 64 gives the same), each operation correctly rounded to nearest, ties to
// even:
//   L = log2(s), correctly rounded
//   q = (L * c) / s, where c = -2 ln 2 rounded to 64 bits: -0xb17217f7d1cf79ac * 2^-63
// and then, in double: f = sqrt(q rounded to double) (the IEEE square root). The pair is
// u * f and v * f (each rounded to double): gaussian() returns u * f, the next call v * f
// without drawing, the call after that draws a new pair.
#pragma once

#include <cstdint>

namespace torvel::observe {

// One SplitMix64 output, as above; advances `state`.
std::uint64_t splitMix64(std::uint64_t& state);

// The uniform deviate of a raw number: (x >> 11) * 2^-53.
double uniformOf(std::uint64_t x);

class Random {
 public:
  explicit Random(std::uint64_t seed);

  // The next raw 64-bit number of xoshiro256**.
  std::uint64_t next();
  // A uniform deviate in [0, 1).
  double uniform();
  // A Gaussian deviate of mean 0 and standard deviation 1.
  double gaussian();

 private:
  std::uint64_t s_[4] = {};
  double spare_ = 0;
  bool haveSpare_ = false;
};

}  // namespace torvel::observe
