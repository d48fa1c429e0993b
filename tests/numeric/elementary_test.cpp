// SPDX-License-Identifier: MIT
// The elementary functions against MPFR, bit for bit: every result must be the exact value
// rounded to the 64-bit significand, to nearest with ties to even, in x87 extended's range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>
// mpfr.h declares its intmax_t functions when <cstdint> comes first.
#include <mpfr.h>

#include "numeric/elementary.h"
#include "numeric/numeric.h"
#include "support/ext_print.h"

namespace torvel {
namespace {

using num::detail::Function;

// The tests take a tenth of the arguments in the slow builds (sanitizers, no optimisation).
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif

const char* nameOf(Function f) {
  switch (f) {
    case Function::sin:
      return "sin";
    case Function::cos:
      return "cos";
    case Function::atan:
      return "atan";
    case Function::exp2:
      return "exp2";
    case Function::log2:
      return "log2";
  }
  return "?";
}

// MPFR in the exponent range and precision of Ext.
class Mpfr {
 public:
  explicit Mpfr(mpfr_prec_t precision = 64) { mpfr_init2(v_, precision); }
  ~Mpfr() { mpfr_clear(v_); }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;
  mpfr_ptr get() { return v_; }

  void set(Ext x) {
    const Ext::Parts p = x.parts();
    mpfr_set_uj_2exp(v_, p.significand, p.exponent - 63, MPFR_RNDN);  // exact
    if (p.negative) mpfr_neg(v_, v_, MPFR_RNDN);
  }
  Ext value() {
    if (mpfr_nan_p(v_)) return Ext(std::numeric_limits<float>::quiet_NaN());
    if (mpfr_inf_p(v_))
      return Ext(mpfr_sgn(v_) < 0 ? -std::numeric_limits<float>::infinity()
                                  : std::numeric_limits<float>::infinity());
    if (mpfr_zero_p(v_)) return mpfr_signbit(v_) ? -Ext(0) : Ext(0);
    mpz_t z;
    mpz_init(z);
    const long e = mpfr_get_z_2exp(z, v_);
    const bool negative = mpz_sgn(z) < 0;
    mpz_abs(z, z);
    const uint64_t sig = mpz_get_ui(z);  // at most 64 bits
    mpz_clear(z);
    return Ext::fromParts(negative, static_cast<int>(e), sig);
  }

 private:
  mpfr_t v_;
};

// MPFR's f(in) rounded to out's precision; the ternary value, as MPFR returns it.
int mpfrOf(Function f, mpfr_ptr out, mpfr_srcptr in) {
  switch (f) {
    case Function::sin:
      return mpfr_sin(out, in, MPFR_RNDN);
    case Function::cos:
      return mpfr_cos(out, in, MPFR_RNDN);
    case Function::atan:
      return mpfr_atan(out, in, MPFR_RNDN);
    case Function::exp2:
      return mpfr_exp2(out, in, MPFR_RNDN);
    case Function::log2:
      return mpfr_log2(out, in, MPFR_RNDN);
  }
  return 0;
}

// The exact f(x) rounded as Ext rounds, with subnormals.
Ext reference(Function f, Ext x) {
  mpfr_set_emin(-16444);  // the smallest subnormal, 2^-16445, is 0.5 * 2^-16444
  mpfr_set_emax(16384);
  Mpfr in(64), out(64);
  in.set(x);
  int t = mpfrOf(f, out.get(), in.get());
  t = mpfr_check_range(out.get(), t, MPFR_RNDN);
  mpfr_subnormalize(out.get(), t, MPFR_RNDN);
  const Ext r = out.value();
  mpfr_set_emin(mpfr_get_emin_min());
  mpfr_set_emax(mpfr_get_emax_max());
  return r;
}

bool sameBits(Ext a, Ext b) {
  if (a.isNaN() || b.isNaN()) return a.isNaN() && b.isNaN();
  return a.bits() == b.bits();
}

// Distance of the exact f(x) from the nearest rounding boundary (midpoint between two Ext
// values), in units in the last place of the result: how hard x is to round.
[[maybe_unused]] double boundaryDistance(Function f, Ext x) {
  Mpfr in(64), exact(256), scaled(256);
  in.set(x);
  mpfrOf(f, exact.get(), in.get());
  // frac(|y| / ulp) - 1/2
  const long e = mpfr_get_exp(exact.get());  // |y| in [2^(e-1), 2^e)
  mpfr_abs(scaled.get(), exact.get(), MPFR_RNDN);
  mpfr_mul_2si(scaled.get(), scaled.get(), 64 - e, MPFR_RNDN);
  mpfr_frac(scaled.get(), scaled.get(), MPFR_RNDN);
  mpfr_sub_d(scaled.get(), scaled.get(), 0.5, MPFR_RNDN);
  return std::abs(mpfr_get_d(scaled.get(), MPFR_RNDN));
}

// A random Ext with a full random significand and an exponent in [lo, hi].
Ext randomExt(std::mt19937_64& rng, int lo, int hi, bool anySign) {
  const uint64_t sig = rng() | (uint64_t{1} << 63);
  const int e = std::uniform_int_distribution<int>(lo, hi)(rng);
  return Ext::fromParts(anySign && (rng() & 1), e - 63, sig);
}

// A random Ext uniform in [lo, hi) (random low bits included).
Ext randomIn(std::mt19937_64& rng, double lo, double hi) {
  const double d = std::uniform_real_distribution<double>(lo, hi)(rng);
  const Ext v = Ext(d);
  // Perturb the last bits below double's precision, keeping the value near d.
  const Ext::Parts p = v.parts();
  if (v.isZero()) return v;
  return Ext::fromParts(p.negative, p.exponent - 63, p.significand ^ (rng() & 0x7ff));
}

struct Failures {
  int count = 0;
  void check(Function f, Ext x) {
    const Ext got = num::detail::evaluate(f, x);
    const Ext want = reference(f, x);
    if (!sameBits(got, want) && ++count <= 10) {
      ADD_FAILURE() << nameOf(f) << "(" << x << ") = " << got << ", correctly rounded " << want;
    }
  }
};

void checkMany(Function f, int n, auto&& argument) {
  Failures failures;
  for (int i = 0; i < n; ++i) failures.check(f, argument());
  EXPECT_EQ(failures.count, 0) << nameOf(f);
}

TEST(Elementary, SineAndCosineOverTheModelsAngles) {
  std::mt19937_64 rng(1);
  for (Function f : {Function::sin, Function::cos}) {
    checkMany(f, 300000 / kScale, [&] { return randomIn(rng, -700, 700); });
    checkMany(f, 100000 / kScale, [&] { return randomIn(rng, -7, 7); });
  }
}

TEST(Elementary, SineAndCosineOverTheWholeRange) {
  std::mt19937_64 rng(2);
  for (Function f : {Function::sin, Function::cos}) {
    checkMany(f, 60000 / kScale, [&] { return randomExt(rng, -16445, 16383, true); });
    checkMany(f, 60000 / kScale, [&] { return randomExt(rng, -40, 70, true); });
    checkMany(f, 20000 / kScale, [&] { return randomExt(rng, -34, -30, true); });
  }
}

TEST(Elementary, SineAndCosineNearMultiplesOfHalfPi) {
  // The nearest values to k pi/2 and their neighbours: the reduction cancels most bits there.
  std::mt19937_64 rng(3);
  Mpfr halfPi(20000), k(20000), v(64);
  mpfr_const_pi(halfPi.get(), MPFR_RNDN);
  mpfr_div_2ui(halfPi.get(), halfPi.get(), 1, MPFR_RNDN);
  Failures failures;
  for (int i = 0; i < 4000 / kScale; ++i) {
    const int bits = std::uniform_int_distribution<int>(1, i % 8 == 0 ? 16000 : 64)(rng);
    mpfr_set_uj(k.get(), rng() | 1, MPFR_RNDN);
    mpfr_mul_2si(k.get(), k.get(), bits - 64, MPFR_RNDN);
    mpfr_round(k.get(), k.get());
    if (mpfr_zero_p(k.get())) continue;
    mpfr_mul(v.get(), k.get(), halfPi.get(), MPFR_RNDN);
    const Ext x = v.value();
    const Ext::Parts p = x.parts();
    for (int d = -2; d <= 2; ++d) {
      const Ext y = Ext::fromParts(false, p.exponent - 63, p.significand + d);
      failures.check(Function::sin, y);
      failures.check(Function::cos, y);
    }
  }
  EXPECT_EQ(failures.count, 0);
}

TEST(Elementary, ArctangentOverAllMagnitudes) {
  std::mt19937_64 rng(4);
  checkMany(Function::atan, 200000 / kScale, [&] { return randomIn(rng, -4, 4); });
  checkMany(Function::atan, 100000 / kScale, [&] { return randomExt(rng, -40, 70, true); });
  checkMany(Function::atan, 50000 / kScale, [&] { return randomExt(rng, -16445, 16383, true); });
}

TEST(Elementary, PowersOfTwoOverTheModelsRangeAndBeyond) {
  std::mt19937_64 rng(5);
  checkMany(Function::exp2, 200000 / kScale, [&] { return randomIn(rng, -3, 1); });
  checkMany(Function::exp2, 50000 / kScale, [&] { return randomIn(rng, -16500, 16400); });
  checkMany(Function::exp2, 50000 / kScale, [&] { return randomExt(rng, -80, 3, true); });
  // The results in and around the subnormal range.
  checkMany(Function::exp2, 50000 / kScale, [&] { return randomIn(rng, -16450, -16380); });
  checkMany(Function::exp2, 20000 / kScale, [&] { return randomIn(rng, 16383, 16384.5); });
}

TEST(Elementary, LogarithmsOverTheModelsRangeAndBeyond) {
  std::mt19937_64 rng(6);
  checkMany(Function::log2, 200000 / kScale, [&] { return randomIn(rng, 0, 1.01); });
  checkMany(Function::log2, 100000 / kScale, [&] { return randomIn(rng, 0.99, 1.01); });
  checkMany(Function::log2, 100000 / kScale, [&] { return randomExt(rng, -16445, 16383, false); });
  // Subnormal arguments.
  checkMany(Function::log2, 10000 / kScale, [&] {
    return Ext::fromParts(false, -16445, rng() >> std::uniform_int_distribution<int>(1, 63)(rng));
  });
  // Next to 1, where the result is tiny.
  Failures failures;
  for (int d = 1; d < 2000; ++d) {
    failures.check(Function::log2, Ext::fromParts(false, -63, (uint64_t{1} << 63) + d));
    failures.check(Function::log2, Ext::fromParts(false, -64, ~uint64_t{0} - d));
  }
  EXPECT_EQ(failures.count, 0);
}

// The general power the model takes every step, (1 - e^2)^1.5: 2^(1.5 log2 base), rounded to
// Ext between the steps, each step correctly rounded.
TEST(Elementary, FractionalPowerRoundsEachStep) {
  std::mt19937_64 rng(9);
  int failures = 0;
  for (int i = 0; i < 100000 / kScale; ++i) {
    const Ext e = Ext(std::uniform_real_distribution<float>(0, 0.999f)(rng));
    const Ext base = 1 - e * e;
    const Ext want = reference(Function::exp2, Ext(1.5) * reference(Function::log2, base));
    const Ext got = num::power(base, Ext(1.5));
    if (!sameBits(got, want) && ++failures <= 10) {
      ADD_FAILURE() << "(1 - " << e << "^2)^1.5 = " << got << ", stepwise rounded " << want;
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(num::power(Ext(1), Ext(1.5)), Ext(1));
  // Large results overflow to a fault; tiny ones fade into the subnormals and zero silently.
  EXPECT_THROW(num::power(Ext(1e300), Ext(1e10)), RunError);
  EXPECT_EQ(num::power(Ext(0.5), Ext(20000.5)), Ext(0));
}

TEST(Elementary, SpecialValues) {
  const Ext inf = Ext(std::numeric_limits<float>::infinity());
  const Ext nan = Ext(std::numeric_limits<float>::quiet_NaN());
  const Ext minSub = Ext::fromParts(false, -16445, 1);
  const Ext max = Ext::fromParts(false, 16320, ~uint64_t{0});
  for (Function f :
       {Function::sin, Function::cos, Function::atan, Function::exp2, Function::log2}) {
    EXPECT_TRUE(num::detail::evaluate(f, nan).isNaN()) << nameOf(f);
    Failures failures;
    for (Ext v : {Ext(0), -Ext(0), minSub, -minSub, max, -max, Ext(1), Ext(-1), Ext(0.5),
                  Ext(16383), Ext(-16445), Ext(-16446), Ext(16384), Ext(-16382.5),
                  Ext::fromParts(false, -32, 1), Ext::fromParts(false, -33, ~uint64_t{0}),
                  Ext::fromParts(false, -68, 1), Ext::fromParts(false, -69, ~uint64_t{0})}) {
      failures.check(f, v);
    }
    EXPECT_EQ(failures.count, 0) << nameOf(f);
  }
  EXPECT_TRUE(num::sin(inf).isNaN());
  EXPECT_TRUE(num::cos(-inf).isNaN());
  EXPECT_EQ(num::atan(inf), reference(Function::atan, max));
  EXPECT_EQ(num::atan(-inf), -reference(Function::atan, max));
  EXPECT_EQ(num::exp2(inf), inf);
  EXPECT_EQ(num::exp2(-inf), Ext(0));
  EXPECT_EQ(num::log2(inf), inf);
  EXPECT_EQ(num::log2(Ext(0)), -inf);
  EXPECT_TRUE(num::log2(Ext(-1)).isNaN());
  EXPECT_TRUE(num::sin(-Ext(0)).signBit());
  EXPECT_TRUE(num::atan(-Ext(0)).signBit());
}

// The two precise evaluations on their own, where the fast one would have decided.
TEST(Elementary, PreciseEvaluationsAgreeWithMpfr) {
  std::mt19937_64 rng(7);
  int failures = 0;
  for (int i = 0; i < 3000 / kScale; ++i) {
    for (Function f :
         {Function::sin, Function::cos, Function::atan, Function::exp2, Function::log2}) {
      Ext x;
      switch (f) {
        case Function::exp2:
          x = i % 3 == 0 ? randomIn(rng, -16450, 16384) : randomIn(rng, -3, 1);
          break;
        case Function::log2:
          x = randomExt(rng, i % 3 == 0 ? -16445 : -3, i % 3 == 0 ? 16383 : 1, false);
          break;
        default:
          x = i % 3 == 0 ? randomExt(rng, -30, 16383, true) : randomIn(rng, -700, 700);
          break;
      }
      const Ext want = reference(f, x);
      for (int bits : {288, 544}) {
        Ext got;
        ASSERT_TRUE(num::detail::preciseEvaluation(f, x, bits, got)) << nameOf(f) << x;
        if (!sameBits(got, want) && ++failures <= 10) {
          ADD_FAILURE() << nameOf(f) << "(" << x << ") at " << bits << " bits = " << got
                        << ", correctly rounded " << want;
        }
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// Arguments whose exact results lie within a few millionths of a unit of a rounding boundary,
// found by a search with MPFR (tools/elementary_hard_cases.cpp): the fast evaluation cannot
// settle them, the precise one must.
TEST(Elementary, HardCasesNearRoundingBoundaries) {
  struct Case {
    Function f;
    bool negative;
    int exponent2;
    uint64_t significand;
  };
  const Case cases[] = {
#include "numeric/elementary_hard_cases.inc"
  };
  const uint64_t before = num::detail::preciseEvaluations();
  Failures failures;
  for (const Case& c : cases) {
    const Ext x = Ext::fromParts(c.negative, c.exponent2, c.significand);
    EXPECT_LT(boundaryDistance(c.f, x), 1e-4) << nameOf(c.f) << "(" << x << ")";
    failures.check(c.f, x);
  }
  EXPECT_EQ(failures.count, 0);
  EXPECT_GE(num::detail::preciseEvaluations() - before, std::size(cases) / 2);
}

// The fast evaluations stay well inside the error bound their rounding test assumes.
TEST(Elementary, FastEvaluationsKeepTheirErrorBound) {
  std::mt19937_64 rng(8);
  for (Function f :
       {Function::sin, Function::cos, Function::atan, Function::exp2, Function::log2}) {
    double worst = 0;
    for (int i = 0; i < 40000 / kScale; ++i) {
      Ext x;
      switch (f) {
        case Function::exp2:
          x = randomIn(rng, -20, 20);
          break;
        case Function::log2:
          x = i % 2 ? randomIn(rng, 0.5, 2) : randomExt(rng, -100, 100, false);
          break;
        default:
          x = i % 2 ? randomIn(rng, -800, 800) : randomExt(rng, -20, 100, true);
          break;
      }
      if (f == Function::exp2 && x == num::floor(x)) continue;
      if (num::fabs(x) < Ext::fromParts(false, -32, 1)) continue;
      num::detail::FastResult r;
      if (!num::detail::fastEvaluation(f, x, r)) continue;
      Mpfr in(64), exact(300), approx(300);
      in.set(x);
      mpfrOf(f, exact.get(), in.get());
      // Only 2^x has a scale.
      if (f == Function::exp2) mpfr_mul_2si(exact.get(), exact.get(), -r.scale, MPFR_RNDN);
      Mpfr lo(64);
      approx.set(r.hi);
      lo.set(r.lo);
      mpfr_add(approx.get(), approx.get(), lo.get(), MPFR_RNDN);
      mpfr_sub(approx.get(), approx.get(), exact.get(), MPFR_RNDN);
      mpfr_div(approx.get(), approx.get(), exact.get(), MPFR_RNDN);
      Mpfr bound(64);
      bound.set(r.relativeError);
      const double ratio =
          std::abs(mpfr_get_d(approx.get(), MPFR_RNDN) / mpfr_get_d(bound.get(), MPFR_RNDN));
      if (ratio > worst) worst = ratio;
    }
    std::printf("fast %s: largest error %.3g of the bound\n", nameOf(f), worst);
    EXPECT_LT(worst, 0.25) << nameOf(f);
  }
}

}  // namespace
}  // namespace torvel
