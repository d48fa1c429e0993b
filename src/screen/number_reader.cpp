// SPDX-License-Identifier: MIT
// Reading the items of a typed line.
//
// A number item is either a whole number in base 16, 8 or 2 after "&", or a decimal number
// of at most 18 digits with an optional exponent. Anything that does not make a complete,
// in-range number reads as 0: the parameter dialogue takes what the user typed and never
// complains about it.
#include "screen/number_reader.h"

#include <cstdint>

#include "numeric/decimal.h"

namespace torvel::screen {
namespace {

constexpr std::size_t kMaxDecimalDigits = 18;  // 10^18 - 1 still fits a 64-bit integer
constexpr int kMaxExponent = 324;
constexpr int kMaxPower = 306;
constexpr unsigned kMaxBasedValue = 65535;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The value of `c` as a digit of `base`, or -1 when it is none.
int digitValue(char c, int base) {
  int value = -1;
  if (isDigit(c)) {
    value = c - '0';
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  }
  return value < base ? value : -1;
}

// A number as read, and whether the text made a complete, in-range number (else it reads as 0).
struct ReadNumber {
  Ext value = 0;
  bool valid = false;
};

// "&H1F", "&O17", "&Q17", "&17", "&B101": an unsigned 16-bit number taken as signed, so that
// "&HFFFF" is -1. Position stands on the "&".
ReadNumber readBasedNumber(std::string_view line, std::size_t& position) {
  ++position;
  int base = 8;
  if (position < line.size()) {
    switch (line[position]) {
      case 'H':
      case 'h':
        base = 16;
        ++position;
        break;
      case 'O':
      case 'o':
      case 'Q':
      case 'q':
        ++position;
        break;
      case 'B':
      case 'b':
        base = 2;
        ++position;
        break;
      default:
        break;
    }
  }
  unsigned value = 0;
  bool anyDigit = false;
  bool tooLarge = false;
  for (int digit; position < line.size() && (digit = digitValue(line[position], base)) >= 0;
       ++position) {
    anyDigit = true;
    // Once too large the value stays invalid, but the remaining digits still belong to it.
    if (!tooLarge) {
      value = value * base + digit;
      tooLarge = value > kMaxBasedValue;
    }
  }
  if (!anyDigit || tooLarge) return {};
  return {value > 32767 ? Ext(value) - 65536 : Ext(value), true};
}

// An optional sign, digits with at most one point, an optional exponent. Reading takes the
// whole shape first and judges it afterwards, so a number that is too long or out of range
// is passed over completely and reads as 0.
ReadNumber readDecimalNumber(std::string_view line, std::size_t& position) {
  bool negative = false;
  if (position < line.size() && (line[position] == '+' || line[position] == '-')) {
    negative = line[position] == '-';
    ++position;
  }
  std::string digits;
  int fracDigits = 0;
  bool point = false;
  for (; position < line.size(); ++position) {
    const char c = line[position];
    if (isDigit(c)) {
      digits += c;
      if (point) ++fracDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return {};
  bool valid = digits.size() <= kMaxDecimalDigits;

  int exponent = 0;
  if (position < line.size() && isExponentLetter(line[position])) {
    ++position;
    bool negativeExponent = false;
    if (position < line.size() && (line[position] == '+' || line[position] == '-')) {
      negativeExponent = line[position] == '-';
      ++position;
    }
    bool anyDigit = false;
    bool tooLarge = false;
    for (; position < line.size() && isDigit(line[position]); ++position) {
      anyDigit = true;
      if (!tooLarge) {
        exponent = exponent * 10 + (line[position] - '0');
        tooLarge = exponent > kMaxExponent;
      }
    }
    valid = valid && anyDigit && !tooLarge;
    if (negativeExponent) exponent = -exponent;
  }
  const int power = exponent - fracDigits;
  if (!valid || power < -kMaxPower || power > kMaxPower) return {};

  // A zero reads as plain 0: a typed "-0" must not turn into a negative zero, which would
  // change the sign of angles worked out from it later.
  if (digits.find_first_not_of('0') == std::string::npos) return {Ext(0), true};
  // At most 18 digits fit a 64-bit integer; the conversion rounds digits * 10^power exactly
  // to the nearest extended real, which a product of the digits and a power of ten would not
  // always do.
  std::uint64_t value = 0;
  for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return {num::fromDecimal(negative, value, power), true};
}

ReadNumber readNumber(std::string_view line, std::size_t& position) {
  return position < line.size() && line[position] == '&' ? readBasedNumber(line, position)
                                                         : readDecimalNumber(line, position);
}

}  // namespace

void skipBlanks(std::string_view line, std::size_t& position) {
  while (position < line.size() &&
         (line[position] == ' ' || line[position] == '\t' || line[position] == '\n')) {
    ++position;
  }
}

Ext readNumberItem(std::string_view line, std::size_t& position) {
  skipBlanks(line, position);
  const Ext value = readNumber(line, position).value;
  skipBlanks(line, position);
  if (position < line.size() && line[position] == ',') {
    ++position;
    skipBlanks(line, position);
  }
  return value;
}

std::optional<Ext> readWholeNumber(std::string_view text) {
  std::size_t position = 0;
  skipBlanks(text, position);
  const ReadNumber number = readNumber(text, position);
  skipBlanks(text, position);
  if (!number.valid || position != text.size()) return std::nullopt;
  return number.value;
}

std::string readTextItem(std::string_view line, std::size_t& position) {
  skipBlanks(line, position);
  std::string item;
  if (position < line.size() && line[position] == '"') {
    ++position;
    // A quote that is never closed takes the rest of the line: the user plainly meant all of
    // it, and there is nothing after it to give back.
    const std::size_t close = line.find('"', position);
    const std::size_t end = close == std::string_view::npos ? line.size() : close;
    item.assign(line.substr(position, end - position));
    position = close == std::string_view::npos ? line.size() : close + 1;
    skipBlanks(line, position);
  } else {
    const std::size_t comma = line.find(',', position);
    const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    item.assign(line.substr(position, end - position));
    position = end;
  }
  if (position < line.size() && line[position] == ',') ++position;
  return item;
}

}  // namespace torvel::screen
