// SPDX-License-Identifier: MIT
// The numeric conventions every part of TORVEL computes by.
//
// Stored values are single-precision reals (`float`). Within one statement the intermediate
// results are extended reals (`Ext`, a 64-bit significand, see ext.h) rounded to nearest; only the
// store rounds to single precision, and it is checked. Division, square root and the general
// power are checked too. A fault raises a RunError that carries the error number and the
// number of the statement in which it occurred; only the program's top level catches it.
//
// This module knows nothing about the screen or the model; it is the one place where the
// arithmetic rules live.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "numeric/elementary.h"
#include "numeric/ext.h"

namespace torvel {

// The run-time error numbers.
enum class ErrorCode : int {
  invalidArgument = 5,
  overflow = 6,
  divisionByZero = 11,
  fillStoreFull = 201,
};

// The one failure the program knows: a statement could not be carried out. Nothing catches
// it but the error stop at the top level.
class RunError : public std::exception {
 public:
  RunError(ErrorCode code, int stopPosition);
  ErrorCode code() const { return code_; }
  int number() const { return static_cast<int>(code_); }
  int stopPosition() const { return stopPosition_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  ErrorCode code_;
  int stopPosition_;
  std::string message_;
};

namespace num {

// Names the statement that runs next, so that a fault in it reports where it happened.
void at(int statement);

// Raises `code` at the current statement.
[[noreturn]] void raise(ErrorCode code);

// Widens a stored value to the intermediate format (exact).
inline Ext widen(float v) {
  return Ext(v);
}

// The checked store: rounds to nearest single precision; a result beyond its range is an
// overflow (6). Results too small become subnormal or zero without a fault.
float store(Ext v);

// Checked division: a divisor of 0 (0/0 included) is error 11.
Ext div(Ext dividend, Ext divisor);

// Correctly rounded square root; a negative argument is error 5.
Ext root(Ext v);

// The general power. A whole-number exponent of magnitude below 65536 is repeated
// multiplication (so x^2 is x * x); any other exponent of a positive base is
// 2^(exponent * log2 base). A negative base to a fractional power is error 5; 0 to a
// negative power is a division by zero (11).
Ext power(Ext base, Ext exponent);

// x * x, the square as the conventions define it.
inline Ext sq(Ext v) {
  return v * v;
}

// The conversion to a 16-bit integer used for drawing: rounds half to even; a result outside
// -32768..32767 is an overflow (6).
int toInt16(Ext v);

// The base-10 logarithm, log2 v times log10 2, both rounded to the intermediate format: the
// same bits on every machine (the trace's magnitude column uses it).
Ext log10(Ext v);

}  // namespace num
}  // namespace torvel
