// SPDX-License-Identifier: MIT
#include "numeric/float_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "numeric/bit_cast.h"
#include "numeric/rounding.h"

namespace torvel::num {
namespace {

__extension__ typedef unsigned __int128 U128;

constexpr std::uint64_t kNineDigits = 1'000'000'000;

// 5^n for every n the scaling below needs; 5^44 has 103 bits.
constexpr int kMaxPow5 = 44;
constexpr std::array<U128, kMaxPow5 + 1> kPow5 = [] {
  std::array<U128, kMaxPow5 + 1> table{};
  table[0] = 1;
  for (int n = 1; n <= kMaxPow5; ++n) table[static_cast<std::size_t>(n)] = table[n - 1] * 5;
  return table;
}();
// Up to 5^17 a float's significand times the power fits in 64 bits.
constexpr int kMaxPow5In64 = 17;

// The general conversion with nine significant digits, into `room` characters. A standard
// library without the floating-point to_chars (emscripten's) has printf's, which is exact too.
char* writeGeneral9(char* out, std::size_t room, double v) {
#ifdef __cpp_lib_to_chars
  return std::to_chars(out, out + room, v, std::chars_format::general, 9).ptr;
#else
  const int n = std::snprintf(out, room, "%.9g", v);
  return out + n;
#endif
}

// The whole part of x / 2^shift and what is left over.
template <typename Int>
void wholeAndRest(Int x, int shift, std::uint64_t& whole, Rest& rest) {
  whole = static_cast<std::uint64_t>(x >> shift);
  const Int left = x & ((Int{1} << shift) - 1);
  rest = compareWithHalf<Int>(left << 1, Int{1} << shift);
}

// The value m * 2^e times 10^s, where s makes it a number of nine or ten whole digits: its
// whole part and the rest. False when s is beyond the table (values below 1e-36).
bool scale(std::uint32_t m, int e, int s, std::uint64_t& whole, Rest& rest) {
  if (s > kMaxPow5) return false;
  if (s >= 0) {
    // m * 2^e * 10^s = m * 5^s * 2^(e + s).
    const int shift = e + s;
    if (s <= kMaxPow5In64) {
      const std::uint64_t x = m * static_cast<std::uint64_t>(kPow5[static_cast<std::size_t>(s)]);
      if (shift >= 0) {
        whole = x << shift;
        rest = Rest::zero;
      } else {
        wholeAndRest(x, -shift, whole, rest);
      }
      return true;
    }
    const U128 x = m * kPow5[static_cast<std::size_t>(s)];
    if (shift >= 0) {
      whole = static_cast<std::uint64_t>(x << shift);
      rest = Rest::zero;
    } else {
      wholeAndRest(x, -shift, whole, rest);
    }
    return true;
  }
  // A value of ten or more whole digits: m * 2^e / 10^q = m * 2^(e - q) / 5^q, where e > q
  // for every such float.
  const int q = -s;
  const U128 x = U128{m} << (e - q);
  const U128 divisor = kPow5[static_cast<std::size_t>(q)];
  whole = static_cast<std::uint64_t>(x / divisor);
  rest = compareWithHalf<U128>(x % divisor * 2, divisor);
  return true;
}

// floor(n * log10(2)) for the binary exponents of floats.
int floorLog10Pow2(int n) {
  return (n * 78913) >> 18;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The nine digits of 10^8 <= n < 10^9, in two independent halves of four after the first.
void nineDigits(std::uint32_t n, char* out) {
  const std::uint32_t first = n / 100'000'000, rest = n % 100'000'000;
  const std::uint32_t high = rest / 10'000, low = rest % 10'000;
  out[0] = static_cast<char>('0' + first);
  std::memcpy(out + 1, kDigitPairs + 2 * (high / 100), 2);
  std::memcpy(out + 3, kDigitPairs + 2 * (high % 100), 2);
  std::memcpy(out + 5, kDigitPairs + 2 * (low / 100), 2);
  std::memcpy(out + 7, kDigitPairs + 2 * (low % 100), 2);
}

// The nine digits d of a value d[0].d[1]...d[8] * 10^exponent, as %.9g lays them out. Copies
// are of fixed lengths, which may run past the text's end into the room the caller gives;
// only the returned end counts. d has room for 16 characters.
char* layOut(char* out, const char* d, int exponent) {
  int n = 9;
  while (d[n - 1] == '0') --n;  // d[0] is never 0
  if (exponent >= -4 && exponent < 9) {
    if (exponent < 0) {  // 0.000ddd
      std::copy_n("0.000000", 8, out);
      out += 1 - exponent;
      std::memcpy(out, d, 9);
      return out + n;
    }
    std::memcpy(out, d, 9);
    const int whole = exponent + 1;
    if (n <= whole) return out + whole;
    out[whole] = '.';
    std::memcpy(out + whole + 1, d + whole, 8);
    return out + n + 1;
  }
  out[0] = d[0];
  out[1] = '.';
  std::memcpy(out + 2, d + 1, 8);
  out += n > 1 ? n + 1 : 1;
  out[0] = 'e';
  out[1] = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;  // at most 45
  std::memcpy(out + 2, kDigitPairs + 2 * magnitude, 2);
  return out + 4;
}

// The text of a value whose nine or ten leading digits are `whole`, with `rest` what follows
// them, and 10^k <= value: rounded to nine digits, half to even, and laid out.
char* roundAndLayOut(char* out, std::uint64_t whole, Rest rest, int k) {
  if (whole >= kNineDigits) {  // ten digits: one fewer, and what it leaves joins the rest
    const std::uint64_t last = whole % 10;
    whole /= 10;
    ++k;
    rest = restAfterDropping<std::uint64_t>(last, 5, rest);
  }
  roundDecimalDigits(whole, k, rest, kNineDigits);
  char digits[16];
  nineDigits(static_cast<std::uint32_t>(whole), digits);
  return layOut(out, digits, k);
}

}  // namespace

char* writeFloat9(char* out, float v) {
  const auto bits = bitCast<std::uint32_t>(v);
  if ((bits >> 31) != 0) *out++ = '-';
  const std::uint32_t biased = bits >> 23 & 0xFF, fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) {
    std::copy_n(fraction == 0 ? "inf" : "nan", 3, out);
    return out + 3;
  }
  if (biased == 0 && fraction == 0) {
    *out++ = '0';
    return out;
  }
  // The value is m * 2^e.
  const std::uint32_t m = biased == 0 ? fraction : fraction | 0x800000;
  const int e = biased == 0 ? -149 : static_cast<int>(biased) - 150;
  // 10^k <= value < 2 * 10^(k + 1), so the value times 10^(8 - k) has nine or ten whole digits.
  const int k = floorLog10Pow2(std::bit_width(m) - 1 + e);
  std::uint64_t whole = 0;
  Rest rest = Rest::zero;
  if (!scale(m, e, 8 - k, whole, rest)) {
    // Below 1e-36: the general conversion, which is exact too.
    const float magnitude = bitCast<float>(bits & 0x7FFFFFFF);
    return writeGeneral9(out, kFloat9Room - 1, static_cast<double>(magnitude));
  }
  return roundAndLayOut(out, whole, rest, k);
}

char* writeDouble9(char* out, double v) {
  const auto bits = bitCast<std::uint64_t>(v);
  const std::uint64_t biased = bits >> 52 & 0x7FF, fraction = bits & 0xFFFFFFFFFFFFF;
  if (biased != 0x7FF && (biased != 0 || fraction != 0)) {
    // The value is m * 2^e, and 10^k <= |value| < 2 * 10^(k + 1).
    const std::uint64_t m = biased == 0 ? fraction : fraction | std::uint64_t{1} << 52;
    const int e = biased == 0 ? -1074 : static_cast<int>(biased) - 1075;
    const int k = floorLog10Pow2(static_cast<int>(std::bit_width(m)) - 1 + e);
    const int s = 8 - k;
    // The usual values, between about 1e-24 and 1e8, scale exactly in 128 bits: m * 5^s has
    // at most 53 + 75 bits for s <= 32, and it is shifted right by less than 128.
    const int shift = e + s;
    if (s >= 0 && s <= 32 && shift > -128 && shift < 0) {
      std::uint64_t whole = 0;
      Rest rest = Rest::zero;
      wholeAndRest(U128{m} * kPow5[static_cast<std::size_t>(s)], -shift, whole, rest);
      if ((bits >> 63) != 0) *out++ = '-';
      return roundAndLayOut(out, whole, rest, k);
    }
  }
  // Everything else, zeros, infinities and NaNs included: the general conversion.
  return writeGeneral9(out, kFloat9Room, v);
}

}  // namespace torvel::num
