// SPDX-License-Identifier: MIT
// Any bytes as a typed line, read item by item as numbers, as texts and mixed.
//
// A number item is always finite and storing it either works or is an overflow; the read
// position never moves back or past the line's end and passes over every number attempt; a
// number that is not 0 is exactly what the C library makes of the characters it was read
// from. A text item is the piece of the line it stands for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check.h"
#include "numeric/numeric.h"
#include "screen/number_reader.h"

namespace {

using torvel::Ext;
using torvel::fuzz::check;
using torvel::fuzz::fail;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::size_t afterBlanks(std::string_view line, std::size_t position) {
  while (position < line.size() && isBlank(line[position])) ++position;
  return position;
}

// The end of the characters a number item was read from: before the blanks and the comma that
// the reader passes over after it.
std::size_t numberEnd(std::string_view line, std::size_t start, std::size_t position) {
  std::size_t end = position;
  while (end > start && isBlank(line[end - 1])) --end;
  if (end > start && line[end - 1] == ',') {
    --end;
    while (end > start && isBlank(line[end - 1])) --end;
  }
  return end;
}

// What the C library reads from "&H1F", "&O17", "&17" or "&B101": the 16-bit value as signed,
// or 0 beyond 65535.
Ext referenceBased(std::string_view token) {
  std::size_t i = 1;
  int base = 8;
  if (i < token.size()) {
    const char c = token[i];
    if (c == 'H' || c == 'h') {
      base = 16;
      ++i;
    } else if (c == 'B' || c == 'b') {
      base = 2;
      ++i;
    } else if (c == 'O' || c == 'o' || c == 'Q' || c == 'q') {
      ++i;
    }
  }
  const std::string digits(token.substr(i));
  if (digits.empty()) return 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits.c_str(), &end, base);
  check(*end == '\0', "a based number was read from characters that are not its digits");
  if (value > 65535) return 0;
  return value > 32767 ? Ext(value) - 65536 : Ext(value);
}

// Whether a decimal number makes a value other than 0: an optional sign, 1 to 18 digits with
// at most one point, not all of them zeros, and an optional exponent letter with an optional
// sign and at least one digit, the exponent never passing 324 as its digits are read and the
// power of ten it leaves (after the digits behind the point) within -306 to 306.
bool decimalCounts(std::string_view token) {
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  int digits = 0, fracDigits = 0;
  bool point = false, nonZero = false;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (point) ++fracDigits;
      nonZero = nonZero || c != '0';
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  bool valid = digits >= 1 && digits <= 18 && nonZero;
  int exponent = 0;
  if (i < token.size()) {
    const char letter = token[i++];
    check(letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd', [&] {
      return "a number was read over a character it does not contain: \"" + std::string(token) +
             "\"";
    });
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    int exponentDigits = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
      ++exponentDigits;
      if (exponent <= 324) exponent = exponent * 10 + (token[i] - '0');
    }
    check(i == token.size(), [&] {
      return "a number was read over characters it does not contain: \"" + std::string(token) +
             "\"";
    });
    valid = valid && exponentDigits >= 1 && exponent <= 324;
    if (negative) exponent = -exponent;
  }
  const int power = exponent - fracDigits;
  return valid && power >= -306 && power <= 306;
}

// What the C library reads from a decimal number, with the exponent letters D and d as E.
Ext referenceDecimal(std::string_view token) {
  std::string text(token);
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'e';
  }
  char* end = nullptr;
  const Ext value = Ext::fromLongDouble(std::strtold(text.c_str(), &end));
  check(end == text.c_str() + text.size(),
        [&] { return "a number was read from characters that do not make one: \"" + text + "\""; });
  return value;
}

void checkNumberItem(std::string_view line, std::size_t& position) {
  const std::size_t before = position;
  const std::size_t start = afterBlanks(line, position);
  const Ext value = torvel::screen::readNumberItem(line, position);

  check(position >= before && position <= line.size(), "the read position left the line");
  check(position == line.size() || !isBlank(line[position]),
        "a number item left blanks in front of the next item");
  check(value.isFinite(), "a number item is not finite");
  try {
    const float stored = torvel::num::store(value);
    check(std::isfinite(stored), "a stored number item is not finite");
  } catch (const torvel::RunError& error) {
    check(error.code() == torvel::ErrorCode::overflow,
          [&] { return "storing a number item raised " + std::to_string(error.number()); });
  }

  const char first = start < line.size() ? line[start] : '\0';
  const bool attempt = start < line.size() &&
                       std::string_view("&+-.0123456789,").find(first) != std::string_view::npos;
  if (attempt) {
    check(position > start, "a number item did not pass over the number it tried");
  } else {
    check(value == 0, "a number was read where none starts");
    check(position == start, "the position moved past something that is no number");
  }

  // A typed "-0" is a plain 0: a negative zero would turn the sign of angles made from it.
  check(value != 0 || !value.signBit(), "a number item is a negative zero");

  const std::string_view token = line.substr(start, numberEnd(line, start, position) - start);
  if (first == '&') {
    check(value == torvel::num::roundHalfEven(value) && value >= -32768 && value <= 32767,
          "a based number is not a 16-bit whole number");
    check(value == referenceBased(token), [&] {
      return "a based number differs from its digits in \"" + std::string(token) + "\"";
    });
  } else if (attempt && first != ',') {
    if (decimalCounts(token)) {
      check(value == referenceDecimal(token), [&] {
        return "a decimal number is not the nearest real to \"" + std::string(token) + "\"";
      });
    } else {
      check(value == 0, [&] { return "\"" + std::string(token) + "\" read as a number"; });
    }
  }
}

void checkTextItem(std::string_view line, std::size_t& position) {
  const std::size_t before = position;
  const std::size_t start = afterBlanks(line, position);
  const std::string item = torvel::screen::readTextItem(line, position);

  check(position >= before && position <= line.size(), "the read position left the line");
  if (start < line.size()) check(position > start, "a text item did not advance");
  const bool quoted = start < line.size() && line[start] == '"';
  const std::size_t from = quoted ? start + 1 : start;
  check(from + item.size() <= line.size() && line.substr(from, item.size()) == item,
        "a text item is not the piece of the line it was read from");
  if (quoted) {
    check(item.find('"') == std::string::npos, "a quoted text item holds a quote");
  } else {
    check(item.find(',') == std::string::npos, "a text item runs over a comma");
  }
}

// Reads items until the position stops moving; `pattern` chooses number (0) or text (1)
// items in turn by its bits.
void readItems(std::string_view line, std::uint32_t pattern) {
  std::size_t position = 0;
  for (std::size_t item = 0; item <= line.size() + 1; ++item) {
    const std::size_t before = position;
    if ((pattern >> (item % 32)) & 1u) {
      checkTextItem(line, position);
    } else {
      checkNumberItem(line, position);
    }
    if (position == before && position == line.size()) return;
    if (position == before && ((pattern >> (item % 32)) & 1u) == 0) {
      // A number item that does not move would not move again; a text item always does.
      return;
    }
  }
  fail("items were read beyond the number of characters in the line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  readItems(line, 0);            // numbers only
  readItems(line, 0xffffffffu);  // texts only
  std::uint32_t pattern = 0;     // mixed, as chosen by the line's bytes
  for (std::size_t i = 0; i < size && i < 4; ++i) pattern = pattern << 8 | data[i];
  readItems(line, pattern);
  return 0;
}
