// SPDX-License-Identifier: MIT
// The parameter rules on the records alone: the defaults and their derived values, how a typed
// value is stored, the exchange of the stars, and the values that stop the program there.
#include "model/parameters.h"

#include <gtest/gtest.h>

#include <string>

#include "support/quoted_value.h"

namespace torvel {
namespace {

using num::widen;
using testing::expectQuoted;

struct Parameters : ::testing::Test {
  SystemParameters params;
  void SetUp() override {
    params = SystemParameters();
    loadDefaults(params);
    recomputeDerived(params);
  }
  // A value as the program takes it from the dialogue: stored, the larger star made star 1,
  // the derived values recomputed.
  void set(int number, Ext value) {
    applyParameterValue(params, number, value);
    exchangeStarsIfNeeded(params);
    recomputeDerived(params);
  }
};

TEST_F(Parameters, DefaultsAndDerivedValues) {
  EXPECT_EQ(params.radius1, 36.0f);
  expectQuoted(params.radius2, "27.000002");
  EXPECT_EQ(params.luminosity1, 0.2f);
  EXPECT_EQ(params.luminosity2, 0.8f);
  EXPECT_EQ(params.semiLatusRectum, 90.0f);
  expectQuoted(params.discArea1, "4071.504");
  expectQuoted(params.discArea2, "2290.2214");
  expectQuoted(params.totalLight, "2646.478");
  expectQuoted(params.inclination, "1.3089969");
  EXPECT_EQ(params.periapsis, 0.0f);
  EXPECT_EQ(params.orbitCentreX, 441.0f);
  EXPECT_EQ(params.orbitCentreY, 82.5f);
  EXPECT_EQ(params.semimajorAxis, 90.0f);
  EXPECT_EQ(params.pi, 3.14159274f);
  EXPECT_EQ(params.colour1, 9.0f);
  EXPECT_EQ(params.colour2, 11.0f);
  EXPECT_EQ(params.blankLine, std::string(78, ' '));
}

TEST_F(Parameters, LuminosityAndEccentricitySettings) {
  set(7, 0.5);
  EXPECT_EQ(params.luminosity2, 0.5f);
  EXPECT_EQ(params.totalLight, num::store((widen(params.discArea1) + widen(params.discArea2)) / 2));
  set(7, 1.5);
  EXPECT_EQ(params.luminosity1, 1.5f);
  EXPECT_EQ(params.luminosity2, -0.5f);
  set(3, 0.5);
  EXPECT_EQ(params.semiLatusRectum, 67.5f);
  set(3, 1);
  EXPECT_EQ(params.semiLatusRectum, 0.0f);
}

TEST_F(Parameters, SmallerStarOneExchangesTheStars) {
  set(5, Ext(2) / 10);
  EXPECT_EQ(params.radius1, 27.000002f);  // the old radius 2
  EXPECT_EQ(params.radius2, 18.0f);
  EXPECT_EQ(params.massRatio, num::store(1 / widen(0.3f)));
  EXPECT_EQ(params.periapsis, params.pi);
  EXPECT_EQ(params.periapsisDeg, 0.0f);
  EXPECT_EQ(params.luminosity1, 0.8f);
  expectQuoted(params.luminosity2, "0.2000000");
  // A new periapsis angle drops the earlier half turn.
  set(2, 90);
  EXPECT_EQ(params.periapsis, num::store(widen(params.pi) * 90 / 180));
}

TEST_F(Parameters, EqualRadiiDoNotExchange) {
  set(6, Ext(4) / 10);
  EXPECT_EQ(params.radius1, params.radius2);
  EXPECT_EQ(params.massRatio, 0.3f);
  set(6, 0.5);
  EXPECT_EQ(params.radius1, 45.0f);
  EXPECT_EQ(params.radius2, 36.0f);
}

TEST_F(Parameters, LuminositySplitSummingToZeroStopsInTheDerivedValues) {
  applyParameterValue(params, 7, -16777216);
  try {
    recomputeDerived(params);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 11);
  }
}

TEST_F(Parameters, MassRatioZeroAtAnExchangeIsADivisionByZero) {
  set(4, 0);
  applyParameterValue(params, 5, Ext(1) / 10);
  EXPECT_THROW(exchangeStarsIfNeeded(params), RunError);
}

}  // namespace
}  // namespace torvel
