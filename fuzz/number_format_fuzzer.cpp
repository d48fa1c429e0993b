// SPDX-License-Identifier: MIT
// Any single-precision value (and the quotient value / 90 that the radii are shown as) through
// the standard number text and the four output masks of the parameter panel.
//
// The standard text has its sign place, at most 16 significant digits that agree with the
// value to half a unit of the 16th, the notation its size asks for, no trailing zeros and a
// trailing space. A masked value is either its field of 5 characters, rounded to the mask's
// places, and the tail, or the "%" form with the unrounded standard text; it is the "%" form
// exactly when the rounded value has no room in the field. One mask lays out a value the same
// way every time. Where the C library's digits are the correctly rounded ones (x87 long
// double), the text shows exactly those.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "check.h"
#include "numeric/numeric.h"
#include "screen/number_format.h"

namespace {

using torvel::Ext;
using torvel::fuzz::check;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t digitRun(std::string_view s, std::size_t from) {
  std::size_t i = from;
  while (i < s.size() && isDigit(s[i])) ++i;
  return i - from;
}

Ext readBack(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const Ext value = Ext::fromLongDouble(std::strtold(copy.c_str(), &end));
  check(end == copy.c_str() + copy.size(),
        [&] { return "a number text does not read back: " + copy; });
  return value;
}

// Checks the standard text of `value` and returns its magnitude as written.
Ext checkNumberText(Ext value, const std::string& text) {
  const std::string quoted = "\"" + text + "\"";
  check(text.size() >= 3 && text.back() == ' ', [&] { return "no trailing space in " + quoted; });
  if (value == 0) {
    check(text == " 0 ", [&] { return "zero is not \" 0 \" but " + quoted; });
    return 0;
  }
  check(text[0] == (value < 0 ? '-' : ' '), [&] { return "wrong sign place in " + quoted; });
  const std::string_view body = std::string_view(text).substr(1, text.size() - 2);

  // Fixed: digits, then "." and digits. E notation: a digit, "." and digits, "E", a sign and
  // three digits.
  const std::size_t e = body.find('E');
  const std::string_view mantissa = body.substr(0, e);
  const std::size_t intDigits = digitRun(mantissa, 0);
  const bool point = intDigits < mantissa.size();
  std::size_t fracDigits = 0;
  if (point) {
    check(mantissa[intDigits] == '.', [&] { return "stray character in " + quoted; });
    fracDigits = digitRun(mantissa, intDigits + 1);
    check(intDigits + 1 + fracDigits == mantissa.size() && fracDigits > 0,
          [&] { return "malformed digits in " + quoted; });
    check(mantissa.back() != '0', [&] { return "trailing zero in " + quoted; });
  }
  check(intDigits + fracDigits >= 1, [&] { return "no digits in " + quoted; });
  check(intDigits == 0 || mantissa[0] != '0', [&] { return "leading zero in " + quoted; });
  if (intDigits == 0)
    check(mantissa[1] != '0', [&] { return "a fixed text below 0.1 in " + quoted; });

  const Ext magnitude = readBack(body);
  if (e == std::string_view::npos) {
    check(intDigits + fracDigits <= 16, [&] { return "more than 16 digits in " + quoted; });
    check(magnitude >= Ext(1) / 10 && magnitude < 1e16,
          [&] { return "fixed notation out of its range in " + quoted; });
  } else {
    check(intDigits == 1, [&] { return "E notation without one leading digit in " + quoted; });
    check(intDigits + fracDigits <= 16, [&] { return "more than 16 digits in " + quoted; });
    const std::string_view exponent = body.substr(e + 1);
    check(exponent.size() == 4 && (exponent[0] == '+' || exponent[0] == '-') &&
              digitRun(exponent, 1) == 3,
          [&] { return "the exponent does not have a sign and three digits in " + quoted; });
    check(magnitude < Ext(1) / 10 || magnitude >= 1e16,
          [&] { return "E notation inside the fixed range in " + quoted; });
  }
  // Sixteen significant digits: half a unit of the 16th digit at most (a tie is exactly half
  // a unit away), and the digits read back are themselves rounded to an extended real.
  const Ext exact = torvel::num::fabs(value);
  check(torvel::num::fabs(magnitude - exact) <= exact * (5e-16 + 1e-18),
        [&] { return "the digits are not the value's in " + quoted; });
  return magnitude;
}

struct Mask {
  std::string_view text;
  int intPlaces;
  int fracPlaces;
  std::string_view tail;
};

constexpr Mask kMasks[] = {
    {"##.## deg", 2, 2, " deg"},
    {"###.# deg", 3, 1, " deg"},
    {"##.##", 2, 2, ""},
    {"##.## ", 2, 2, " "},
};
constexpr int kFieldWidth = 5;

void checkMasked(const Mask& mask, Ext value, const std::string& standard,
                 const std::string& result) {
  const std::string context = "\"" + result + "\" by \"" + std::string(mask.text) + "\"";
  const Ext magnitude = torvel::num::fabs(value);
  const Ext half = 0.5 * std::pow(10.0, -mask.fracPlaces);
  // The field holds 10^I (10^(I-1) with a minus sign) once the value is rounded.
  const Ext room = std::pow(10.0, value < 0 ? mask.intPlaces - 1 : mask.intPlaces) - half;
  const Ext tolerance = magnitude * 1e-15 + 1e-30;

  if (!result.empty() && result[0] == '%') {
    const std::string unrounded = standard.substr(standard[0] == ' ' ? 1 : 0);
    check(result == "%" + unrounded + std::string(mask.tail),
          [&] { return "the \"%\" form is not the standard text: " + context; });
    check(magnitude >= room - tolerance,
          [&] { return "a value that fits was given the \"%\" form: " + context; });
    return;
  }
  check(magnitude < room + tolerance,
        [&] { return "a value too wide was laid out in its field: " + context; });
  check(result.size() == kFieldWidth + mask.tail.size() &&
            std::string_view(result).substr(kFieldWidth) == mask.tail,
        [&] { return "the field is not 5 characters and the tail: " + context; });
  const std::string_view field = std::string_view(result).substr(0, kFieldWidth);
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  const bool minus = i < field.size() && field[i] == '-';
  if (minus) ++i;
  const std::size_t intDigits = digitRun(field, i);
  check(intDigits >= 1 && static_cast<int>(intDigits) <= mask.intPlaces,
        [&] { return "wrong integer digits: " + context; });
  check(intDigits == 1 || field[i] != '0', [&] { return "leading zero in the field: " + context; });
  check(i + intDigits < field.size() && field[i + intDigits] == '.' &&
            static_cast<int>(digitRun(field, i + intDigits + 1)) == mask.fracPlaces &&
            i + intDigits + 1 + static_cast<std::size_t>(mask.fracPlaces) == field.size(),
        [&] { return "the field does not end in the mask's decimal places: " + context; });

  const Ext shown = readBack(field.substr(minus ? i - 1 : i));
  check(torvel::num::fabs(shown - value) <= half + tolerance,
        [&] { return "the field is not the value rounded: " + context; });
  // A negative value keeps its minus sign even when it rounds to 0, unless it is too small to
  // be more than a rounding remainder.
  if (minus)
    check(value < 0, [&] { return "a minus sign on a value that is not negative: " + context; });
  if (value < 0 && magnitude >= 1e-36)
    check(minus, [&] { return "a negative value lost its sign: " + context; });
  if (magnitude < 9.9e-37)
    check(!minus, [&] { return "a rounding remainder kept a sign: " + context; });
}

// Where long double is the x87 format, printf's "%.15Le" rounds the exact value to 16 digits
// correctly, ties to even: the text must show exactly its digits and exponent.
void checkExactDigits(Ext value, const std::string& text) {
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  if (value == 0) return;
  const Ext::Parts p = value.parts();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15Le",
                std::ldexp(static_cast<long double>(p.significand), p.exponent - 63));
  std::string expected(1, buffer[0]);
  expected.append(buffer + 2, 15);
  expected.erase(expected.find_last_not_of('0') + 1);
  const int exponent = std::atoi(buffer + 18);

  std::string shown;
  for (char c : text.substr(0, text.find('E'))) {
    if (isDigit(c)) shown += c;
  }
  shown.erase(shown.find_last_not_of('0') + 1);  // the zeros of a whole number
  int shownExponent = exponent;
  if (const std::size_t e = text.find('E'); e != std::string::npos) {
    shownExponent = std::atoi(text.c_str() + e + 1);
  } else {
    const std::size_t point = text.find('.');
    const std::size_t intDigits = (point == std::string::npos ? text.size() - 1 : point) - 1;
    shownExponent = intDigits == 0 ? -1 : static_cast<int>(intDigits) - 1;
  }
  check(shown == expected && shownExponent == exponent, [&] {
    return "\"" + text + "\" does not show the digits " + buffer + " of the exact value";
  });
#else
  (void)value;
  (void)text;
#endif
}

void checkValue(Ext value, Ext other) {
  const std::string standard = torvel::screen::numberText(value);
  checkNumberText(value, standard);
  checkExactDigits(value, standard);
  for (const Mask& mask : kMasks) {
    torvel::screen::UsingMask using_;
    using_.setMask(mask.text);
    const std::string first = using_.formatNumber(value);
    checkMasked(mask, value, standard, first);
    check(using_.formatNumber(value) == first, "a mask laid out the same value differently");
    using_.formatNumber(other);
    check(using_.formatNumber(value) == first, "a mask changed after laying out another value");
  }
}

float floatAt(const std::uint8_t* data) {
  float value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(float)) return 0;
  const float value = floatAt(data);
  // The program never formats a value that is not finite.
  if (!std::isfinite(value)) return 0;
  float other = 0.5f;
  if (size >= 2 * sizeof(float) && std::isfinite(floatAt(data + sizeof(float)))) {
    other = floatAt(data + sizeof(float));
  }
  checkValue(torvel::num::widen(value), torvel::num::widen(other));
  // The radii are shown as the stored pixels over the semimajor axis, formed at extended
  // precision.
  checkValue(torvel::num::widen(value) / 90, torvel::num::widen(other));
  return 0;
}
