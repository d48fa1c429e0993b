// SPDX-License-Identifier: MIT
// Any digits and power of ten, and any Ext value, through the exact decimal conversions, over
// the whole range of Ext: reading gives what glibc's strtold gives, and the significant digits
// (1 to 19 of them) are those of printf's "%Le". Both are correctly rounded where long double
// is the x87 format, which is where this target is built. Everywhere the digits have their
// length and read back to within their last place.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "check.h"
#include "numeric/decimal.h"
#include "numeric/numeric.h"

namespace {

using torvel::Ext;
using torvel::fuzz::check;

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
  T v{};
  const std::size_t n = size < sizeof v ? size : sizeof v;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

std::string describe(Ext v) {
  if (v.isInf()) return v.signBit() ? "-inf" : "+inf";
  const Ext::Parts p = v.parts();
  char text[64];
  std::snprintf(text, sizeof text, "%s0x%016llx*2^%d", p.negative ? "-" : "+",
                static_cast<unsigned long long>(p.significand), p.exponent - 63);
  return text;
}

bool same(Ext a, Ext b) {
  if (a.isInf() || b.isInf()) return a.isInf() && b.isInf() && a.signBit() == b.signBit();
  const Ext::Parts p = a.parts(), q = b.parts();
  return p.negative == q.negative && p.significand == q.significand &&
         (p.significand == 0 || p.exponent == q.exponent);
}

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
constexpr bool kHaveReference = true;

Ext fromWide(long double v) {
  if (std::isinf(v)) {
    const Ext inf = std::numeric_limits<double>::infinity();
    return v < 0 ? -inf : inf;
  }
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  std::uint64_t significand;
  std::memcpy(&significand, bytes, 8);
  const int field = (bytes[8] | bytes[9] << 8) & 0x7fff;
  return Ext::fromParts((bytes[9] & 0x80) != 0, (field == 0 ? -16382 : field - 16383) - 63,
                        significand);
}

long double toWide(Ext v) {
  const Ext::Parts p = v.parts();
  const long double m = std::ldexp(static_cast<long double>(p.significand), p.exponent - 63);
  return p.negative ? -m : m;
}
#else
constexpr bool kHaveReference = false;
#endif

void checkRead(bool negative, std::uint64_t digits, int power) {
  const Ext value = torvel::num::fromDecimal(negative, digits, power);
  const std::string text =
      std::string(negative ? "-" : "") + std::to_string(digits) + "e" + std::to_string(power);
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  const Ext reference = fromWide(std::strtold(text.c_str(), nullptr));
  check(same(value, reference), [&] {
    return text + " reads as " + describe(value) + ", strtold gives " + describe(reference);
  });
#else
  check(value.isInf() || value.isFinite(), [&] { return text + " reads as NaN"; });
#endif
}

void checkDigits(Ext value, int count) {
  const torvel::num::DecimalDigits d = torvel::num::toDecimal(value, count);
  std::uint64_t smallest = 1;
  for (int i = 1; i < count; ++i) smallest *= 10;
  check(d.digits >= smallest && d.digits / 10 < smallest,
        [&] { return describe(value) + " gave " + std::to_string(d.digits) + ": wrong length"; });
  if constexpr (kHaveReference) {
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*Le", count - 1, std::fabs(toWide(value)));
    std::uint64_t digits = 0;
    const char* c = buffer;
    for (; *c != 'e'; ++c) {
      if (*c != '.') digits = digits * 10 + static_cast<std::uint64_t>(*c - '0');
    }
    const int exponent = std::atoi(c + 1);
    check(d.digits == digits && d.exponent == exponent, [&] {
      return describe(value) + " to " + std::to_string(count) + " digits gives " +
             std::to_string(d.digits) + "E" + std::to_string(d.exponent) + ", printf " + buffer;
    });
#endif
  }
  if (count == 19) {
    // Reading the 19 digits back gives the value to within half a unit of the 19th digit (at
    // most 0.5E-18 of it) and the rounding of the reading (a unit of the last place).
    const Ext back = torvel::num::fromDecimal(false, d.digits, d.exponent - 18);
    const Ext magnitude = torvel::num::fabs(value);
    const Ext unit = Ext::fromParts(false, magnitude.parts().exponent - 63, 1);
    // (At the top of the range the digits may round past the largest value, to infinity.)
    const bool pastTheTop = back.isInf() && magnitude.parts().exponent == 16383;
    check(pastTheTop || torvel::num::fabs(back - magnitude) <= magnitude * 1e-18 + unit,
          [&] { return describe(value) + " does not read back from its 19 digits"; });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto digits = take<std::uint64_t>(data, size);
  const auto power = take<std::int16_t>(data, size);
  const auto flags = take<std::uint8_t>(data, size);
  const auto significand = take<std::uint64_t>(data, size);
  const auto field = take<std::uint16_t>(data, size);

  // Powers to +-8191 reach beyond both ends of the range; the low bits of the flags scale the
  // digits down so that short digit strings are as common as long ones.
  const std::uint64_t shortened = digits >> (flags % 64);
  checkRead((flags & 0x40) != 0, shortened, power / 4);

  // Any finite non-zero Ext: the field's top bit is the sign, an exponent field of 0 a
  // subnormal; x87 encodings without their leading bit are not values Ext can hold.
  const int exponentField = field & 0x7fff;
  if (exponentField == 0x7fff) return 0;
  const std::uint64_t s = exponentField == 0 ? significand & ~(std::uint64_t{1} << 63)
                                             : significand | (std::uint64_t{1} << 63);
  if (s == 0) return 0;
  const Ext value = Ext::fromParts((field & 0x8000) != 0,
                                   (exponentField == 0 ? -16382 : exponentField - 16383) - 63, s);
  checkDigits(value, 1 + (flags >> 7) * 15 + static_cast<int>((digits >> 60) % 4));
  checkDigits(value, 19);
  return 0;
}
