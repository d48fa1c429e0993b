// SPDX-License-Identifier: MIT
// Number formatting: the standard number text and output masks.
//
// The mask never looks at the binary value itself. It reads the standard text (16 significant
// digits of the exact value) back as a digit string and rounds that string to its field, so
// the panel and the "%" form of a number that does not fit always agree digit for digit.
#include "screen/number_format.h"

#include <cstdlib>
#include <string>

#include "numeric/decimal.h"

namespace torvel::screen {
namespace {

constexpr std::size_t kMaxMaskLength = 255;
constexpr int kSignificantDigits = 16;
// Below this decimal exponent a mask shows a plain 0: such a number is no more than a rounding
// remainder, and laying it out would mean a digit string dozens of zeros long.
constexpr int kSmallestMaskExponent = -36;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The digits with the trailing zeros removed.
std::string_view withoutTrailingZeros(std::string_view digits) {
  const std::size_t last = digits.find_last_not_of('0');
  return last == std::string_view::npos ? std::string_view{} : digits.substr(0, last + 1);
}

// "." and the fraction digits, or nothing when no fraction digit remains.
void appendFraction(std::string& text, std::string_view digits) {
  const std::string_view fraction = withoutTrailingZeros(digits);
  if (fraction.empty()) return;
  text += '.';
  text += fraction;
}

// A field starts at a "#", or at a "." that a "#" follows.
bool fieldStartsAt(std::string_view mask, std::size_t i) {
  return mask[i] == '#' || (mask[i] == '.' && i + 1 < mask.size() && mask[i + 1] == '#');
}

std::size_t findField(std::string_view mask, std::size_t from) {
  for (std::size_t i = from; i < mask.size(); ++i) {
    if (fieldStartsAt(mask, i)) return i;
  }
  return std::string_view::npos;
}

// One field of a mask: I digit places before the point, F after it, W characters wide.
struct Field {
  std::size_t end = 0;  // index just past the field
  int intPlaces = 0;
  int fracPlaces = 0;
  int width = 0;
};

// Reads the field starting at `begin`. A second "." is not part of the field but literal text
// after it, so "##.##." ends its output with a full stop.
Field readField(std::string_view mask, std::size_t begin) {
  Field field;
  bool point = false;
  std::size_t i = begin;
  for (; i < mask.size(); ++i) {
    if (mask[i] == '#') {
      ++(point ? field.fracPlaces : field.intPlaces);
    } else if (mask[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  field.end = i;
  field.width = field.intPlaces + field.fracPlaces + (point ? 1 : 0);
  return field;
}

// A number as a plain digit string: the first `intDigits` digits stand before the point.
struct PlainNumber {
  bool negative = false;
  std::string digits;
  int intDigits = 0;

  int fracDigits() const { return static_cast<int>(digits.size()) - intDigits; }
};

// Reads a standard number text (leading space already dropped) and moves the point by its
// exponent, supplying zeros where the digits run out.
PlainNumber toPlain(std::string_view text) {
  PlainNumber number;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    number.negative = true;
    ++i;
  }
  bool point = false;
  for (; i < text.size() && (isDigit(text[i]) || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      point = true;
    } else {
      number.digits += text[i];
      if (!point) ++number.intDigits;
    }
  }
  int exponent = 0;
  if (i < text.size() && text[i] == 'E') {
    const bool negativeExponent = i + 1 < text.size() && text[i + 1] == '-';
    for (i += 2; i < text.size() && isDigit(text[i]); ++i)
      exponent = exponent * 10 + (text[i] - '0');
    if (negativeExponent) exponent = -exponent;
  }
  if (exponent < kSmallestMaskExponent) return PlainNumber{false, "0", 1};

  number.intDigits += exponent;
  const int length = static_cast<int>(number.digits.size());
  if (number.intDigits > length) number.digits.append(number.intDigits - length, '0');
  if (number.intDigits < 0) {
    number.digits.insert(0, -number.intDigits, '0');
    number.intDigits = 0;
  }
  return number;
}

// Brings the fraction to `places` digits. Rounding looks only at the first dropped digit and
// works on the magnitude, so halves go away from zero.
void roundFraction(PlainNumber& number, int places) {
  const int fracDigits = number.fracDigits();
  if (places >= fracDigits) {
    number.digits.append(places - fracDigits, '0');
    return;
  }
  const std::size_t keep = number.intDigits + places;
  const bool roundUp = number.digits[keep] >= '5';
  number.digits.resize(keep);
  if (!roundUp) return;
  for (std::size_t i = keep; i-- > 0;) {
    if (number.digits[i] != '9') {
      ++number.digits[i];
      return;
    }
    number.digits[i] = '0';
  }
  // The carry ran out of the first digit (or there was no kept digit at all).
  number.digits.insert(0, 1, '1');
  ++number.intDigits;
}

}  // namespace

std::string numberText(Ext value) {
  // The system never formats a non-finite value; should one arrive, it is the same fault as
  // storing it would be.
  if (value.isNaN()) num::raise(ErrorCode::invalidArgument);
  if (value.isInf()) num::raise(ErrorCode::overflow);

  const Ext magnitude = num::fabs(value);
  // Zero and the extended subnormals, which no longer carry a full significand, print as 0.
  // A single-precision subnormal is a normal extended real and still prints its digits.
  static const Ext kSmallestNormal = Ext::fromParts(false, -16382, 1);
  if (magnitude < kSmallestNormal) return " 0 ";

  // The exact binary value rounded to 16 digits, to nearest with ties to even:
  // "dddddddddddddddd" and the exponent of the first digit.
  const num::DecimalDigits decimal = num::toDecimal(magnitude, kSignificantDigits);
  const std::string digits = std::to_string(decimal.digits);
  const int exponent = decimal.exponent;

  std::string text(1, value < 0 ? '-' : ' ');
  // The notation follows the rounded digits, not the exact value: 0.09999999999999999x prints
  // as ".1" and 9999999999999999.5 as "1E+016", so the text always shows exactly what the
  // digits say and never needs a 17th digit.
  if (exponent >= -1 && exponent < kSignificantDigits) {
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    text.append(digits, 0, intDigits);
    appendFraction(text, std::string_view(digits).substr(intDigits));
  } else {
    text += digits[0];
    appendFraction(text, std::string_view(digits).substr(1));
    text += exponent < 0 ? "E-" : "E+";
    // Three exponent digits cover every single-precision value; an extended real whose
    // exponent needs four keeps all of them rather than lose one.
    const std::string exponentDigits = std::to_string(std::abs(exponent));
    if (exponentDigits.size() < 3) text.append(3 - exponentDigits.size(), '0');
    text += exponentDigits;
  }
  text += ' ';
  return text;
}

void UsingMask::setMask(std::string_view mask) {
  if (mask.size() > kMaxMaskLength) num::raise(ErrorCode::invalidArgument);
  maskText_.assign(mask);
  maskPosition_ = 0;
}

std::string UsingMask::formatNumber(Ext value) {
  const std::string_view mask = maskText_;
  // maskPosition_ is 0 or the start of a field, so this finds no field only when the mask has
  // none at all: a number cannot be laid out by such a mask, which is an invalid argument.
  const std::size_t fieldBegin = findField(mask, maskPosition_);
  if (fieldBegin == std::string_view::npos) num::raise(ErrorCode::invalidArgument);

  std::string out(mask.substr(maskPosition_, fieldBegin - maskPosition_));
  const Field field = readField(mask, fieldBegin);

  std::string text = numberText(value);
  if (text.front() == ' ') text.erase(0, 1);
  PlainNumber number = toPlain(text);
  roundFraction(number, field.fracPlaces);

  bool fits = number.intDigits <= field.intPlaces;
  if (fits) {
    std::string body;
    if (number.negative) body += '-';
    if (number.intDigits > 0) {
      body.append(number.digits, 0, number.intDigits);
    } else if (field.intPlaces >= 1) {
      body += '0';
    }
    if (field.fracPlaces > 0) {
      body += '.';
      body.append(number.digits, number.intDigits);
    }
    // The minus sign takes one of the field's places; when it finds none, the number does not
    // fit after all.
    fits = static_cast<int>(body.size()) <= field.width;
    if (fits) {
      out.append(field.width - body.size(), ' ');
      out += body;
    }
  }
  if (!fits) {
    // The unrounded number text shows what the field could not hold, trailing space included.
    out += '%';
    out += text;
  }

  // The tail runs to the next field or to the end of the mask; at the end the mask starts
  // over, so one mask lays out a run of numbers the same way.
  const std::size_t next = findField(mask, field.end);
  const std::size_t tailEnd = next == std::string_view::npos ? mask.size() : next;
  out.append(mask.substr(field.end, tailEnd - field.end));
  maskPosition_ = next == std::string_view::npos ? 0 : next;
  return out;
}

}  // namespace torvel::screen
