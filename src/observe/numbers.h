// SPDX-License-Identifier: MIT
// Decimal text and doubles, both ways, the same on every build: the observing commands read
// numbers from files and options and write them into CSV and reports, and the C library's
// conversions are not the same everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numeric/numeric.h"

namespace torvel::observe {

// A decimal number: an optional sign, digits with an optional point (at least one digit), an
// optional exponent (e, E, or Fortran's d or D, an optional sign, digits). Nothing else, not
// even blanks; no infinities or NaNs. Significant digits beyond the 19th are dropped (with the
// places they fill); the value is the digits' rounded to Ext, then to double.
struct Decimal {
  enum class Kind { number, notANumber, beyondDouble };
  Kind kind = Kind::notANumber;
  Ext value;              // the number rounded to Ext
  double rounded = 0;     // and to double
  bool negative = false;  // a minus sign before a digit that is not 0
};
Decimal scanDecimal(std::string_view text);

// The number of `text` as scanDecimal reads it, when it is one and finite as a double. For the
// files' fields and the command line's numbers, such as --period.
std::optional<double> readReal(std::string_view text);

// v as text. With `significant` digits (1 to 17): as C's "%.{significant}g" writes it, but with
// trailing zeros dropped (fixed notation for decimal exponents from -4 to significant - 1, else
// 1.5e-07). Without: the fewest digits that read back as the same double, here and in any
// correctly rounding reader, laid out as Python writes a float (fixed notation for exponents from
// -4 to 15: 0.1, 2459000.501388889, 1e-05, 1e+16). "nan", "inf", "-inf" and "-0" for those.
std::string formatReal(double v, int significant = 0);

}  // namespace torvel::observe
