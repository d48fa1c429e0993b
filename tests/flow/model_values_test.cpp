// The worked values of the star system: defaults, derived values, steps of a pass, the
// exchange of the stars and the parameter sets that stop the program.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/main_cycle.h"
#include "flow/parameters.h"
#include "model/eclipse.h"
#include "model/orbit.h"

namespace torvel {
namespace {
using num::x;

// A value quoted to a number of decimals: the stored value must round to the quoted text.
void expectQuoted(float actual, const char* quoted) {
  const std::string text = quoted;
  const auto point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  EXPECT_NEAR(actual, std::stod(text), 0.5 * std::pow(10.0, -decimals) + 1e-12) << quoted;
}

struct Recorded {
  StepRecord record;
  ModelState model;
};

// Records every step of the cycle without drawing, and stops after `steps` steps.
class RecordingView final : public ComputingView {
 public:
  explicit RecordingView(long limit) : steps_(limit) {}
  void selectPages(const RunState& run) override { pages.push_back(run.activePage); }
  void contactNotice() override { ++contacts; }
  void stepDone(const StepRecord& r) override {
    steps.push_back({r, *r.model});
    steps.back().record.model = &steps.back().model;
  }
  std::string pollKey() override { return static_cast<long>(steps.size()) >= steps_ ? "k" : ""; }
  std::vector<Recorded> steps;
  std::vector<float> pages;
  int contacts = 0;

 private:
  long steps_;
};

struct System : ::testing::Test {
  SystemParameters params;
  RunState run;
  ModelState model;
  CycleCounters counters;
  void SetUp() override {
    loadDefaults(params, run);
    recomputeDerived(params, run);
  }
  void set(int number, Ext value) {
    applyParameterValue(params, number, value);
    exchangeStarsIfNeeded(params);
    resetPreviousPoint(params, run);
    recomputeDerived(params, run);
  }
  std::vector<Recorded> cycle(long steps) {
    RecordingView view(steps);
    runCycle(params, run, model, view, counters);
    return view.steps;
  }
  const Recorded& atTime(const std::vector<Recorded>& steps, float time) {
    for (const auto& s : steps)
      if (s.record.time == time) return s;
    throw std::runtime_error("no such step");
  }
};

TEST_F(System, DefaultsAndDerivedValues) {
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
  EXPECT_EQ(run.prevPlotX, 15.0f);
  EXPECT_EQ(run.prevPlotY, 198.0f);
  EXPECT_EQ(run.activePage, 0.0f);
  EXPECT_EQ(run.visualPage, 1.0f);
  EXPECT_EQ(run.panel, 0.0f);
  EXPECT_EQ(params.colour1, 9.0f);
  EXPECT_EQ(params.colour2, 11.0f);
  EXPECT_EQ(params.blankLine, std::string(78, ' '));
}

TEST_F(System, LuminosityAndEccentricitySettings) {
  set(7, 0.5);
  EXPECT_EQ(params.luminosity2, 0.5f);
  EXPECT_EQ(params.totalLight, num::store((x(params.discArea1) + x(params.discArea2)) / 2));
  set(7, 1.5);
  EXPECT_EQ(params.luminosity1, 1.5f);
  EXPECT_EQ(params.luminosity2, -0.5f);
  set(3, 0.5);
  EXPECT_EQ(params.semiLatusRectum, 67.5f);
  set(3, 1);
  EXPECT_EQ(params.semiLatusRectum, 0.0f);
}

TEST_F(System, FirstStepOfTheDefaultPass) {
  auto steps = cycle(1);
  const ModelState& m = steps[0].model;
  EXPECT_EQ(m.separation, 90.0f);
  EXPECT_FALSE(m.contact);
  EXPECT_EQ(m.relative.x, 90.0f);
  EXPECT_EQ(m.relative.y, 0.0f);
  EXPECT_EQ(m.relative.z, 0.0f);
  expectQuoted(m.position1.x, "-20.769232");
  expectQuoted(m.position2.x, "69.230766");
  EXPECT_EQ(m.deltaX, 90.0f);
  EXPECT_EQ(m.deltaY, 0.0f);
  EXPECT_EQ(m.projectedDistance, 90.0f);
  EXPECT_EQ(m.visibleArea1, params.discArea1);
  EXPECT_EQ(m.visibleArea2, params.discArea2);
  EXPECT_EQ(m.eclipseCase, EclipseCase::apart);
  EXPECT_EQ(m.receivedLight, params.totalLight);
  expectQuoted(model.anomalyStep, "0.031415928");
  expectQuoted(model.trueAnomaly, "-0.031415928");
  // The first step draws on page 1 while page 0 is shown, the second on page 0.
  ASSERT_EQ(steps[0].record.plot.has_value(), true);
  EXPECT_FLOAT_EQ(steps[0].record.plot->x, 17.1f);
  EXPECT_EQ(steps[0].record.plot->y, 198.0f);
}

TEST_F(System, WholeDefaultPass) {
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

TEST_F(System, DeepestStepAtTimeTwentySixAndSecondaryAtSeventySix) {
  auto steps = cycle(199);
  const ModelState& primary = atTime(steps, 26).model;
  expectQuoted(primary.projectedDistance, "23.293716");
  EXPECT_EQ(primary.eclipseCase, EclipseCase::chordBeyond);
  EXPECT_LT(primary.position2.z, primary.position1.z);  // star 2 behind
  EXPECT_NEAR(primary.chordAngle1, 1.69570, 5e-5);
  EXPECT_NEAR(primary.chordAngle2, 3.10279, 5e-5);
  EXPECT_NEAR(primary.visibleArea2, 660.97, 5e-3);
  EXPECT_NEAR(primary.receivedLight, 1343.08, 5e-3);
  const auto& point = *atTime(steps, 26).record.plot;
  EXPECT_NEAR(point.y, 279.26, 5e-3);
  EXPECT_NEAR(point.x, 69.6, 1e-4);

  const ModelState& secondary = atTime(steps, 76).model;
  EXPECT_EQ(secondary.eclipseCase, EclipseCase::chordBeyond);
  EXPECT_GT(secondary.position2.z, secondary.position1.z);  // star 1 behind
  EXPECT_NEAR(secondary.visibleArea1, 2442.25, 5e-3);
  EXPECT_NEAR(secondary.receivedLight, 2320.63, 5e-3);
}

TEST_F(System, EccentricOrbitTouchesNearPeriapsis) {
  set(3, 0.5);
  auto steps = cycle(1);
  EXPECT_EQ(steps[0].model.separation, 45.0f);
  EXPECT_TRUE(steps[0].model.contact);
  expectQuoted(model.anomalyStep, "0.10882796");
  // At apoapsis.
  model.trueAnomaly = params.pi;
  computePositions(params, model);
  EXPECT_EQ(model.separation, 135.0f);
  advanceAnomaly(params, model);
  expectQuoted(model.anomalyStep, "0.012091996");
}

TEST_F(System, ContactTestIsStrict) {
  // Radii summing exactly to the separation of a circular orbit do not touch.
  params.radius1 = 45;
  params.radius2 = 45;
  computePositions(params, model);
  EXPECT_EQ(model.separation, 90.0f);
  EXPECT_FALSE(model.contact);
  params.radius2 = 45.00001f;
  computePositions(params, model);
  EXPECT_TRUE(model.contact);
}

TEST_F(System, RightAngleInclinationLeavesTinySkyOffsets) {
  set(1, 90);
  model.trueAnomaly = -1;
  computePositions(params, model);
  EXPECT_NE(model.relative.y, 0.0f);
  EXPECT_LT(std::fabs(model.relative.y), 1e-5f);
}

TEST_F(System, SmallerStarOneExchangesTheStars) {
  set(5, Ext(2) / 10);
  EXPECT_EQ(params.radius1, 27.000002f);  // the old radius 2
  EXPECT_EQ(params.radius2, 18.0f);
  EXPECT_EQ(params.massRatio, num::store(1 / x(0.3f)));
  EXPECT_EQ(params.periapsis, params.pi);
  EXPECT_EQ(params.periapsisDeg, 0.0f);
  EXPECT_EQ(params.luminosity1, 0.8f);
  expectQuoted(params.luminosity2, "0.2000000");
  // A new periapsis angle drops the earlier half turn.
  set(2, 90);
  EXPECT_EQ(params.periapsis, num::store(x(params.pi) * 90 / 180));
}

TEST_F(System, EqualRadiiDoNotExchange) {
  set(6, Ext(4) / 10);
  EXPECT_EQ(params.radius1, params.radius2);
  EXPECT_EQ(params.massRatio, 0.3f);
  set(6, 0.5);
  EXPECT_EQ(params.radius1, 45.0f);
  EXPECT_EQ(params.radius2, 36.0f);
}

struct FailureCase {
  const char* name;
  int parameter;
  Ext value;
  int error;
  long stepsDrawn;  // steps completed (drawn) before the stop
};

TEST_F(System, ParameterSetsThatStopTheProgram) {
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
    model = ModelState{};
    std::vector<Recorded> steps;
    int error = 0;
    RecordingView view(1000);
    try {
      set(c.parameter, c.value);
      runCycle(params, run, model, view, counters);
    } catch (const RunError& e) {
      error = e.number();
    }
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(static_cast<long>(view.steps.size()), c.stepsDrawn) << c.name;
  }
}

TEST_F(System, LuminositySplitSummingToZeroStopsInTheDerivedValues) {
  applyParameterValue(params, 7, -16777216);
  try {
    recomputeDerived(params, run);
    FAIL();
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 11);
  }
}

TEST_F(System, MassRatioZeroAtAnExchangeIsADivisionByZero) {
  set(4, 0);
  applyParameterValue(params, 5, Ext(1) / 10);
  EXPECT_THROW(exchangeStarsIfNeeded(params), RunError);
}

}  // namespace
}  // namespace torvel
