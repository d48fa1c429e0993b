// SPDX-License-Identifier: MIT
// The parameter sets that make a statement of the model fail, and the ones around them that
// make no physical sense but still compute: each set is typed in as the parameter dialogue
// takes it and run through the main cycle with a view that only computes. A set either runs
// its steps with every value finite, or stops with the error number at the statement where
// the rules say it fails, and with nothing but finite values before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flow/main_cycle.h"
#include "flow/simulation.h"
#include "support/typed_value.h"

namespace torvel {
namespace {

// A value typed for parameter `number`, as the user types it at the prompt.
struct Setting {
  int number;
  std::string typed;
};

std::string describe(const std::vector<Setting>& settings) {
  std::ostringstream out;
  for (const Setting& s : settings) out << "[" << s.number << ": " << s.typed << "] ";
  return out.str();
}

// The names of the values that were not finite, empty when all were.
std::string nonFinite(const ModelState& m) {
  std::string names;
  const auto test = [&](const char* name, float v) {
    if (!std::isfinite(v)) names += std::string(name) + " ";
  };
  forEachReal(m, test);
  return names;
}

std::string nonFinite(const SystemParameters& p) {
  std::string names;
  for (const float v : {p.inclinationDeg, p.inclination, p.periapsisDeg, p.periapsis,
                        p.eccentricity, p.massRatio, p.radius1, p.radius2, p.luminosity1,
                        p.luminosity2, p.semiLatusRectum, p.discArea1, p.discArea2, p.totalLight}) {
    if (!std::isfinite(v)) names += "parameter ";
  }
  return names;
}

// Computes every step as the curve command does, checks the values of each, and ends the
// cycle after a number of steps.
class CheckingView final : public CycleView {
 public:
  explicit CheckingView(long steps) : steps_(steps) {}
  void show(const StepResult& r) override {
    ++done;
    std::string bad = nonFinite(*r.model);
    for (const float v : {r.panel, r.time, r.trueAnomaly, r.totalLight}) {
      if (!std::isfinite(v)) bad += "record ";
    }
    if (r.point && !(std::isfinite(r.point->x) && std::isfinite(r.point->y))) bad += "plot ";
    if (!bad.empty() && firstNonFinite.empty()) {
      firstNonFinite = "step " + std::to_string(r.step) + ": " + bad;
    }
  }
  std::string pollKey() override { return done >= steps_ ? "k" : ""; }

  long done = 0;
  std::string firstNonFinite;

 private:
  long steps_;
};

enum class Stage { settings, cycle };

struct Outcome {
  int error = 0;  // 0 when the run completed its steps
  Stage stage = Stage::cycle;
  int statement = 0;
  long stepsDone = 0;
  std::string nonFinite;  // where a value that is not finite showed, if anywhere
};

// Types the settings in order, each followed by what the dialogue does after a value (the
// exchange of the stars, the start of the curve, the derived values), then runs the cycle.
Outcome run(const std::vector<Setting>& settings, long steps) {
  CheckingView view(steps);
  Outcome out;
  std::optional<Simulation> sim;
  try {
    out.stage = Stage::settings;
    sim.emplace();
    for (const Setting& s : settings) sim->apply(s.number, testing::typedValue(s.typed));
    out.nonFinite = nonFinite(sim->parameters());
    out.stage = Stage::cycle;
    runCycle(*sim, view);
    out.nonFinite += nonFinite(sim->model());
  } catch (const RunError& e) {
    out.error = e.number();
    out.statement = e.stopPosition();
  }
  out.stepsDone = view.done;
  out.nonFinite += view.firstNonFinite;
  return out;
}

// How a set ends: the error number (0 for none), where, and how many steps completed first.
struct Expected {
  int error;
  Stage stage;
  int statement;   // 0 for a clean run
  long stepsDone;  // steps completed before the stop; the full count for a clean run
};

struct Row {
  const char* name;
  std::vector<Setting> settings;
  Expected expected;
};

constexpr long kSteps = 400;  // two passes and a little more
constexpr Expected kClean{0, Stage::cycle, 0, kSteps};

Expected stopsInSettings(int error, int statement) {
  return {error, Stage::settings, statement, 0};
}
Expected stopsInCycle(int error, int statement, long stepsDone) {
  return {error, Stage::cycle, statement, stepsDone};
}

// The rows of the failure tables, and the sets next to them that compute.
const std::vector<Row>& faultTable() {
  static const std::vector<Row> rows = {
      {"defaults", {}, kClean},
      // The orbit: the separation, the centre-of-mass split and Kepler's step.
      {"eccentricity -1: r = 0/0 at the first separation", {{3, "-1"}}, stopsInCycle(11, 2101, 0)},
      {"eccentricity 1: p / r = 0/0 at the end of the first step",
       {{3, "1"}},
       stopsInCycle(11, 2121, 1)},
      {"eccentricity 1.5: a negative base to the power 3/2",
       {{3, "1.5"}},
       stopsInCycle(5, 2121, 1)},
      {"eccentricity -1.5", {{3, "-1.5"}}, stopsInCycle(5, 2121, 1)},
      {"eccentricity 2", {{3, "2"}}, stopsInCycle(5, 2121, 1)},
      {"eccentricity 1E18: a finite orbit, then the power 3/2 of a negative base",
       {{3, "1E18"}},
       stopsInCycle(5, 2121, 1)},
      {"eccentricity 0.99 computes", {{3, "0.99"}}, kClean},
      {"eccentricity -0.5 computes", {{3, "-0.5"}}, kClean},
      {"mass ratio 0: 1/q", {{4, "0"}}, stopsInCycle(11, 2106, 0)},
      {"mass ratio -1: 1 + 1/q = 0", {{4, "-1"}}, stopsInCycle(11, 2106, 0)},
      {"mass ratio -0.5 computes", {{4, "-0.5"}}, kClean},
      {"mass ratio 1E-45 (the smallest subnormal) computes", {{4, "1E-45"}}, kClean},
      {"mass ratio 3E38 computes", {{4, "3E38"}}, kClean},
      // The exchange of the stars.
      {"mass ratio 0 at an exchange: 1/q", {{4, "0"}, {5, "0.1"}}, stopsInSettings(11, 1411)},
      {"mass ratio 1E-45 at an exchange: 1/q overflows",
       {{4, "1E-45"}, {5, "0.1"}},
       stopsInSettings(6, 1411)},
      // The discs and the light.
      {"both radii 0: no light at all, divided by at the first plotted point",
       {{6, "0"}, {5, "0"}},
       stopsInCycle(11, 3202, 0)},
      {"negative radius 2 computes", {{6, "-0.3"}}, kClean},
      {"negative radius 1 exchanges the stars and computes", {{5, "-0.4"}}, kClean},
      {"both radii negative compute", {{5, "-0.4"}, {6, "-0.3"}}, kClean},
      {"equal radii on a zero separation: H / d^2 = 0/0",
       {{6, "0.2"}, {5, "0.2"}, {3, "1"}},
       stopsInCycle(11, 2204, 0)},
      {"equal radii of 1.2E8: R2^2 R1^2 overflows in the first partial eclipse",
       {{5, "1.2E8"}, {6, "1.2E8"}},
       stopsInCycle(6, 2202, 0)},
      {"luminosity split summing to 0: -16777216", {{7, "-16777216"}}, stopsInSettings(11, 1122)},
      {"luminosity split summing to 0: 1E30, where 1 - L1 rounds to -L1",
       {{7, "1E30"}},
       stopsInSettings(11, 1122)},
      {"luminosity 16777217 (stored as 2^24) computes", {{7, "16777217"}}, kClean},
      {"luminosity 1.5 computes", {{7, "1.5"}}, kClean},
      {"luminosity -1 computes", {{7, "-1"}}, kClean},
      // Values near the single-precision limit.
      {"inclination 3E38 computes", {{1, "3E38"}}, kClean},
      {"inclination 3.5E38 overflows its store", {{1, "3.5E38"}}, stopsInSettings(6, 1401)},
      {"typed 1E306 overflows its store", {{2, "1E306"}}, stopsInSettings(6, 1402)},
      {"periapsis 3E38 computes", {{2, "3E38"}}, kClean},
      {"eccentricity 1E20: the semilatus rectum overflows",
       {{3, "1E20"}},
       stopsInSettings(6, 1124)},
      {"eccentricity 3.5E38 overflows its store", {{3, "3.5E38"}}, stopsInSettings(6, 1403)},
      {"mass ratio 3.5E38 overflows its store", {{4, "3.5E38"}}, stopsInSettings(6, 1404)},
      {"radius 1 of 3.5E38 overflows its store", {{5, "3.5E38"}}, stopsInSettings(6, 1405)},
      {"radius 2 of 3.5E38 overflows its store", {{6, "3.5E38"}}, stopsInSettings(6, 1406)},
      {"radius 1 of 4E36: 90 times it overflows", {{5, "4E36"}}, stopsInSettings(6, 1413)},
      {"radius 2 of 4E36: 90 times it overflows", {{6, "4E36"}}, stopsInSettings(6, 1414)},
      {"radius 1 of 3E36: its disc area overflows", {{5, "3E36"}}, stopsInSettings(6, 1125)},
      {"radius 2 of 3E36 becomes star 1, whose disc area overflows",
       {{6, "3E36"}},
       stopsInSettings(6, 1125)},
      {"a negative radius 2 of -3E36 stays star 2, and its disc area overflows",
       {{6, "-3E36"}},
       stopsInSettings(6, 1126)},
      {"radius 1 of 1.08E17 with luminosity 1.5: the total light overflows",
       {{5, "1.08E17"}, {7, "1.5"}},
       stopsInSettings(6, 1127)},
      {"luminosity 3.5E38 overflows its store", {{7, "3.5E38"}}, stopsInSettings(6, 1407)},
  };
  return rows;
}

TEST(FaultCoverage, EachSetEndsAsTheRulesSay) {
  for (const Row& row : faultTable()) {
    const Outcome out = run(row.settings, kSteps);
    const Expected& want = row.expected;
    EXPECT_EQ(out.error, want.error) << row.name;
    if (want.error != 0) {
      EXPECT_EQ(out.stage, want.stage) << row.name;
      EXPECT_EQ(out.statement, want.statement) << row.name;
    }
    EXPECT_EQ(out.stepsDone, want.stepsDone) << row.name;
    EXPECT_EQ(out.nonFinite, "") << row.name;
  }
}

// A value for parameter `number` near the failure rows: a value that fails, a value of the
// parameter's own range, or any magnitude from the subnormals to beyond the single range.
std::string randomValue(std::mt19937& rng, int number) {
  static const char* const kEdges[] = {
      "0",     "1",     "-1",        "1.5",  "-1.5",     "2",    "0.99", "-0.99",
      "1E-45", "1E-40", "-16777216", "1E30", "16777217", "3E38", "4E36", "3E36",
      "1E18",  "1E20",  "3.5E38",    "1E8",  "1.2E8",    "-0.4", "0.2",  "1E-10",
  };
  std::uniform_int_distribution<int> kind(0, 2);
  std::ostringstream out;
  out.precision(9);
  switch (kind(rng)) {
    case 0:
      return kEdges[std::uniform_int_distribution<std::size_t>(0, std::size(kEdges) - 1)(rng)];
    case 1: {
      // The parameter's own range, and a little beyond it.
      const double spans[8] = {0, 400, 400, 2.2, 3, 1.5, 1.5, 3};
      const double span = spans[number];
      out << std::uniform_real_distribution<double>(-span, span)(rng);
      return out.str();
    }
    default: {
      const double exponent = std::uniform_real_distribution<double>(-46, 40)(rng);
      const double sign = std::bernoulli_distribution(0.5)(rng) ? -1 : 1;
      out << sign * std::pow(10.0, exponent);
      return out.str();
    }
  }
}

std::vector<Setting> randomSet(std::mt19937& rng) {
  std::vector<Setting> settings;
  const int count = std::uniform_int_distribution<int>(1, 4)(rng);
  for (int i = 0; i < count; ++i) {
    const int number = std::uniform_int_distribution<int>(1, 7)(rng);
    settings.push_back({number, randomValue(rng, number)});
  }
  return settings;
}

constexpr int kRandomSets = 3000;
constexpr long kRandomSteps = 120;  // past the deepest point of the first pass

using Stops = std::map<std::pair<int, int>, std::vector<Setting>>;

// How the random sets stopped, as statement and error number, with one set for each way.
Stops runRandomSets() {
  Stops stops;
  std::mt19937 rng(20261222);
  for (int i = 0; i < kRandomSets; ++i) {
    const std::vector<Setting> settings = randomSet(rng);
    const Outcome out = run(settings, kRandomSteps);
    EXPECT_EQ(out.nonFinite, "") << describe(settings);
    if (out.error == 0) {
      EXPECT_EQ(out.stepsDone, kRandomSteps) << describe(settings);
      continue;
    }
    EXPECT_TRUE(out.error == 5 || out.error == 6 || out.error == 11)
        << "error " << out.error << " for " << describe(settings);
    stops.emplace(std::make_pair(out.statement, out.error), settings);
  }
  return stops;
}

// The sets are run once for both tests that look at them.
const Stops& randomStops() {
  static const Stops stops = runRandomSets();
  return stops;
}

TEST(FaultCoverage, RandomSetsEitherComputeFiniteValuesOrStopWithAModelError) {
  const Stops& stops = randomStops();
  // The sets do reach the failures: most of the ways the table's rows stop show up.
  EXPECT_GE(stops.size(), 15u);
}

TEST(FaultCoverage, TheTableHasARowForEveryWayARandomSetStops) {
  std::set<std::pair<int, int>> covered;
  for (const Row& row : faultTable()) {
    if (row.expected.error != 0) covered.insert({row.expected.statement, row.expected.error});
  }
  for (const auto& [stop, settings] : randomStops()) {
    EXPECT_EQ(covered.count(stop), 1u)
        << "error " << stop.second << " at statement " << stop.first << " stops "
        << describe(settings) << "but no row of the table stops that way";
  }
}

}  // namespace
}  // namespace torvel
