// SPDX-License-Identifier: MIT
// Single-precision values as text with nine significant digits, the way the trace prints its
// reals: enough digits for every float to read back exactly.
//
// The text is exactly what printf's "%.9g" (and std::to_chars with the general format and
// precision 9) writes for the float's value: the exact value rounded to nine significant
// digits, half to even; fixed notation for decimal exponents from -4 to 8 and scientific
// notation ("1.5e-05", "3.40282347e+38") otherwise; trailing zeros and a bare decimal point
// dropped; "-0", "inf", "-inf", "nan" and "-nan" as printf writes them. It is formed with
// integer arithmetic on the float's bits, without the general conversion of a double that
// printf needs, and allocates nothing.
#pragma once

#include <cstddef>

namespace torvel::num {

// The longest text writeFloat9 writes ("-1.17549435e-38", "-0.000123456789").
inline constexpr std::size_t kFloat9TextMax = 15;
// The room it needs to write in: it copies whole blocks of digits and keeps what counts.
inline constexpr std::size_t kFloat9Room = 20;

// Writes v at out, which has room for kFloat9Room characters; returns the end of the text.
char* writeFloat9(char* out, float v);

// The same for a double: exactly the text of "%.9g", formed the same way for the values a
// trace's computed columns take (about 1e-24 to 1e8), by the general conversion otherwise.
// Writes at most kDouble9TextMax characters.
inline constexpr std::size_t kDouble9TextMax = 16;  // "-1.23456789e-300"
char* writeDouble9(char* out, double v);

}  // namespace torvel::num
