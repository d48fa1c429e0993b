// SPDX-License-Identifier: MIT
// Decimal conversions by exact integer arithmetic.
//
// Both directions work on a fraction num / den of big integers that equals the value exactly
// (a power of five on one side, a power of two as a shift), and take from it a quotient of at
// most 64 bits and the remainder, which says how the rest compares with one half. Nothing is
// estimated that is not checked afterwards, so the result is the correctly rounded one.
#include "numeric/decimal.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

#include "numeric/rounding.h"

namespace torvel::num {
namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;

// ---------------------------------------------------------------------------------------------
// The parts of an Ext and back.

Ext makeExt(bool negative, int exponent2, u64 significand) {
  return Ext::fromParts(negative, exponent2, significand);
}

Ext infinity(bool negative) {
  const Ext inf = std::numeric_limits<double>::infinity();
  return negative ? -inf : inf;
}

// The range of Ext: the exponents of its largest and smallest normal values, and the number
// of places below the leading bit.
constexpr int kMaxExponent = 16383;
constexpr int kMinNormalExponent = -16382;
constexpr int kFractionBits = 63;

// ---------------------------------------------------------------------------------------------
// A non-negative integer of up to kLimbs 64-bit limbs, least significant first. The largest
// numbers met are a 64-bit significand times 2^16383 or times 5^4951 (about 16 500 bits).

class BigUint {
 public:
  static constexpr int kLimbs = 272;

  explicit BigUint(u64 v = 0) {
    if (v != 0) {
      limbs_[0] = v;
      size_ = 1;
    }
  }
  // Only the limbs in use are copied; those above them are never read.
  BigUint(const BigUint& other) : size_(other.size_) {
    std::copy_n(other.limbs_.begin(), size_, limbs_.begin());
  }
  BigUint& operator=(const BigUint& other) {
    size_ = other.size_;
    std::copy_n(other.limbs_.begin(), size_, limbs_.begin());
    return *this;
  }

  // factor * 5^n.
  static BigUint powerOf5(u64 factor, int n);

  int bitLength() const {
    if (size_ == 0) return 0;
    return (size_ - 1) * 64 + (64 - __builtin_clzll(limbs_[size_ - 1]));
  }

  bool isZero() const { return size_ == 0; }

  // The 64 bits from bit `low` upwards (bits beyond the number, and below bit 0, are 0).
  u64 bitsFrom(int low) const {
    if (low < 0) return low <= -64 ? 0 : limbAt(0) << -low;
    const int limb = low / 64, shift = low % 64;
    u64 result = limbAt(limb) >> shift;
    if (shift != 0) result |= limbAt(limb + 1) << (64 - shift);
    return result;
  }

  // Whether any bit below bit `bit` is set.
  bool anyBelow(int bit) const {
    const int whole = bit / 64;
    for (int i = 0; i < whole && i < size_; ++i) {
      if (limbs_[i] != 0) return true;
    }
    const int rest = bit % 64;
    return rest != 0 && (limbAt(whole) & ((u64{1} << rest) - 1)) != 0;
  }

  void multiply(u64 factor) {
    u64 carry = 0;
    for (int i = 0; i < size_; ++i) {
      const u128 product = static_cast<u128>(limbs_[i]) * factor + carry;
      limbs_[i] = static_cast<u64>(product);
      carry = static_cast<u64>(product >> 64);
    }
    if (carry != 0) push(carry);
    if (factor == 0) size_ = 0;
  }

  void shiftLeft(int bits) {
    if (size_ == 0 || bits == 0) return;
    const int limbShift = bits / 64, shift = bits % 64;
    const int newSize = size_ + limbShift + 1;
    ensure(newSize);
    for (int i = newSize - 1; i >= limbShift; --i) {
      const int from = i - limbShift;
      u64 v = shift == 0 ? limbAt(from) : limbAt(from) << shift;
      if (shift != 0 && from >= 1) v |= limbAt(from - 1) >> (64 - shift);
      limbs_[i] = v;
    }
    for (int i = 0; i < limbShift; ++i) limbs_[i] = 0;
    size_ = newSize;
    trim();
  }

  // *this -= other * factor; the product must not be larger.
  void subtractMultiple(const BigUint& other, u64 factor) {
    u64 carry = 0, borrow = 0;
    for (int i = 0; i < size_; ++i) {
      const u128 product = static_cast<u128>(other.limbAt(i)) * factor + carry;
      carry = static_cast<u64>(product >> 64);
      const u64 b = static_cast<u64>(product);
      const u64 d = limbs_[i] - b - borrow;
      borrow = (limbs_[i] < b || (limbs_[i] == b && borrow != 0)) ? 1 : 0;
      limbs_[i] = d;
    }
    trim();
  }

  // *this -= other; other must not be larger.
  void subtract(const BigUint& other) {
    u64 borrow = 0;
    for (int i = 0; i < size_; ++i) {
      const u64 b = other.limbAt(i);
      const u64 d = limbs_[i] - b - borrow;
      borrow = (limbs_[i] < b || (limbs_[i] == b && borrow != 0)) ? 1 : 0;
      limbs_[i] = d;
    }
    trim();
  }

  friend int compare(const BigUint& a, const BigUint& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  u64 limbAt(int i) const { return i >= 0 && i < size_ ? limbs_[i] : 0; }

  void ensure(int size) {
    // The conversions bound their numbers well inside the store; reaching its end would be a
    // fault in this file, never a consequence of the input.
    if (size > kLimbs) throw std::logic_error("decimal conversion: big integer out of room");
  }

  void push(u64 limb) {
    ensure(size_ + 1);
    limbs_[size_++] = limb;
  }

  void trim() {
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  std::array<u64, kLimbs> limbs_;
  int size_ = 0;
};

// 5^27 is the largest power of five in 64 bits; the powers 5^(27k) that the conversions need
// (k up to 185, for 10^4995) are worked out once, which keeps each conversion linear in the
// size of its numbers.
constexpr u64 kPow5_27 = 7450580596923828125ull;
constexpr int kPow5Steps = 186;

const std::vector<std::vector<u64>>& powersOf5() {
  static const std::vector<std::vector<u64>> table = [] {
    std::vector<std::vector<u64>> powers;
    powers.reserve(kPow5Steps);
    std::vector<u64> p{1};
    for (int k = 0; k < kPow5Steps; ++k) {
      powers.push_back(p);
      u64 carry = 0;
      for (u64& limb : p) {
        const u128 product = static_cast<u128>(limb) * kPow5_27 + carry;
        limb = static_cast<u64>(product);
        carry = static_cast<u64>(product >> 64);
      }
      if (carry != 0) p.push_back(carry);
    }
    return powers;
  }();
  return table;
}

BigUint BigUint::powerOf5(u64 factor, int n) {
  if (n < 0 || n / 27 >= kPow5Steps) throw std::logic_error("decimal conversion: power too large");
  const std::vector<u64>& big = powersOf5()[n / 27];
  BigUint result;
  result.ensure(static_cast<int>(big.size()));
  std::copy(big.begin(), big.end(), result.limbs_.begin());
  result.size_ = static_cast<int>(big.size());
  u64 small = 1;
  for (int i = n % 27; i > 0; --i) small *= 5;
  result.multiply(small);
  result.multiply(factor);
  return result;
}

BigUint times(BigUint v, u64 factor) {
  v.multiply(factor);
  return v;
}

// The quotient of num / den, which must be below 2^64; the remainder is left in num.
u64 divideLeavingRemainder(BigUint& num, const BigUint& den) {
  const int length = den.bitLength();
  const int shift = length > 64 ? length - 64 : 0;
  // The top 64 bits of the divisor (rounded up) into the top 128 bits of the dividend give
  // the quotient or a little less, never more; the remainder then corrects it.
  // (den is a power of five, never 0; the 1 for a zero den only keeps the division defined for
  // the static analyser, which cannot see that.)
  const u64 denTop = den.bitsFrom(shift) | (den.isZero() ? 1 : 0);
  const u128 numTop = static_cast<u128>(num.bitsFrom(shift + 64)) << 64 | num.bitsFrom(shift);
  const u128 divisor = static_cast<u128>(denTop) + (shift > 0 ? 1 : 0);
  u64 quotient = static_cast<u64>(numTop / divisor);
  num.subtractMultiple(den, quotient);
  while (compare(num, den) >= 0) {
    num.subtract(den);
    ++quotient;
  }
  return quotient;
}

// How a remainder of a division by den compares with half a unit.
Rest restOf(const BigUint& remainder, const BigUint& den) {
  if (remainder.isZero()) return Rest::zero;
  BigUint twice = remainder;
  twice.shiftLeft(1);
  return restOfNonZero(compare(twice, den));
}

// (significand + rest) * 2^(exponent - 63), with the significand's top bit set, rounded to the
// nearest Ext: to 64 bits in the normal range, to fewer below it, to infinity above it.
Ext roundToExt(bool negative, u64 significand, Rest rest, int exponent) {
  const int drop = exponent < kMinNormalExponent ? kMinNormalExponent - exponent : 0;
  if (drop > 64) return makeExt(negative, 0, 0);
  u64 kept = drop == 64 ? 0 : significand >> drop;
  if (drop > 0) {
    const u64 dropped = drop == 64 ? significand : significand & ((u64{1} << drop) - 1);
    rest = restAfterDropping(dropped, u64{1} << (drop - 1), rest);
  }
  if (roundsUp(rest, kept) && ++kept == 0) {
    // The carry left the 64 bits: the value is the next power of two.
    kept = u64{1} << 63;
    ++exponent;
  }
  if (exponent > kMaxExponent) return infinity(negative);
  return makeExt(negative, exponent - kFractionBits + drop, kept);
}

// Beyond these powers of ten every 64-bit digit string gives infinity or zero: 10^4933 is
// above the largest Ext, and 2^64 * 10^-4971 below half the smallest subnormal.
constexpr int kLargestPower = 4933;
constexpr int kSmallestPower = -4971;

u64 powerOf10(int n) {
  u64 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

}  // namespace

Ext fromDecimal(bool negative, std::uint64_t digits, int power10) {
  if (digits == 0 || power10 < kSmallestPower) return makeExt(negative, 0, 0);
  if (power10 > kLargestPower) return infinity(negative);

  if (power10 >= 0) {
    // digits * 5^p * 2^p: an integer, of which the top 64 bits are kept.
    const BigUint n = BigUint::powerOf5(digits, power10);
    const int length = n.bitLength();
    const int exponent = length - 1 + power10;
    if (length <= 64) return roundToExt(negative, n.bitsFrom(length - 64), Rest::zero, exponent);
    const int low = length - 64;
    const bool halfBit = (n.bitsFrom(low - 1) & 1) != 0;
    const bool sticky = n.anyBelow(low - 1);
    const Rest rest = !halfBit ? (sticky ? Rest::belowHalf : Rest::zero)
                               : (sticky ? Rest::aboveHalf : Rest::half);
    return roundToExt(negative, n.bitsFrom(low), rest, exponent);
  }

  // digits / 5^q * 2^-q: shift the digits so that the quotient has 63 or 64 bits.
  const int q = -power10;
  const BigUint den = BigUint::powerOf5(1, q);
  const int shift = den.bitLength() - (64 - __builtin_clzll(digits)) + 63;
  BigUint num(digits);
  num.shiftLeft(shift);
  u64 quotient = divideLeavingRemainder(num, den);
  int exponent = 63 - shift - q;
  if ((quotient >> 63) == 0) {
    // One more bit of the quotient from the remainder.
    num.shiftLeft(1);
    quotient <<= 1;
    if (compare(num, den) >= 0) {
      num.subtract(den);
      quotient |= 1;
    }
    --exponent;
  }
  return roundToExt(negative, quotient, restOf(num, den), exponent);
}

DecimalDigits toDecimal(Ext v, int count) {
  if (count < 1 || count > 19) throw std::invalid_argument("toDecimal: 1 to 19 digits");
  const Ext::Parts parts = v.parts();
  if (parts.significand == 0) throw std::invalid_argument("toDecimal: zero has no digits");

  // |v| = significand * 2^e2 with its leading bit at 2^top.
  const int e2 = parts.exponent - kFractionBits;
  const int top = e2 + (63 - __builtin_clzll(parts.significand));
  // floor(top * log10(2)), or one less: the checks below settle the exponent.
  int exponent = static_cast<int>((static_cast<std::int64_t>(top) * 1292913986) >> 32);

  // num / den = |v| / 10^(exponent - count + 1), exactly.
  const int scale = exponent - count + 1;
  BigUint num = BigUint::powerOf5(parts.significand, scale < 0 ? -scale : 0);
  BigUint den = BigUint::powerOf5(1, scale > 0 ? scale : 0);
  if (e2 - scale >= 0) {
    num.shiftLeft(e2 - scale);
  } else {
    den.shiftLeft(scale - e2);
  }

  const u64 smallest = powerOf10(count - 1);
  while (compare(num, times(den, smallest)) < 0) {
    num.multiply(10);
    --exponent;
  }
  while (compare(num, times(den, smallest * 10)) >= 0) {
    den.multiply(10);
    ++exponent;
  }

  DecimalDigits result{divideLeavingRemainder(num, den), exponent};
  roundDecimalDigits(result.digits, result.exponent, restOf(num, den), smallest * 10);
  return result;
}

}  // namespace torvel::num
