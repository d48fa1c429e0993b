// SPDX-License-Identifier: MIT
#include "numeric/elementary_fast.h"

namespace torvel::num {
namespace {

using namespace elementary;

// The fast evaluation of sin x or cos x alone, with its error bound.
bool fastSinCos(Ext x, bool cosine, detail::FastResult& out) {
  SinCosParts p;
  if (!sinCosParts(x, p)) return false;
  ExtPair v = cosine != p.swap ? p.c : p.s;
  if (cosine ? p.cosNegative : p.sinNegative) v = negate(v);
  out = {v.hi, v.lo, kSinCosError, 0};
  return true;
}

}  // namespace

namespace detail {

bool fastEvaluation(Function f, Ext v, FastResult& out) {
  switch (f) {
    case Function::sin:
      return fastSinCos(v, false, out);
    case Function::cos:
      return fastSinCos(v, true, out);
    case Function::atan:
      return elementary::fastAtan(v, out);
    case Function::exp2:
      return elementary::fastExp2(v, out);
    case Function::log2:
      return elementary::fastLog2(v, out);
  }
  return false;
}

}  // namespace detail
}  // namespace torvel::num
