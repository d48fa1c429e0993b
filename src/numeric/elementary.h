// SPDX-License-Identifier: MIT
// The elementary functions: sine, cosine, arctangent, 2^v and log2 v, each correctly rounded to
// the 64-bit significand of Ext (to nearest, ties to even) for every finite argument.
//
// They are written over Ext's own operations, so every implementation of Ext gives the same
// bits. Each first tries a fast evaluation in pairs of Ext values (about 128 bits, of which the
// last steps keep some 80), which settles the rounding for all but a tiny fraction of the
// arguments; where the result lies too near a rounding boundary for that, an exact fixed-point
// evaluation with several hundred bits decides.
//
// Special values: NaN gives NaN; sin and cos of an infinity are NaN; atan(+-inf) is +-pi/2;
// 2^+inf is +inf and 2^-inf is 0; log2 of 0 is -inf, of a negative value NaN, of +inf +inf.
#pragma once

#include <cstdint>

#include "numeric/ext.h"

namespace torvel::num {

Ext sin(Ext v);
Ext cos(Ext v);
Ext atan(Ext v);
Ext exp2(Ext v);
Ext log2(Ext v);

// The stages one by one, for the tests and the benchmarks.
namespace detail {

enum class Function { sin, cos, atan, exp2, log2 };

// The function f of v, as num::sin and the others compute it.
Ext evaluate(Function f, Ext v);

// The first, fast evaluation of a finite argument outside the special cases the function
// settles by itself: `value` (an unevaluated sum of the two parts) is within
// `relativeError * |value.hi|` of the exact result scaled by 2^-scale (only 2^v has a scale).
// Returns false where the fast evaluation does not apply (its reduction is not precise enough).
struct FastResult {
  Ext hi, lo;
  Ext relativeError;
  int scale = 0;
};
bool fastEvaluation(Function f, Ext v, FastResult& out);

// The precise evaluation with `bits` (288 or 544) fraction bits; false where even that cannot
// decide the rounding.
bool preciseEvaluation(Function f, Ext v, int bits, Ext& out);

// How many times this thread needed a precise evaluation.
std::uint64_t preciseEvaluations();

}  // namespace detail
}  // namespace torvel::num
