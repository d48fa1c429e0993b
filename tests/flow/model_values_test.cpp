// SPDX-License-Identifier: MIT
// The worked values of a run: its start, the steps of its passes and panels, typed values
// through the one path, and the parameter sets that stop the program. The parameter rules on
// their own are tested with the model (tests/model/parameters_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "display/scene.h"
#include "flow/main_cycle.h"
#include "flow/simulation.h"
#include "model/eclipse.h"
#include "model/orbit.h"
#include "support/quoted_value.h"
#include "support/typed_value.h"

namespace torvel {
namespace {
using num::widen;
using testing::expectQuoted;

struct Recorded {
  StepResult record;
  ModelState model;
};

// Records every step of the cycle without drawing, and stops after `steps` steps.
class RecordingView final : public CycleView {
 public:
  explicit RecordingView(long limit) : steps_(limit) {}
  void contactNotice() override { ++contacts; }
  void show(const StepResult& r) override {
    // The model is copied because the step only points to it. The copy keeps the values as they
    // were when the step was shown, before the anomaly advances.
    steps.push_back({r, *r.model});
    steps.back().record.model = &steps.back().model;
  }
  // Any non-empty key serves to end the cycle. The count is checked after show has added the step,
  // so a limit of 1 records exactly one step.
  std::string pollKey() override { return static_cast<long>(steps.size()) >= steps_ ? "k" : ""; }
  std::vector<Recorded> steps;
  int contacts = 0;

 private:
  long steps_;
};

struct System : ::testing::Test {
  Simulation sim;
  const SystemParameters& params = sim.parameters();
  // The run's model state, for the checks after a cycle.
  const ModelState& runModel = sim.model();
  // A model state of its own, for the checks that call the model directly.
  ModelState model;
  // Assigns into the existing sim instead of making another, because params and runModel are
  // references bound once per fixture. Tests that loop over cases call this again to get back to
  // the defaults.
  void SetUp() override { sim = Simulation(); }
  void set(int number, Ext value) { sim.apply(number, value); }
  std::vector<Recorded> cycle(long steps) {
    RecordingView view(steps);
    runCycle(sim, view);
    return view.steps;
  }
  // Exact comparison works because the times are multiples of 0.5, which a float holds without
  // rounding. The first match wins, and the result refers into the caller's vector, which must
  // stay alive.
  const Recorded& atTime(const std::vector<Recorded>& steps, float time) {
    for (const auto& s : steps)
      if (s.record.time == time) return s;
    throw std::runtime_error("no such step");
  }
};

// The defaults and their derived values are the model's (tests/model/parameters_test.cpp); a
// run starts from them at the curve's start point, in the first panel, with both pages'
// stars at the centre of the orbit view.
TEST_F(System, ARunStartsAtTheCurvesStartPointWithTheStarsAtTheCentre) {
  expectQuoted(params.totalLight, "2646.478");
  EXPECT_EQ(params.orbitCentreX, 441.0f);
  EXPECT_EQ(params.orbitCentreY, 82.5f);
  EXPECT_EQ(sim.previousPoint().x, 15.0f);
  EXPECT_EQ(sim.previousPoint().y, 198.0f);
  EXPECT_EQ(sim.panel(), 0.0f);
  const Scene scene = initialScene(params);
  EXPECT_EQ(scene.activePage, 0.0f);
  EXPECT_EQ(scene.visualPage, 1.0f);
  for (const StarCentres& c : scene.starHistory) {
    EXPECT_EQ(c.star1X, 441.0f);
    EXPECT_EQ(c.star2X, 441.0f);
    EXPECT_EQ(c.star1Y, 82.5f);
    EXPECT_EQ(c.star2Y, 82.5f);
  }
}

TEST_F(System, FirstStepOfTheDefaultPass) {
  auto steps = cycle(1);
  const ModelState& m = steps[0].model;
  EXPECT_EQ(m.separation, 90.0f);
  EXPECT_FALSE(m.contact);
  EXPECT_EQ(m.relative.x, 90.0f);
  EXPECT_EQ(m.relative.y, 0.0f);
  EXPECT_EQ(m.relative.z, 0.0f);
  // The separation of 90 is split by the mass ratio 0.3 about the common centre: -90 * 0.3 / 1.3
  // for star 1 and 90 / 1.3 for star 2.
  expectQuoted(m.position1.x, "-20.769232");
  expectQuoted(m.position2.x, "69.230766");
  EXPECT_EQ(m.deltaX, 90.0f);
  EXPECT_EQ(m.deltaY, 0.0f);
  EXPECT_EQ(m.projectedDistance, 90.0f);
  EXPECT_EQ(m.visibleArea1, params.discArea1);
  EXPECT_EQ(m.visibleArea2, params.discArea2);
  EXPECT_EQ(m.eclipseCase, EclipseCase::apart);
  EXPECT_EQ(m.receivedLight, params.totalLight);
  // runModel is read after the cycle has advanced, while steps[0].model was copied before that.
  // The step is a two-hundredth of a full turn, and it is subtracted, so the anomaly runs
  // negative.
  expectQuoted(runModel.anomalyStep, "0.031415928");
  expectQuoted(runModel.trueAnomaly, "-0.031415928");
  ASSERT_EQ(steps[0].record.point.has_value(), true);
  EXPECT_FLOAT_EQ(steps[0].record.point->x, 17.1f);
  EXPECT_EQ(steps[0].record.point->y, 198.0f);
  EXPECT_EQ(steps[0].record.previous.x, 15.0f);
  EXPECT_EQ(steps[0].record.previous.y, 198.0f);
}

TEST_F(System, WholeDefaultPass) {
  // A pass runs from time 1 to 100 in halves, which makes 199 steps. Index 199 is therefore the
  // first step of the second pass, drawn in panel 1.
  auto steps = cycle(199 * 2);
  ASSERT_EQ(steps.size(), 398u);
  for (std::size_t i = 0; i < 199; ++i) {
    EXPECT_EQ(steps[i].record.time, 1.0f + 0.5f * static_cast<float>(i));
    EXPECT_EQ(steps[i].record.panel, 0.0f);
    EXPECT_EQ(steps[i + 199].record.panel, 1.0f);
    EXPECT_EQ(steps[i + 199].record.pass, 2);
  }
  EXPECT_EQ(steps[198].record.time, 100.0f);
  EXPECT_EQ(steps[199].record.trueAnomaly, 0.0f);  // every pass starts at periapsis
  // The deepest point of the curve is at time 26.
  const Recorded* deepest = &steps[0];
  for (std::size_t i = 0; i < 199; ++i)
    if (steps[i].model.receivedLight < deepest->model.receivedLight) deepest = &steps[i];
  EXPECT_EQ(deepest->record.time, 26.0f);
}

// After the third panel the plot starts again in the first, over the old points: over four
// passes the panels run 0, 1, 2, 0, each for a whole pass.
TEST_F(System, PanelsRunZeroOneTwoThenStartAgainInTheFirst) {
  const auto steps = cycle(4 * 199);
  ASSERT_EQ(steps.size(), 4u * 199);
  // The pass and the panel of each run of steps that share both.
  std::vector<std::pair<long, float>> runs;
  for (const Recorded& s : steps) {
    const std::pair<long, float> here{s.record.pass, s.record.panel};
    if (runs.empty() || runs.back() != here) runs.push_back(here);
  }
  EXPECT_EQ(runs, (std::vector<std::pair<long, float>>{{1, 0}, {2, 1}, {3, 2}, {4, 0}}));
  ASSERT_TRUE(steps[0].record.point && steps[3 * 199].record.point);
  EXPECT_EQ(steps[3 * 199].record.point->x, steps[0].record.point->x);
  EXPECT_EQ(steps[3 * 199].record.point->y, steps[0].record.point->y);
}

TEST_F(System, DeepestStepAtTimeTwentySixAndSecondaryAtSeventySix) {
  auto steps = cycle(199);
  const ModelState& primary = atTime(steps, 26).model;
  // Time 26 comes after 50 advances, a quarter turn, where the tilt alone separates the discs on
  // the sky: 90 * cos 75 degrees = 23.2937.
  expectQuoted(primary.projectedDistance, "23.293716");
  // The common chord lies about 23.82 from the centre of star 1, just past the centre of star 2 at
  // 23.29. That is why this case applies and not one with the chord between the centres.
  EXPECT_EQ(primary.eclipseCase, EclipseCase::chordBeyond);
  EXPECT_LT(primary.position2.z, primary.position1.z);  // star 2 behind
  EXPECT_NEAR(primary.chordAngle1, 1.69570, 5e-5);
  EXPECT_NEAR(primary.chordAngle2, 3.10279, 5e-5);
  EXPECT_NEAR(primary.visibleArea2, 660.97, 5e-3);
  // Only star 2 loses area here: 0.2 * 4071.504 + 0.8 * 660.97 = 1343.08.
  EXPECT_NEAR(primary.receivedLight, 1343.08, 5e-3);
  const auto& point = *atTime(steps, 26).record.point;
  EXPECT_NEAR(point.y, 279.26, 5e-3);
  EXPECT_NEAR(point.x, 69.6, 1e-4);

  const ModelState& secondary = atTime(steps, 76).model;
  EXPECT_EQ(secondary.eclipseCase, EclipseCase::chordBeyond);
  EXPECT_GT(secondary.position2.z, secondary.position1.z);  // star 1 behind
  // Half a turn later the overlap is the same 1629.25 as at time 26, now taken from star 1:
  // 4071.50 - 1629.25 = 2442.25.
  EXPECT_NEAR(secondary.visibleArea1, 2442.25, 5e-3);
  EXPECT_NEAR(secondary.receivedLight, 2320.63, 5e-3);
}

TEST_F(System, EccentricOrbitTouchesNearPeriapsis) {
  set(3, 0.5);
  auto steps = cycle(1);
  // At periapsis the separation is 67.5 / 1.5 = 45, less than the radius sum of about 63, hence
  // the contact. At apoapsis it is 67.5 / 0.5 = 135.
  EXPECT_EQ(steps[0].model.separation, 45.0f);
  EXPECT_TRUE(steps[0].model.contact);
  expectQuoted(runModel.anomalyStep, "0.10882796");
  // At apoapsis.
  model = runModel;
  model.trueAnomaly = params.pi;
  computePositions(params, model);
  EXPECT_EQ(model.separation, 135.0f);
  advanceAnomaly(params, model);
  // Three times the separation gives a ninth of the periapsis step, since the step falls with the
  // square of the separation.
  expectQuoted(model.anomalyStep, "0.012091996");
}

TEST_F(System, ContactTestIsStrict) {
  // Radii summing exactly to the separation of a circular orbit do not touch.
  SystemParameters p = params;
  // Radii are written straight into a copy, so neither the conversion from fractions nor the
  // exchange of stars takes part.
  p.radius1 = 45;
  p.radius2 = 45;
  computePositions(p, model);
  EXPECT_EQ(model.separation, 90.0f);
  EXPECT_FALSE(model.contact);
  p.radius2 = 45.00001f;
  computePositions(p, model);
  EXPECT_TRUE(model.contact);
}

TEST_F(System, RightAngleInclinationLeavesTinySkyOffsets) {
  set(1, 90);
  // At anomaly 0 the y offset would be 0 at any inclination. Another angle is needed to show that
  // the cosine of the stored right angle is not quite 0.
  model.trueAnomaly = -1;
  computePositions(params, model);
  EXPECT_NE(model.relative.y, 0.0f);
  EXPECT_LT(std::fabs(model.relative.y), 1e-5f);
}

// A typed value is stored as a single-precision real before it is used: a typed radius is the
// stored fraction times the axis, exactly as the defaults are converted.
TEST_F(System, TypedRadiiAreTheStoredFractionTimesTheAxis) {
  struct Case {
    const char* typed;
    float fraction;  // the stored value of the typed text
  };
  for (const Case& c : {Case{"0.3", 0.3f}, Case{"0.6", 0.6f}, Case{"0.123456789", 0.123456789f}}) {
    SetUp();
    const Ext read = testing::typedValue(c.typed);
    // The two readings differ: the extended value times 90 rounds elsewhere.
    EXPECT_NE(num::store(90 * read), num::store(90 * widen(c.fraction))) << c.typed;
    sim.apply(6, read);
    const float expected = num::store(90 * widen(c.fraction));
    EXPECT_EQ(std::max(params.radius1, params.radius2), std::max(36.0f, expected)) << c.typed;
    EXPECT_EQ(std::min(params.radius1, params.radius2), std::min(36.0f, expected)) << c.typed;
  }
  SetUp();
  sim.apply(5, testing::typedValue("0.3"));
  // 27.000002, the default star 2: no exchange.
  EXPECT_EQ(params.radius1, 27.000002f);
  EXPECT_EQ(params.radius2, 27.000002f);
  EXPECT_EQ(params.massRatio, 0.3f);
  EXPECT_EQ(params.periapsis, 0.0f);
  sim.apply(6, testing::typedValue("0.3"));
  EXPECT_EQ(params.radius1, params.radius2);
  EXPECT_EQ(params.massRatio, 0.3f);
  EXPECT_EQ(params.luminosity1, 0.2f);
  const auto steps = cycle(1);
  expectQuoted(steps[0].model.visibleArea1, "2290.22144");
  expectQuoted(steps[0].model.visibleArea2, "2290.22144");
}

TEST_F(System, EveryPromptStoresTheTypedValueFirst) {
  // 1E-46 is below the smallest subnormal: stored it is 0, whatever it is multiplied by.
  for (int number = 1; number <= 7; ++number) {
    SetUp();
    sim.apply(number, testing::typedValue("1E-46"));
    const float values[] = {params.inclinationDeg, params.periapsisDeg, params.eccentricity,
                            params.massRatio,      params.radius1,      params.radius2,
                            params.luminosity1};
    const float value = number == 5   ? std::min(params.radius1, params.radius2)
                        : number == 6 ? std::min(params.radius1, params.radius2)
                                      : values[number - 1];
    EXPECT_EQ(value, 0.0f) << "parameter " << number;
    EXPECT_FALSE(std::signbit(value)) << "parameter " << number;
  }
}

struct FailureCase {
  const char* name;
  int parameter;
  Ext value;
  int error;
  long stepsDrawn;  // steps completed (drawn) before the stop
};

TEST_F(System, ParameterSetsThatStopTheProgram) {
  // Eccentricity 1 survives the first drawing with separation 0 and fails in the advance that
  // follows. With -1 the divisor 1 + e is already 0 when the positions are computed, so nothing is
  // drawn.
  const FailureCase cases[] = {
      {"mass ratio 0", 4, 0, 11, 0},
      {"mass ratio -1", 4, -1, 11, 0},
      {"eccentricity -1", 3, -1, 11, 0},
      {"eccentricity 1", 3, 1, 11, 1},
      {"eccentricity 1.5", 3, 1.5, 5, 1},
      {"eccentricity -2", 3, -2, 5, 1},
      {"overflowing inclination", 1, 1e300, 6, 0},
      {"overflowing radius", 5, 1e37, 6, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    std::vector<Recorded> steps;
    int error = 0;
    // The view lives outside the try block so its steps can be counted after the throw. The limit
    // of 1000 ends a run that does not fail, leaving error at 0.
    RecordingView view(1000);
    try {
      set(c.parameter, c.value);
      runCycle(sim, view);
    } catch (const RunError& e) {
      error = e.number();
    }
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(static_cast<long>(view.steps.size()), c.stepsDrawn) << c.name;
  }
}

}  // namespace
}  // namespace torvel
