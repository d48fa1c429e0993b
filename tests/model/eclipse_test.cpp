// SPDX-License-Identifier: MIT
#include "model/eclipse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace torvel {
namespace {

constexpr float kPi = 3.14159274f;

// Two discs R1 = 5 and R2 = 3 whose centres lie 4 apart: d^2 = R1^2 - R2^2, so the common
// chord passes exactly through star 2's centre and the half chord equals R2.
struct ChordThroughCentre : ::testing::Test {
  SystemParameters params;
  ModelState model;
  void SetUp() override {
    params.radius1 = 5;
    params.radius2 = 3;
    params.luminosity1 = 0.5f;
    params.luminosity2 = 0.5f;
    params.pi = kPi;
    model.projectedDistance = 4;
    model.visibleArea1 = 25 * kPi;
    model.visibleArea2 = 9 * kPi;
    model.position1.z = 1;  // star 2 behind
    model.position2.z = -1;
  }
};

TEST_F(ChordThroughCentre, HalfChordEqualToARadiusGivesAHalfTurnAtThatCentre) {
  // Stale angles from an earlier step must not leak into this one.
  model.chordAngle1 = 0.123f;
  model.chordAngle2 = 0.456f;
  computeEclipse(params, model);
  ASSERT_TRUE(model.lightComputed);
  EXPECT_EQ(model.halfChord, 3.0f);
  EXPECT_EQ(model.chordAngle2, kPi);
  EXPECT_FLOAT_EQ(model.chordAngle1, static_cast<float>(2 * std::atan(3.0 / 4.0)));
  EXPECT_EQ(model.eclipseCase, EclipseCase::chordOutside);
  // Star 2 loses half its disc plus star 1's segment.
  const double a1 = 2 * std::atan(0.75);
  const double s1 = 25 * 0.5 * (a1 - std::sin(a1));
  const double s2 = 9 * 0.5 * (kPi - std::sin(static_cast<double>(kPi)));
  EXPECT_NEAR(model.visibleArea2, 9 * kPi - s1 - s2, 1e-3);
}

TEST(Eclipse, HalfChordRoundedJustBeyondARadiusCountsAsThroughItsCentre) {
  // Near d^2 = R1^2 - R2^2 rounding stores a half chord one step above R2 for these discs:
  // the chord passes (just beyond) star 2's centre, a half turn there, and nothing faults.
  SystemParameters params;
  params.radius1 = 41.4279518f;
  params.radius2 = 31.9483414f;
  params.pi = kPi;
  params.luminosity1 = 0.5f;
  params.luminosity2 = 0.5f;
  ModelState model;
  model.projectedDistance = 26.3738251f;
  model.visibleArea1 = params.radius1 * params.radius1 * kPi;
  model.visibleArea2 = params.radius2 * params.radius2 * kPi;
  computeEclipse(params, model);
  ASSERT_TRUE(model.lightComputed);
  ASSERT_GT(model.halfChord, params.radius2);
  EXPECT_EQ(model.chordAngle2, kPi);
  EXPECT_GT(model.chordAngle1, 0.0f);
  EXPECT_LT(model.chordAngle1, kPi);
  EXPECT_TRUE(std::isfinite(model.receivedLight));
}

TEST(Eclipse, EqualDepthsCountStarOneAsBehind) {
  SystemParameters params;
  params.radius1 = 36;
  params.radius2 = 27;
  params.luminosity1 = 0.2f;
  params.luminosity2 = 0.8f;
  params.pi = kPi;
  ModelState model;
  model.projectedDistance = 0;  // star 2 wholly inside star 1's disc
  model.visibleArea1 = 36 * 36 * kPi;
  model.visibleArea2 = 27 * 27 * kPi;
  computeEclipse(params, model);
  EXPECT_EQ(model.eclipseCase, EclipseCase::inside);
  EXPECT_FLOAT_EQ(model.visibleArea1, (36 * 36 - 27 * 27) * kPi);
  EXPECT_FLOAT_EQ(model.visibleArea2, 27 * 27 * kPi);
}

TEST(Eclipse, TouchingDiscsAreApart) {
  SystemParameters params;
  params.radius1 = 36;
  params.radius2 = 27;
  params.pi = kPi;
  ModelState model;
  model.projectedDistance = 63;
  model.visibleArea1 = 1;
  model.visibleArea2 = 1;
  computeEclipse(params, model);
  EXPECT_TRUE(model.lightComputed);
  EXPECT_EQ(model.eclipseCase, EclipseCase::apart);
}

}  // namespace
}  // namespace torvel
