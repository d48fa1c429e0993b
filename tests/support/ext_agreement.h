// SPDX-License-Identifier: MIT
// Runs every operation of Ext through both implementations, the x87 hardware and the software
// one, and names the first whose bits differ. Shared by the differential test and the fuzzer.
// Only where long double is the x87 format (TORVEL_EXT_HAVE_X87).
#pragma once

#include "numeric/ext_hw.h"
#include "numeric/ext_sw.h"

#if defined(TORVEL_EXT_HAVE_X87)

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace torvel::ext_agreement {

// The raw encoding both implementations read (made canonical by fromBits).
struct Encoding {
  // The top bit (0x8000) is the sign, and the low 15 bits are the biased exponent.
  std::uint16_t signExponent;
  // The x87 format stores the leading integer bit here explicitly, so some bit patterns are not
  // canonical numbers.
  std::uint64_t significand;
};

// The operands of one round: two values, a power of two, a float, a double and an integer.
struct Operands {
  Encoding a;
  Encoding b;
  // Serves twice: as the power for ldexp and as the exponent given to fromParts.
  int n = 0;
  std::uint32_t floatBits = 0;
  std::uint64_t doubleBits = 0;
  // Read as signed and unsigned, at full width and cut to int and unsigned. 0xFFFFFFFF becomes
  // 4294967295 as long long but -1 as int.
  std::uint64_t integer = 0;
};

inline std::string show(Encoding e) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", e.signExponent,
                static_cast<unsigned long long>(e.significand));
  return text;
}

inline std::string describe(const Operands& o) {
  char text[96];
  // The longest text is 78 characters (n=-2147483648 and full hex fields), so with its terminator
  // it fits in the 96 bytes.
  std::snprintf(text, sizeof text, " n=%d float=%08x double=%016llx integer=%016llx", o.n,
                o.floatBits, static_cast<unsigned long long>(o.doubleBits),
                static_cast<unsigned long long>(o.integer));
  return "a=" + show(o.a) + " b=" + show(o.b) + text;
}

namespace detail {

inline Encoding encodingOf(ext_hw::Ext v) {
  const auto b = v.bits();
  return {b.signExponent, b.significand};
}
inline Encoding encodingOf(ext_sw::Ext v) {
  const auto b = v.bits();
  return {b.signExponent, b.significand};
}
// Compares bits, not values: +0 and -0 count as different, and a NaN matches a NaN with the same
// encoding, where a numeric == would say the opposite on both.
inline bool same(Encoding x, Encoding y) {
  return x.signExponent == y.signExponent && x.significand == y.significand;
}

// Compares one result of both implementations; records the first difference.
class Judge {
 public:
  explicit Judge(const Operands& operands) : operands_(operands) {}
  void values(const char* what, ext_hw::Ext hw, ext_sw::Ext sw) {
    // Once a difference is recorded, later ones are ignored, so the order of the calls decides
    // which operation is named. The arguments are still computed.
    if (failed() || same(encodingOf(hw), encodingOf(sw))) return;
    fail(what, show(encodingOf(hw)), show(encodingOf(sw)));
  }
  // One T for both sides means the two implementations must return the same type, or the call does
  // not compile.
  template <typename T>
  void scalars(const char* what, T hw, T sw) {
    if (failed() || hw == sw) return;
    // Prints in decimal, bools as 1 or 0. A toFloat result of 1.0 arrives as bits 0x3f800000 and
    // shows as 1065353216.
    fail(what, std::to_string(hw), std::to_string(sw));
  }
  // The message doubles as the state: fail always writes a non-empty text, so empty means no
  // difference so far.
  bool failed() const { return !message_.empty(); }
  std::string message() const { return message_; }

 private:
  void fail(const char* what, const std::string& hw, const std::string& sw) {
    message_ =
        std::string(what) + ": hardware " + hw + ", software " + sw + " for " + describe(operands_);
  }
  // Held by reference, so the operands must outlive the Judge; a temporary would dangle before
  // fail describes it.
  const Operands& operands_;
  std::string message_;
};

}  // namespace detail

// The first operation whose result differs between the implementations, or "" when all agree.
inline std::string firstDisagreement(const Operands& o) {
  using H = ext_hw::Ext;
  using S = ext_sw::Ext;
  const H ha = H::fromBits({o.a.signExponent, o.a.significand});
  const H hb = H::fromBits({o.b.signExponent, o.b.significand});
  const S sa = S::fromBits({o.a.signExponent, o.a.significand});
  const S sb = S::fromBits({o.b.signExponent, o.b.significand});
  detail::Judge judge(o);
  // The inputs come first, so a difference in fromBits is reported as such and not blamed on the
  // arithmetic below.
  judge.values("a", ha, sa);
  judge.values("b", hb, sb);

  judge.values("a + b", ha + hb, sa + sb);
  judge.values("a - b", ha - hb, sa - sb);
  judge.values("a * b", ha * hb, sa * sb);
  judge.values("a / b", ha / hb, sa / sb);
  judge.values("-a", -ha, -sa);
  judge.values("sqrt a", ext_hw::sqrt(ha), ext_sw::sqrt(sa));
  // The absolute value gives sqrt a non-negative operand even when b is negative; a goes in with
  // its own sign.
  judge.values("sqrt |b|", ext_hw::sqrt(ext_hw::fabs(hb)), ext_sw::sqrt(ext_sw::fabs(sb)));

  judge.scalars("a == b", ha == hb, sa == sb);
  judge.scalars("a != b", ha != hb, sa != sb);
  judge.scalars("a < b", ha < hb, sa < sb);
  judge.scalars("a <= b", ha <= hb, sa <= sb);
  judge.scalars("a > b", ha > hb, sa > sb);
  judge.scalars("a >= b", ha >= hb, sa >= sb);
  // Two independent operands are seldom equal, so this reaches the equal case each round, and the
  // unordered one when a is NaN.
  judge.scalars("a == a", ha == ha, sa == sa);

  judge.scalars("isNaN", ha.isNaN(), sa.isNaN());
  judge.scalars("isInf", ha.isInf(), sa.isInf());
  judge.scalars("isFinite", ha.isFinite(), sa.isFinite());
  judge.scalars("isZero", ha.isZero(), sa.isZero());
  judge.scalars("signBit", ha.signBit(), sa.signBit());
  const auto hp = ha.parts();
  const auto sp = sa.parts();
  judge.scalars("parts: negative", hp.negative, sp.negative);
  judge.scalars("parts: exponent", hp.exponent, sp.exponent);
  judge.scalars("parts: significand", hp.significand, sp.significand);
  // Compared as bits, since a NaN result would differ from itself as a float and zeros of opposite
  // sign would pass as equal.
  judge.scalars("toFloat", std::bit_cast<std::uint32_t>(ha.toFloat()),
                std::bit_cast<std::uint32_t>(sa.toFloat()));
  judge.scalars("toDouble", std::bit_cast<std::uint64_t>(ha.toDouble()),
                std::bit_cast<std::uint64_t>(sa.toDouble()));

  judge.values("ldexp(a, n)", ext_hw::ldexp(ha, o.n), ext_sw::ldexp(sa, o.n));
  judge.scalars("ilogb", ext_hw::ilogb(ha), ext_sw::ilogb(sa));
  judge.values("fabs", ext_hw::fabs(ha), ext_sw::fabs(sa));
  judge.values("floor", ext_hw::floor(ha), ext_sw::floor(sa));
  judge.values("ceil", ext_hw::ceil(ha), ext_sw::ceil(sa));
  judge.values("trunc", ext_hw::trunc(ha), ext_sw::trunc(sa));
  judge.values("roundHalfEven", ext_hw::roundHalfEven(ha), ext_sw::roundHalfEven(sa));
  judge.scalars("toInt64", ext_hw::toInt64(ha), ext_sw::toInt64(sa));

  // Sign, exponent and significand come from three separate operands, so they vary independently.
  // A b.signExponent of 0xC000 gives true, 0x3FFF gives false.
  const bool negative = (o.b.signExponent & 0x8000) != 0;
  judge.values("fromParts(sign b, n, significand a)", H::fromParts(negative, o.n, o.a.significand),
               S::fromParts(negative, o.n, o.a.significand));

  const float f = std::bit_cast<float>(o.floatBits);
  const double d = std::bit_cast<double>(o.doubleBits);
  judge.values("Ext(float)", H(f), S(f));
  judge.values("Ext(double)", H(d), S(d));
  judge.values("Ext(long long)", H(static_cast<long long>(o.integer)),
               S(static_cast<long long>(o.integer)));
  judge.values("Ext(unsigned long long)", H(static_cast<unsigned long long>(o.integer)),
               S(static_cast<unsigned long long>(o.integer)));
  judge.values("Ext(int)", H(static_cast<int>(o.integer)), S(static_cast<int>(o.integer)));
  judge.values("Ext(unsigned)", H(static_cast<unsigned>(o.integer)),
               S(static_cast<unsigned>(o.integer)));
  // A float and a double met in arithmetic, as the model meets its stored values.
  judge.values("a * float", ha * H(f), sa * S(f));
  judge.values("double + b", H(d) + hb, S(d) + sb);
  // Still empty here if every comparison agreed.
  return judge.message();
}

}  // namespace torvel::ext_agreement

#endif
