// SPDX-License-Identifier: MIT
// The double-precision functions of the observing computations: within an ulp or two of the
// correctly rounded Ext functions, over the arguments they are used on and the edges.
#include "numeric/real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/numeric.h"

namespace torvel {
namespace {

// The distance of `value` from `exact` in units of the last place of `exact`'s double.
double ulps(double value, Ext exact) {
  const double e = exact.toDouble();
  const double unit = std::nextafter(std::fabs(e), INFINITY) - std::fabs(e);
  return std::fabs((Ext(value) - exact).toDouble()) / (unit > 0 ? unit : 1e-300);
}

TEST(RealFunctions, SineCosineAndArctangentAreWithinTwoUlps) {
  double worstSin = 0, worstCos = 0, worstAtan = 0;
  for (int k = -20000; k <= 20000; ++k) {
    // Angles up to a few turns, as the orbit gives them, and a few far beyond.
    const double v = k * 3.7e-4 + (k % 7 == 0 ? k * 40.0 : 0.0);
    double s = 0, c = 0;
    real::sincos(v, s, c);
    worstSin = std::fmax(worstSin, ulps(s, num::sin(Ext(v))));
    worstCos = std::fmax(worstCos, ulps(c, num::cos(Ext(v))));
    const double y = k * 1e-4;
    const double x = 1.0 - k * 7e-5;
    const Ext exact = x > 0 ? num::atan(Ext(y) / Ext(x))
                            : num::atan(Ext(y) / Ext(x)) + (y < 0 ? -1 : 1) * Ext(real::pi);
    worstAtan = std::fmax(worstAtan, ulps(real::atan2(y, x), exact));
  }
  EXPECT_LE(worstSin, 2.0);
  EXPECT_LE(worstCos, 2.0);
  // pi added in double is itself half an ulp away near +-pi.
  EXPECT_LE(worstAtan, 2.0);
}

TEST(RealFunctions, HandleTheEdgesOfTheirArguments) {
  EXPECT_EQ(real::atan2(0.0, 1.0), 0.0);
  EXPECT_EQ(real::atan2(0.0, -1.0), real::pi);
  EXPECT_EQ(real::atan2(1.0, 0.0), real::pi / 2);
  EXPECT_EQ(real::atan2(-1.0, 0.0), -real::pi / 2);
  EXPECT_EQ(real::atan2(INFINITY, 1.0), real::pi / 2);
  EXPECT_TRUE(std::isnan(real::atan2(NAN, 1.0)));
  EXPECT_TRUE(std::isnan(real::sin(INFINITY)));
  EXPECT_EQ(real::sin(0.0), 0.0);
  EXPECT_TRUE(std::signbit(real::sin(-0.0)));
  EXPECT_EQ(real::cos(0.0), 1.0);
  EXPECT_EQ(real::log10(1000.0), 3.0);
}

}  // namespace
}  // namespace torvel
