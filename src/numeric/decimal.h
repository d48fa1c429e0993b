// SPDX-License-Identifier: MIT
// Exact conversions between decimal numbers and Ext, both ways.
//
// The number reader turns typed digits into an intermediate value and the number text turns an
// intermediate value into 16 significant digits. Both are done here, in exact integer
// arithmetic over the value's binary parts, so that every build gives the same result for the
// same digits, whatever its C library does with decimal text. Neither function knows about
// the text itself: the callers read and write the characters.
#pragma once

#include <cstdint>

#include "numeric/numeric.h"

namespace torvel::num {

// digits * 10^power10 rounded to the nearest Ext, ties to even. A value beyond the largest
// finite Ext is infinity; a value below the normal range rounds to a subnormal or to zero
// (which keeps the sign, as a negative value that underflows is a negative zero). Any power
// is accepted: far beyond the range the result is simply infinity or zero.
Ext fromDecimal(bool negative, std::uint64_t digits, int power10);

// A magnitude as `count` significant decimal digits: value ~ digits * 10^(exponent - count + 1)
// with 10^(count - 1) <= digits < 10^count, so `exponent` is the decimal exponent of the first
// digit, as in 1.234E+005.
struct DecimalDigits {
  std::uint64_t digits = 0;
  int exponent = 0;
};

// The exact value of |v| rounded to `count` significant digits (1 to 19), to nearest with ties
// to even; a carry out of the first digit moves the exponent (9.99...95 becomes 1.00...0E+1).
// v must be finite and not zero; subnormals are converted like every other value.
DecimalDigits toDecimal(Ext v, int count);

}  // namespace torvel::num
