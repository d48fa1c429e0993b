// SPDX-License-Identifier: MIT
#include "observe/numbers.h"

#include <cstdint>

#include "numeric/decimal.h"
#include "numeric/real.h"

namespace torvel::observe {

std::optional<double> readReal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t digits = 0;
  int kept = 0;     // significant digits in `digits`
  int power10 = 0;  // the decimal exponent of the last kept digit's place
  bool anyDigit = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    anyDigit = true;
    if (kept < 19 && (kept > 0 || c != '0')) {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      ++kept;
      if (point) --power10;
    } else if (kept >= 19 && !point) {
      ++power10;  // a dropped digit before the point still counts for the magnitude
    } else if (kept == 0 && point) {
      --power10;  // a leading zero after the point
    }
  }
  if (!anyDigit) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    int exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    power10 += negativeExponent ? -exponent : exponent;
  }
  if (i != text.size()) return std::nullopt;
  const double v = num::fromDecimal(negative, digits, power10).toDouble();
  if (!real::isFinite(v)) return std::nullopt;
  return v;
}

namespace {

std::string formatDigits(double v, int significant) {
  if (v != v) return "nan";
  if (!real::isFinite(v)) return v < 0 ? "-inf" : "inf";
  if (significant < 1) significant = 1;
  if (significant > 17) significant = 17;
  std::string out;
  if (v < 0 || (v == 0 && 1 / v < 0)) out += '-';
  if (v == 0) return out + "0";
  const num::DecimalDigits d = num::toDecimal(Ext(v), significant);
  std::string digits = std::to_string(d.digits);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = d.exponent;
  if (exponent >= -4 && exponent < significant) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (static_cast<int>(digits.size()) <= exponent + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1) - digits.size(), '0');
    } else {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out.append(digits, static_cast<std::size_t>(exponent + 1), std::string::npos);
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1, std::string::npos);
  }
  out += exponent < 0 ? "e-" : "e+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

}  // namespace

std::string formatReal(double v, int significant) {
  if (significant > 0) return formatDigits(v, significant);
  // The fewest digits from 15 on that read back as v: 15 for most values, 17 at most.
  for (int digits = 15; digits < 17; ++digits) {
    std::string text = formatDigits(v, digits);
    if (readReal(text) == v) return text;
  }
  return formatDigits(v, 17);
}

}  // namespace torvel::observe
