// SPDX-License-Identifier: MIT
#include "numeric/numeric.h"

#include <cmath>

namespace torvel {

RunError::RunError(ErrorCode code, int stopPosition)
    : code_(code),
      stopPosition_(stopPosition),
      message_("Error " + std::to_string(static_cast<int>(code)) + " at statement " +
               std::to_string(stopPosition)) {}

namespace num {
namespace {
thread_local int current_statement = 0;
}

void at(int statement) {
  current_statement = statement;
}

void raise(ErrorCode code) {
  throw RunError(code, current_statement);
}

float store(Ext v) {
  if (v.isNaN()) raise(ErrorCode::invalidArgument);
  if (v.isInf()) raise(ErrorCode::overflow);
  const float stored = v.toFloat();
  if (std::isinf(stored)) raise(ErrorCode::overflow);
  return stored;
}

Ext div(Ext dividend, Ext divisor) {
  if (divisor == 0) raise(ErrorCode::divisionByZero);
  const Ext q = dividend / divisor;
  if (q.isInf()) raise(ErrorCode::overflow);
  return q;
}

Ext root(Ext v) {
  if (v < 0) raise(ErrorCode::invalidArgument);
  return sqrt(v);
}

Ext power(Ext base, Ext exponent) {
  if (exponent == floor(exponent) && fabs(exponent) < 65536) {
    const long long n = toInt64(fabs(exponent));
    Ext result = 1;
    for (long long i = 0; i < n; ++i) result *= base;
    if (result.isInf()) raise(ErrorCode::overflow);
    return exponent < 0 ? div(1, result) : result;
  }
  if (base < 0) raise(ErrorCode::invalidArgument);
  if (base == 0) {
    if (exponent < 0) raise(ErrorCode::divisionByZero);
    return 0;
  }
  // The model raises the same base to the same power in every step: the last result is kept.
  struct Last {
    Ext base, exponent, result;
  };
  thread_local Last last{Ext(0), Ext(0), Ext(0)};
  if (base == last.base && exponent == last.exponent) return last.result;
  const Ext result = exp2(exponent * log2(base));
  if (result.isInf()) raise(ErrorCode::overflow);
  last = {base, exponent, result};
  return result;
}

int toInt16(Ext v) {
  if (v.isNaN()) raise(ErrorCode::invalidArgument);
  const Ext r = roundHalfEven(v);
  if (r < -32768 || r > 32767) raise(ErrorCode::overflow);
  // r is a whole number that a double holds exactly. Converting through the double spares the
  // switch of the x87 control word that a direct conversion costs: it stalls the processor for
  // longer than the drawing of a small primitive takes.
  return static_cast<int>(r.toDouble());
}

Ext log10(Ext v) {
  // log10 2 to the full 64 bits.
  static const Ext kLog10Of2 = Ext::fromParts(false, -65, 0x9a209a84fbcff799);
  return log2(v) * kLog10Of2;
}

}  // namespace num
}  // namespace torvel
