// SPDX-License-Identifier: MIT
// The intermediate format of every computation: `Ext`, a 64-bit significand and a 15-bit
// exponent (the values, range and subnormals of the x87 extended format), every operation
// rounded to nearest with ties to even.
//
// Two implementations stand behind the one type and give the same bits for every operation:
// the x87 hardware where the compiler's `long double` is that format (the default there), and a
// portable software one everywhere else, or wherever TORVEL_SOFTWARE_EXT is defined. Both live
// in their own namespace, so that a test can hold them side by side; `torvel::Ext` and the
// functions in `torvel::num` name the chosen one.
#pragma once

#include "numeric/ext_hw.h"

#if defined(TORVEL_SOFTWARE_EXT) || !defined(TORVEL_EXT_HAVE_X87)
#include "numeric/ext_sw.h"
#define TORVEL_EXT_IS_SOFTWARE 1
namespace torvel {
namespace ext_impl = ext_sw;
}
#else
namespace torvel {
namespace ext_impl = ext_hw;
}
#endif

namespace torvel {

using Ext = ext_impl::Ext;

namespace num {
// Correctly rounded square root; NaN for a negative argument (num::root checks).
using ext_impl::sqrt;

// v * 2^n, exact unless the result leaves the range (then rounded).
using ext_impl::ldexp;

// The exponent of a finite non-zero value (Parts::exponent for normals).
using ext_impl::ilogb;

// Rounds to the nearest whole number, ties to even.
using ext_impl::roundHalfEven;

// Truncates toward zero; |v| < 2^63.
using ext_impl::toInt64;

using ext_impl::ceil;
using ext_impl::fabs;
using ext_impl::floor;
using ext_impl::trunc;
}  // namespace num

}  // namespace torvel
