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
  // The default rounding mode is to nearest, ties to even; nearbyint honours it.
  return std::nearbyint(v);
}

int toInt16(Ext v) {
  if (std::isnan(v)) raise(ErrorCode::invalidArgument);
  const Ext r = roundHalfEven(v);
  if (r < -32768 || r > 32767) raise(ErrorCode::overflow);
  return static_cast<int>(r);
}

Ext sin(Ext v) {
  return std::sin(v);
}
Ext cos(Ext v) {
  return std::cos(v);
}
Ext atan(Ext v) {
  return std::atan(v);
}

}  // namespace num
}  // namespace torvel
