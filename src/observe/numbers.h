// SPDX-License-Identifier: MIT
// Decimal text and doubles, both ways, the same on every build: the observing commands read
// numbers from files and options and write them into CSV and reports, and the C library's
// conversions are not the same everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvel::observe {

// A decimal number: an optional sign, digits with an optional point (at least one digit), an
// optional exponent (e or E, an optional sign, digits). Nothing else, not even blanks; no
// infinities or NaNs. Significant digits beyond the 19th are dropped (their value is below
// the double's precision); a value beyond the double's range gives nothing.
std::optional<double> readReal(std::string_view text);

// v as text. With `significant` digits (1 to 17): as C's "%.{significant}g" writes it, but with
// trailing zeros dropped (fixed notation for decimal exponents from -4 to significant - 1, else
// 1.5e-07). Without: the fewest digits that read back as the same double, here and in any
// correctly rounding reader, laid out as Python writes a float (fixed notation for exponents from
// -4 to 15: 0.1, 2459000.501388889, 1e-05, 1e+16). "nan", "inf", "-inf" and "-0" for those.
std::string formatReal(double v, int significant = 0);

}  // namespace torvel::observe
