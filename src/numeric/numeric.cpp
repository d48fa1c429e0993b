#include "numeric/numeric.h"

#include <cfenv>
#include <cmath>
#include <limits>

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
int currentStatement() {
  return current_statement;
}

void raise(ErrorCode code) {
  throw RunError(code, current_statement);
}

float store(Ext v) {
  if (std::isnan(v)) raise(ErrorCode::invalidArgument);
  if (std::isinf(v)) raise(ErrorCode::overflow);
  const float stored = static_cast<float>(v);
  if (std::isinf(stored)) raise(ErrorCode::overflow);
  return stored;
}

Ext div(Ext dividend, Ext divisor) {
  if (divisor == 0) raise(ErrorCode::divisionByZero);
  const Ext q = dividend / divisor;
  if (std::isinf(q)) raise(ErrorCode::overflow);
  return q;
}

Ext root(Ext v) {
  if (v < 0) raise(ErrorCode::invalidArgument);
  return std::sqrt(v);
}

Ext power(Ext base, Ext exponent) {
  if (exponent == std::floor(exponent) && std::fabs(exponent) < 65536) {
    auto n = static_cast<long>(std::fabs(exponent));
    Ext result = 1;
    for (long i = 0; i < n; ++i) result *= base;
    if (std::isinf(result)) raise(ErrorCode::overflow);
    return exponent < 0 ? div(1, result) : result;
  }
  if (base < 0) raise(ErrorCode::invalidArgument);
  if (base == 0) {
    if (exponent < 0) raise(ErrorCode::divisionByZero);
    return 0;
  }
  const Ext result = std::exp2(exponent * std::log2(base));
  if (std::isinf(result)) raise(ErrorCode::overflow);
  return result;
}

Ext roundHalfEven(Ext v) {
  // The default rounding mode is to nearest, ties to even; rint honours it (the inexact flag it may
  // raise is never read).
  return std::rint(v);
}

int toInt16(Ext v) {
  if (std::isnan(v)) raise(ErrorCode::invalidArgument);
  const Ext r = roundHalfEven(v);
  if (r < -32768 || r > 32767) raise(ErrorCode::overflow);
  // r is a whole number that a double holds exactly. Converting through the double spares the
  // switch of the x87 control word that a direct conversion costs: it stalls the processor for
  // longer than the drawing of a small primitive takes.
  return static_cast<int>(static_cast<double>(r));
}

namespace {

// pi/2 in three parts: the first two with 40-bit significands, so that k times them is exact
// for |k| < 2^23, the third to full precision. Reducing by them keeps about 120 bits of pi/2,
// far more than the extended result needs, and avoids the library's general reduction, which
// is slow for every argument beyond pi/4.
constexpr Ext kHalfPi1 = 0xc90fdaa221p-39L;
constexpr Ext kHalfPi2 = 0x34611a6263p-78L;
constexpr Ext kHalfPi3 = 0x3145c06e0e689481p-142L;
constexpr Ext kReductionLimit = 0x1p22L;

// Writes v as k * pi/2 + r with |r| <= pi/4 (about); returns k mod 4.
int reduceQuadrant(Ext v, Ext& r) {
  const Ext k = std::rint(v * (1 / (kHalfPi1 + kHalfPi2)));
  r = ((v - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
  return static_cast<int>(static_cast<long long>(k) & 3);
}

}  // namespace

Ext sin(Ext v) {
  if (!(std::fabs(v) < kReductionLimit)) return std::sin(v);
  Ext r;
  switch (reduceQuadrant(v, r)) {
    case 0:
      return std::sin(r);
    case 1:
      return std::cos(r);
    case 2:
      return -std::sin(r);
    default:
      return -std::cos(r);
  }
}

Ext cos(Ext v) {
  if (!(std::fabs(v) < kReductionLimit)) return std::cos(v);
  Ext r;
  switch (reduceQuadrant(v, r)) {
    case 0:
      return std::cos(r);
    case 1:
      return -std::sin(r);
    case 2:
      return -std::cos(r);
    default:
      return std::sin(r);
  }
}
Ext atan(Ext v) {
  return std::atan(v);
}

}  // namespace num
}  // namespace torvel
