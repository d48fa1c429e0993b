// SPDX-License-Identifier: MIT
#include "observe/numbers.h"

#include <cstdint>

#include "numeric/decimal.h"
#include "numeric/real.h"

namespace torvel::observe {

namespace {

constexpr int kMaxSignificantDigits = 19;  // 10^19 - 1 still fits 64 bits
// Far beyond every power of ten the conversion can tell from infinity or zero, and far from
// the range of int however many digits a text holds.
constexpr long kPowerLimit = 100'000'000;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

Decimal scanDecimal(std::string_view text) {
  Decimal out;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t digits = 0;
  int kept = 0;
  long power = 0;
  bool anyDigit = false, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isDigit(c)) {
      anyDigit = true;
      const int d = c - '0';
      if (kept == 0 && d == 0) {
        // A leading zero: not significant, but one place of the fraction all the same.
        if (point) --power;
      } else if (kept < kMaxSignificantDigits) {
        digits = digits * 10 + static_cast<std::uint64_t>(d);
        ++kept;
        if (point) --power;
      } else if (!point) {
        ++power;  // a whole digit dropped still counts a place
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return out;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i++] == '-';
    }
    long exponent = 0;
    bool exponentDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      exponentDigit = true;
      if (exponent < kPowerLimit) exponent = exponent * 10 + (text[i] - '0');
    }
    if (!exponentDigit) return out;
    power += negativeExponent ? -exponent : exponent;
  }
  if (i != text.size()) return out;
  if (power > kPowerLimit) power = kPowerLimit;
  if (power < -kPowerLimit) power = -kPowerLimit;
  out.value = num::fromDecimal(negative, digits, static_cast<int>(power));
  out.rounded = out.value.toDouble();
  out.negative = negative && digits != 0;
  out.kind = real::isFinite(out.rounded) ? Decimal::Kind::number : Decimal::Kind::beyondDouble;
  return out;
}

std::optional<double> readReal(std::string_view text) {
  const Decimal d = scanDecimal(text);
  if (d.kind != Decimal::Kind::number) return std::nullopt;
  return d.rounded;
}

namespace {

// The text of a decimal: `digits` (no trailing zeros) with the first digit at the place
// 10^exponent, in fixed notation when the exponent lies in [-4, fixedBelow), else as
// d.ddde-07 with at least two exponent digits.
std::string layout(bool negative, const std::string& digits, int exponent, int fixedBelow) {
  std::string out;
  if (negative) out += '-';
  const auto count = static_cast<int>(digits.size());
  if (exponent >= -4 && exponent < fixedBelow) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (count <= exponent + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      out.append(digits, 0, whole);
      out += '.';
      out.append(digits, whole, std::string::npos);
    }
    return out;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

std::string digitsOf(const num::DecimalDigits& d) {
  std::string digits = std::to_string(d.digits);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

// Whether v rounded to `count` digits reads back as v, both through this reader (which rounds
// to Ext first) and through one that rounds once: a decimal that falls exactly halfway between
// two doubles after the first rounding does not count.
bool readsBack(double v, const Ext& exact, int count) {
  const num::DecimalDigits d = num::toDecimal(exact, count);
  const Ext back = num::fromDecimal(v < 0, d.digits, d.exponent - count + 1);
  if (back.toDouble() != v) return false;
  const Ext twice = back + (back - exact);
  return back == exact || Ext(twice.toDouble()) != twice;
}

}  // namespace

std::string formatReal(double v, int significant) {
  if (v != v) return "nan";
  if (!real::isFinite(v)) return v < 0 ? "-inf" : "inf";
  const bool negative = v < 0 || (v == 0 && 1 / v < 0);
  if (v == 0) return negative ? "-0" : "0";
  const Ext exact(v);
  if (significant > 0) {
    const int count = significant > 17 ? 17 : significant;
    const num::DecimalDigits d = num::toDecimal(exact, count);
    return layout(negative, digitsOf(d), d.exponent, count);
  }
  // The fewest digits that read back, by halving: more digits than a count that reads back
  // read back too (but for the uneven steps at a power of two, where this may take a digit
  // more than it needs). 17 always do.
  int low = 1;
  int high = 17;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (readsBack(v, exact, mid)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  const num::DecimalDigits d = num::toDecimal(exact, high);
  return layout(negative, digitsOf(d), d.exponent, 16);
}

}  // namespace torvel::observe
