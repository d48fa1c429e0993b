// SPDX-License-Identifier: MIT
// The fit of a light curve from no starting guess: noiseless systems of every kind of eclipse
// come back, held parameters stay, a real binary fits near its published values with the
// poorly fixed ones said, errors are refused with their sentences, and the result's bits are
// the same on every build.
#include "observe/fit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "numeric/real.h"
#include "observe/reader.h"
#include "observe/simulate.h"

namespace torvel::observe {
namespace {

constexpr double kDegree = real::pi / 180;

// HD 23642's K2 curve, as the observing commands read it (rows flagged negative left out).
std::vector<Observation> hd23642() {
  return readCurve(std::string(TORVEL_SOURCE_DIR) + "/data/hd23642-k2.txt",
                   *parseColumns("time,mag,error,flag").choice)
      .points;
}

// The light of `b` at `count` times evenly spread over three periods of 3 days from day 100
// (the primary minimum at day 100.7), with Gaussian noise of `noise` from `seed`.
std::vector<Observation> observed(const Binary& b, int count, double noise = 0,
                                  std::uint64_t seed = 0) {
  SimulationOptions options;
  options.binary = b;
  options.period = 3.0;
  options.t0 = 100.7;
  options.noise = noise;
  options.seed = seed;
  std::vector<double> times;
  for (int k = 0; k < count; ++k) times.push_back(100 + 9.0 * k / count);
  options.times = times;
  return simulate(options);
}

const FittedValue& valueOf(const FitResult& r, const std::string& name) {
  for (const FittedValue& v : r.parameters) {
    if (v.name == name) return v;
  }
  for (const FittedValue& v : r.ellc) {
    if (v.name == name) return v;
  }
  ADD_FAILURE() << "no value " << name;
  return r.parameters.front();
}

// Every kind of eclipse comes back from no guess, to 1e-4 in each parameter (the angles in
// radians): circular orbits with partial, grazing, total and annular eclipses, and eccentric
// ones, the orbit free, over a range of eccentricities and periapsis angles.
TEST(Fit, NoiselessSystemsComeBackFromNoGuess) {
  struct System {
    const char* kind;
    Binary b;
    bool eccentric;
  };
  const System cases[] = {
      {"circular, partial", {0.15, 0.10, 86 * kDegree, 0, 0, 0.7, 0.3}, false},
      {"grazing", {0.2, 0.1, 75 * kDegree, 0, 0, 0.55, 0.45}, false},
      {"total secondary", {0.2, 0.1, 89.5 * kDegree, 0, 0, 0.3, 0.7}, false},
      {"annular primary", {0.12, 0.03, 89.8 * kDegree, 0, 0, 0.85, 0.15}, false},
      {"e 0.1, periapsis 0", {0.12, 0.08, 88 * kDegree, 0.1, 0, 0.6, 0.4}, true},
      {"e 0.2, periapsis 40", {0.12, 0.08, 88 * kDegree, 0.2, 40 * kDegree, 0.6, 0.4}, true},
      {"e 0.3, periapsis 135", {0.12, 0.08, 88 * kDegree, 0.3, 135 * kDegree, 0.6, 0.4}, true},
      {"e 0.4, periapsis 250", {0.1, 0.07, 89 * kDegree, 0.4, 250 * kDegree, 0.7, 0.3}, true},
      {"e 0.5, periapsis 300", {0.1, 0.07, 89 * kDegree, 0.5, 300 * kDegree, 0.7, 0.3}, true},
      {"e 0.3, periapsis 90, partial",
       {0.15, 0.1, 85 * kDegree, 0.3, 90 * kDegree, 0.6, 0.4},
       true},
  };
  for (const System& c : cases) {
    FitOptions options;
    options.period = 3.0;
    options.eccentric = c.eccentric;
    const FitResult r = fitLightCurve(observed(c.b, 1500), options);
    EXPECT_NEAR(valueOf(r, "inclination").value * kDegree, c.b.inclination, 1e-4) << c.kind;
    EXPECT_NEAR(valueOf(r, "radius1").value, c.b.radius1, 1e-4) << c.kind;
    EXPECT_NEAR(valueOf(r, "radius2").value, c.b.radius2, 1e-4) << c.kind;
    EXPECT_NEAR(valueOf(r, "luminosity1").value, c.b.luminosity1, 1e-4) << c.kind;
    EXPECT_NEAR(valueOf(r, "eccentricity").value, c.b.eccentricity, 1e-4) << c.kind;
    if (c.eccentric) {
      const double turn = valueOf(r, "periapsis").value * kDegree - c.b.periapsis;
      EXPECT_NEAR(turn - 2 * real::pi * real::floor(turn / (2 * real::pi) + 0.5), 0, 1e-4)
          << c.kind;
    }
    EXPECT_NEAR(valueOf(r, "t0").value, 100.7, 1e-5) << c.kind;
    EXPECT_NEAR(valueOf(r, "scale").value, 1.0, 1e-6) << c.kind;
    EXPECT_LT(r.rms, 1e-6) << c.kind;
  }
}

// The reported standard errors mean what they say: over 100 curves of one system with
// different noise, every fitted value lies within three of its standard errors of the truth
// in at least 95 (for Gaussian errors, all six in about 98).
TEST(Fit, NoisyCurvesComeBackWithinThreeStandardErrors) {
  const Binary b{0.15, 0.1, 87 * kDegree, 0, 0, 0.65, 0.35};
  int within = 0;
  for (std::uint64_t seed = 1; seed <= 100; ++seed) {
    FitOptions options;
    options.period = 3.0;
    const FitResult r = fitLightCurve(observed(b, 300, 0.002, seed), options);
    const std::pair<const char*, double> truth[] = {
        {"inclination", 87},    {"radius1", b.radius1},
        {"radius2", b.radius2}, {"luminosity1", b.luminosity1},
        {"scale", 1},           {"t0", 100.7}};
    bool all = true;
    for (const auto& [name, value] : truth) {
      const FittedValue& v = valueOf(r, name);
      all = all && real::fabs(v.value - value) <= 3 * v.error;
    }
    within += all ? 1 : 0;
  }
  EXPECT_GE(within, 95);
}

// Outliers, one point in 15 pulled down by 0.03 (30 times the noise), as a passing cloud or
// a hot pixel would: plain least squares is pulled off, Huber's and Cauchy's losses weigh them
// down and come back near the truth.
TEST(Fit, RobustLossesComeBackNearTheTruthDespiteOutliers) {
  const Binary b{0.15, 0.10, 86 * kDegree, 0, 0, 0.7, 0.3};
  std::vector<Observation> points = observed(b, 600, 0.001, 7);
  for (std::size_t k = 0; k < points.size(); k += 15) points[k].flux -= 0.03;
  struct Case {
    Loss loss;
    bool pulledOff;
  };
  for (const Case c :
       {Case{Loss::squares, true}, Case{Loss::huber, false}, Case{Loss::cauchy, false}}) {
    FitOptions options;
    options.period = 3.0;
    options.loss = c.loss;
    const FitResult r = fitLightCurve(points, options);
    const double radius2 = real::fabs(valueOf(r, "radius2").value - b.radius2);
    const double inclination = real::fabs(valueOf(r, "inclination").value - 86);
    const double scale = real::fabs(valueOf(r, "scale").value - 1);
    const int loss = static_cast<int>(c.loss);
    if (c.pulledOff) {
      EXPECT_GT(radius2, 3e-3) << loss;
      EXPECT_GT(inclination, 0.4) << loss;
      EXPECT_GT(scale, 1e-3) << loss;
      EXPECT_EQ(r.downWeighted, 0) << loss;
    } else {
      EXPECT_LT(radius2, 1e-3) << loss;
      EXPECT_LT(inclination, 0.1) << loss;
      EXPECT_LT(scale, 2e-4) << loss;
      EXPECT_GE(r.downWeighted, 40) << loss;  // the 40 outliers at least
    }
    EXPECT_EQ(r.loss, c.loss);
  }
}

// The JSON and CSV texts of a result, to the character: every field, a value the data leave
// open as null, strings escaped, numbers in the fewest digits that read back.
TEST(Fit, JsonAndCsvCarryEveryField) {
  FitResult r;
  r.parameters = {{"inclination", 86.5, 0.25, Constraint::determined, ""},
                  {"radius2", 0.1, std::numeric_limits<double>::quiet_NaN(), Constraint::none,
                   "the \"light\" is flat"}};
  r.ellc = {{"k", 0.5, 0, Constraint::held, ""}};
  r.correlations = {{"inclination", "radius2", -0.96}};
  r.period = 2.4611357;
  r.chiSquare = 12.5;
  r.reducedChiSquare = 1.25;
  r.rms = 0.001;
  r.used = 12;
  r.leftOut = 1;
  r.downWeighted = 2;
  r.freeParameters = 6;
  r.loss = Loss::huber;
  r.exposureSamples = 3;
  r.exchanged = true;
  r.notes = {"a note", "tab\there"};
  r.rows = {{7064.068193, 0.25, 0.998, 0.9975, 0.0005}, {1e-7, 0.1 + 0.2, 1, 1, 0}};
  EXPECT_EQ(fitJson(r),
            "{\n"
            "  \"points\": {\"used\": 12, \"left_out\": 1, \"down_weighted\": 2},\n"
            "  \"period\": 2.4611357,\n"
            "  \"loss\": \"huber\",\n"
            "  \"exposure_samples\": 3,\n"
            "  \"free_parameters\": 6,\n"
            "  \"chi_square\": 12.5,\n"
            "  \"reduced_chi_square\": 1.25,\n"
            "  \"rms\": 0.001,\n"
            "  \"equal_weights\": false,\n"
            "  \"exchanged\": true,\n"
            "  \"parameters\": [\n"
            "    {\"name\": \"inclination\", \"value\": 86.5, \"error\": 0.25, \"constraint\": "
            "\"determined\", \"why\": \"\"},\n"
            "    {\"name\": \"radius2\", \"value\": 0.1, \"error\": null, \"constraint\": "
            "\"none\", \"why\": \"the \\\"light\\\" is flat\"}\n"
            "  ],\n"
            "  \"ellc\": [\n"
            "    {\"name\": \"k\", \"value\": 0.5, \"error\": 0, \"constraint\": \"held\", "
            "\"why\": \"\"}\n"
            "  ],\n"
            "  \"correlations\": [{\"first\": \"inclination\", \"second\": \"radius2\", "
            "\"value\": -0.96}],\n"
            "  \"notes\": [\"a note\", \"tab\\u0009here\"],\n"
            "  \"command\": \"torvel --set inclination=86.5 --set radius2=0.1\"\n"
            "}\n");
  EXPECT_EQ(fitCsv(r),
            "time,phase,observed,model,residual\n"
            "7064.068193,0.25,0.998,0.9975,0.0005\n"
            "1e-07,0.30000000000000004,1,1,0\n");
}

TEST(Fit, HeldParametersKeepTheirValues) {
  const Binary b{0.15, 0.10, 86 * kDegree, 0, 0, 0.7, 0.3};
  FitOptions options;
  options.period = 3.0;
  options.t0 = 100.7;
  options.set = {{"radius2", 0.1}, {"luminosity1", 0.7}, {"mass-ratio", 0.5}};
  options.fix = {"radius2", "luminosity1"};
  const FitResult r = fitLightCurve(observed(b, 1000), options);
  EXPECT_EQ(valueOf(r, "radius2").value, 0.1);
  EXPECT_EQ(valueOf(r, "radius2").constraint, Constraint::held);
  EXPECT_EQ(valueOf(r, "luminosity1").value, 0.7);
  EXPECT_EQ(valueOf(r, "eccentricity").constraint, Constraint::held);
  EXPECT_NEAR(valueOf(r, "radius1").value, 0.15, 1e-4);
  EXPECT_NEAR(valueOf(r, "inclination").value, 86, 1e-3);
  EXPECT_EQ(r.freeParameters, 4);
  ASSERT_FALSE(r.notes.empty());
  EXPECT_NE(r.notes.front().find("mass-ratio is ignored"), std::string::npos);
}

TEST(Fit, ABinaryWithTheLargerStarDimmerIsShownWithStar1TheLarger) {
  // Star 2 the larger and the hotter: the deeper eclipse is star 1's, so the fit first finds
  // star 2 larger; the program shows the same light with the roles exchanged.
  const Binary b{0.10, 0.15, 86 * kDegree, 0, 0, 0.7, 0.3};
  FitOptions options;
  options.period = 3.0;
  const FitResult r = fitLightCurve(observed(b, 1500), options);
  EXPECT_TRUE(r.exchanged);
  EXPECT_NEAR(valueOf(r, "radius1").value, 0.15, 1e-4);
  EXPECT_NEAR(valueOf(r, "radius2").value, 0.10, 1e-4);
  EXPECT_NEAR(valueOf(r, "luminosity1").value, 0.3, 1e-4);
  // The primary minimum of the exchanged system is the other eclipse.
  const double t0 = valueOf(r, "t0").value;
  const double half = (t0 - 100.7) / 3.0 - real::floor((t0 - 100.7) / 3.0);
  EXPECT_NEAR(half, 0.5, 1e-5);
}

TEST(Fit, RefusesWhatItCannotFitWithItsReason) {
  const std::vector<Observation> points = observed({0.15, 0.10, 86 * kDegree, 0, 0, 0.7, 0.3}, 200);
  struct Case {
    FitOptions options;
    std::vector<Observation> points;
    std::string message;
  };
  FitOptions good;
  good.period = 3.0;
  const auto with = [&](auto change) {
    FitOptions o = good;
    change(o);
    return o;
  };
  const Case cases[] = {
      {with([](FitOptions& o) { o.period = 0; }), points,
       "the period must be a positive number of days"},
      {with([](FitOptions& o) {
         o.set = {{"radius3", 0.1}};
       }),
       points,
       "unknown parameter \"radius3\": the fit knows inclination, periapsis, eccentricity, "
       "radius1, radius2 and luminosity1"},
      {with([](FitOptions& o) { o.fix = {"radius1"}; }), points,
       "radius1 is held but has no value: give it with set radius1=VALUE"},
      {with([](FitOptions& o) {
         o.set = {{"inclination", 80}};
       }),
       points,
       "inclination is set but not held: the fit needs no starting value (hold it with fix "
       "inclination, or leave it out)"},
      {with([](FitOptions& o) {
         o.set = {{"radius1", 1.5}};
         o.fix = {"radius1"};
       }),
       points, "radius1 must be greater than 0 and less than 1"},
      {with([](FitOptions& o) {
         o.set = {{"inclination", 80}, {"radius1", 0.1}, {"radius2", 0.1}, {"luminosity1", 0.5}};
         o.fix = {"inclination", "radius1", "radius2", "luminosity1"};
       }),
       points,
       "every parameter is held: free at least one of inclination, radius1, radius2 and "
       "luminosity1 (or eccentricity and periapsis with eccentric)"},
      {good,
       {points.begin(), points.begin() + 6},
       "too few points to fit: 6 usable, for 6 free parameters (flux scale and t0 included)"},
      {with([](FitOptions& o) { o.exposure = -1; }), points,
       "the exposure must be a number of seconds, 0 or more"},
  };
  for (const Case& c : cases) {
    try {
      fitLightCurve(c.points, c.options);
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const FitError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// An FNV-1a digest of the bits of every number of a result.
std::uint64_t digestOf(const FitResult& r) {
  std::uint64_t h = 14695981039346656037ull;
  const auto add = [&h](double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int k = 0; k < 8; ++k) {
      h ^= (bits >> (8 * k)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (const auto* list : {&r.parameters, &r.ellc}) {
    for (const FittedValue& v : *list) {
      add(v.value);
      add(v.error);
    }
  }
  add(r.chiSquare);
  for (const FitRow& row : r.rows) add(row.model);
  return h;
}

TEST(FitHd23642, FitsNearThePublishedValuesAndSaysWhatIsPoorlyFixed) {
  const std::vector<Observation> points = hd23642();
  ASSERT_EQ(points.size(), 2804u);
  FitOptions options;
  options.period = 2.4611357;
  options.exposure = 1766;
  const FitResult r = fitLightCurve(points, options);
  // Uniform discs for limb-darkened stars: the sum of the radii and the inclination near the
  // published 0.2712 and 78.21, the ratio of the radii free to wander (0.87 published).
  EXPECT_NEAR(valueOf(r, "r1 + r2").value, 0.2712, 0.015);
  EXPECT_NEAR(valueOf(r, "inclination").value, 78.21, 1.5);
  EXPECT_NEAR(valueOf(r, "radius1").value, 0.1450, 0.03);
  EXPECT_NEAR(valueOf(r, "radius2").value, 0.1262, 0.04);
  EXPECT_NEAR(valueOf(r, "J").value, 0.4859, 0.08);
  // The primary minimum found from no guess: the published one, 19 cycles on.
  EXPECT_NEAR(valueOf(r, "t0").value, 7119.52217 - 23 * 2.4611357, 5e-4);
  EXPECT_EQ(r.used, 2804);
  // What the partial eclipses leave open is said, not printed as a confident number: the
  // radii and their ratio poorly fixed (their covariance nearly singular), but not said to be
  // open, for the chi-square rises when they are held away and the rest refitted.
  for (const char* name : {"inclination", "radius1", "radius2", "k", "r1 + r2"}) {
    EXPECT_EQ(valueOf(r, name).constraint, Constraint::poor) << name;
    EXPECT_NE(valueOf(r, name).why.find("nearly singular covariance"), std::string::npos) << name;
  }
  EXPECT_EQ(valueOf(r, "luminosity1").constraint, Constraint::determined);
  EXPECT_EQ(valueOf(r, "J").constraint, Constraint::determined);
  const std::string report = fitReport(r);
  EXPECT_NE(report.find("radius2       0.0940482       +- 1.2            poorly constrained: "
                        "its error comes from a nearly singular covariance; held up to +-0.047 "
                        "away"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("To see it: torvel --set inclination="), std::string::npos);
  // The same bits on every build.
  EXPECT_EQ(digestOf(r), 0x3c9cf1f460029405u) << std::hex << digestOf(r);
}

}  // namespace
}  // namespace torvel::observe
