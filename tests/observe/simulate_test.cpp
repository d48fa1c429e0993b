// SPDX-License-Identifier: MIT
// Synthetic observations: the generator's numbers bit for bit, the noise's statistics, the model
// at the sample times, exposures, gaps, magnitudes, the refused options, and the same file on
// every build.
#include "observe/simulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/decimal.h"
#include "numeric/real.h"
#include "observe/folding.h"
#include "observe/numbers.h"
#include "observe/random.h"

namespace torvel::observe {
namespace {

// Runs the simulator of eclipsing binary observations through its public calls and holds its
// points, text and error messages against values worked out in the tests. The Simulate tests start
// from exercise(), change a few options and call simulate(); the fluxes are then compared with
// LightModel at the phase phaseOf() gives, while fileOf() goes one step further and turns the
// points into text. The tests share no state, and the noise follows from the seed, so a result
// repeats from run to run.
constexpr double kDegree = real::pi / 180;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the representation so that a comparison sees every bit: == would take -0 and 0 as equal
// and would find a NaN unequal to itself.
std::uint64_t bitsOf(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// A detached system with a total and an annular eclipse, 2.5 days, two-minute cadence.
SimulationOptions exercise() {
  SimulationOptions o;
  o.binary = {0.12, 0.08, 88 * kDegree, 0.1, 60 * kDegree, 0.3, 0.7};
  o.settings = {"inclination=88", "radius2=0.08"};
  o.period = 2.5;
  o.t0 = 2459000.5;
  // Five days at two minutes are 5 * 1440 / 2 = 3600 steps, so 3601 points with both ends.
  o.span = 5;
  o.cadence = 2;
  o.noise = 1e-3;
  o.seed = 42;
  return o;
}

// The options go to both calls because writeObservations() puts them in the header, so comparing
// this text covers the header as well as the rows.
std::string fileOf(const SimulationOptions& o) {
  std::ostringstream out;
  writeObservations(o, simulate(o), out);
  return out.str();
}

double phaseOf(const SimulationOptions& o, double t) {
  // The qualification is needed: inside this function the plain name finds the two-argument helper
  // itself, which hides the library's function of three arguments.
  return observe::phaseOf(t, o.period, o.t0);
}

TEST(Random, GivesTheDocumentedNumbersBitForBit) {
  // Worked out by an independent program from the description in random.h, the logarithm and
  // the 64-bit steps through MPFR at precision 64.
  Random raw(42);
  EXPECT_EQ(raw.next(), 0x15780b2e0c2ec716ULL);
  EXPECT_EQ(raw.next(), 0x6104d9866d113a7eULL);
  EXPECT_EQ(raw.next(), 0xae17533239e499a1ULL);
  // A fresh generator from the same seed, because each next() above has moved the state of the
  // first one on.
  Random gauss(42);
  for (const std::uint64_t expected :
       {0xbfe73d2feb0fb377ULL, 0xbfcb088028693f9cULL, 0x3fcc5e21f7812a4cULL, 0x3fe0ba8bb0c5fa51ULL,
        0x3fddb514bfac5b4eULL, 0x3fe7b6195d5a3e23ULL}) {
    EXPECT_EQ(bitsOf(gauss.gaussian()), expected);
  }
}

TEST(Simulate, GivesTheSameFileForASeedAndAnotherForAnotherSeed) {
  const SimulationOptions o = exercise();
  const std::string first = fileOf(o);
  EXPECT_EQ(fileOf(o), first);
  SimulationOptions other = o;
  other.seed = 43;
  const std::string second = fileOf(other);
  EXPECT_NE(second, first);
  // Only the seed's line and the noise differ: the times are the same.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'),
            std::count(second.begin(), second.end(), '\n'));
}

TEST(Simulate, NoiseHasMeanZeroAndTheStandardDeviationAsked) {
  SimulationOptions o = exercise();
  // The tolerances below shrink with the number of points, so a longer span makes a stricter test:
  // 30 * 1440 / 2 + 1 = 21601.
  o.span = 30;  // 21601 points
  for (const double sigma : {1e-4, 0.02}) {
    o.noise = sigma;
    const std::vector<Observation> points = simulate(o);
    const LightModel light(o.binary);
    double sum = 0;
    double squares = 0;
    for (const Observation& p : points) {
      // Taking the model away and dividing by sigma leaves numbers that should have mean 0 and
      // deviation 1, so the same limits serve both noise levels.
      const double r = (p.flux - light.flux(phaseOf(o, p.time))) / sigma;
      sum += r;
      squares += r * r;
      ASSERT_EQ(p.error, sigma);
    }
    const double n = static_cast<double>(points.size());
    const double mean = sum / n;
    // The deviation is the root of the mean square less the squared mean. Dividing by n instead of
    // n - 1 changes it by about 1 part in 43000 here, far below the tolerance.
    const double sd = real::sqrt(squares / n - mean * mean);
    // Four standard errors: 4 / sqrt(n) for the mean, 4 / sqrt(2n) for the deviation.
    EXPECT_LT(real::fabs(mean), 4 / real::sqrt(n)) << sigma;
    // With 21601 points the limits are about 0.027 for the mean and 0.019 for the deviation. The
    // seed is fixed, so the test cannot fail now and then by chance.
    EXPECT_LT(real::fabs(sd - 1), 4 / real::sqrt(2 * n)) << sigma;
  }
}

TEST(Simulate, WithoutNoiseGivesTheModelAtTheGridsTimes) {
  SimulationOptions o = exercise();
  o.noise = 0;
  o.span = 1;
  o.cadence = 30;
  const std::vector<Observation> points = simulate(o);
  ASSERT_EQ(points.size(), 49u);  // both ends of the day
  const LightModel light(o.binary);
  for (std::size_t k = 0; k < points.size(); ++k) {
    // The comparison is exact, so the grid must give the same double as this product. Adding the
    // step again and again would drift, since 30 / 1440 has no exact binary form.
    const double t = o.t0 + static_cast<double>(k) * (30.0 / 1440);
    EXPECT_EQ(points[k].time, t);
    EXPECT_EQ(points[k].flux, light.flux(phaseOf(o, t)));
    EXPECT_EQ(points[k].error, 0);
  }
  // Given times, in any order, are kept in their order.
  o.times = std::vector<double>{2459001.75, 2459000.5, 2459003.1};
  // The times given take the place of the grid: span and cadence are still set for 49 points, yet
  // three come back.
  const std::vector<Observation> given = simulate(o);
  ASSERT_EQ(given.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(given[k].time, (*o.times)[k]);
    EXPECT_EQ(given[k].flux, light.flux(phaseOf(o, (*o.times)[k])));
  }
}

TEST(Simulate, ExposuresMakeTheEclipseSlightlyShallowerAndAreIntegratedFinely) {
  SimulationOptions o = exercise();
  o.noise = 0;
  o.span = 0.2;  // the primary eclipse and after
  o.t0 = 2459000.5 - 0.1;
  o.cadence = 1;
  const auto minimum = [](const std::vector<Observation>& points) {
    // Starts at 2, so the result is the least flux below that; an empty list would give 2.
    double m = 2;
    for (const Observation& p : points) m = p.flux < m ? p.flux : m;
    return m;
  };
  const double instant = minimum(simulate(o));
  o.exposure = 1800;  // a long cadence exposure
  // Taken from the same function as the simulator's own count, so that the finer average below can
  // be set at eight times that number.
  const int samples = exposureSamples(o.binary, o.period, o.exposure);
  EXPECT_GT(samples, 10);
  const std::vector<Observation> exposed = simulate(o);
  const double shallower = minimum(exposed);
  EXPECT_GT(shallower, instant);
  EXPECT_LT(shallower - instant, 0.01);
  // Eight times as many instants change no mean by as much as 1e-5.
  const LightModel light(o.binary);
  // The exposure as a fraction of the orbit: 1800 / 86400 is 0.0208 days, and divided by 2.5 days
  // that is 0.0083.
  const double width = o.exposure / 86400 / o.period;
  for (const Observation& p : exposed) {
    EXPECT_NEAR(p.flux, light.meanFlux(phaseOf(o, p.time), width, 8 * samples), 1e-5);
  }
  // No exposure means a single instant. At the other end the count is bounded: 1e6 seconds are
  // some 11574 orbits of 1e-3 days (86.4 seconds), and the answer is still 4096.
  EXPECT_EQ(exposureSamples(o.binary, o.period, 0), 1);
  EXPECT_EQ(exposureSamples(o.binary, 1e-3, 1e6), 4096);
}

TEST(Simulate, GapsLeaveOutAboutTheFractionAskedInBlocks) {
  SimulationOptions o = exercise();
  o.span = 40;
  // The run without gaps is the reference for every fraction: 40 * 1440 / 2 + 1 = 28801 points.
  const std::vector<Observation> all = simulate(o);
  for (const double fraction : {0.05, 0.3, 0.8}) {
    o.gaps = fraction;
    const std::vector<Observation> kept = simulate(o);
    const double out = 1 - static_cast<double>(kept.size()) / static_cast<double>(all.size());
    // The tolerance of 0.01 is about 288 of the 28801 points.
    EXPECT_NEAR(out, fraction, 0.01) << fraction;
    // The kept rows are the rows without gaps, and the holes are one a day at most.
    std::size_t j = 0;
    int holes = 0;
    // Walks both lists together. Times can be matched exactly because a kept point carries the
    // very time it has in the full run, and j only moves forward, so the kept points must also be
    // in the same order.
    for (const Observation& p : kept) {
      const std::size_t before = j;
      while (all[j].time != p.time) ++j;
      // If j had to move, points were left out just before this one. A stretch missing at the very
      // start is not counted, since before is still 0 there.
      if (j != before && before != 0) ++holes;
      // Equal fluxes show that leaving points out does not shift the noise: a kept point has the
      // noise it has without gaps.
      EXPECT_EQ(all[j].flux, p.flux);
      ++j;
    }
    EXPECT_LE(holes, 41) << fraction;
    EXPECT_GE(holes, 20) << fraction;
  }
}

TEST(Simulate, WritesMagnitudesAndLeavesOutFluxesBelowZero) {
  SimulationOptions o = exercise();
  o.span = 1;
  o.noise = 0.8;  // so noisy that some fluxes fall below 0
  const std::vector<Observation> points = simulate(o);
  o.mag = true;
  std::ostringstream out;
  writeObservations(o, points, out);
  std::istringstream in(out.str());
  std::string line;
  std::size_t next = 0;
  long unmeasurable = 0;
  // Written as "not above 0" so that a flux of exactly 0, which has no magnitude either, counts
  // too.
  for (const Observation& p : points) unmeasurable += p.flux > 0 ? 0 : 1;
  // Without at least one such point the rest of the test would pass without trying the omission.
  ASSERT_GT(unmeasurable, 0);
  EXPECT_NE(out.str().find("# " + std::to_string(unmeasurable) + " points whose noisy flux"),
            std::string::npos);
  EXPECT_NE(out.str().find("# columns: time,mag,error"), std::string::npos);
  // Rows and points advance together: header lines are passed over, then points without a
  // magnitude, and the next point must give this row exactly.
  while (std::getline(in, line)) {
    if (line[0] == '#') continue;
    while (!(points[next].flux > 0)) ++next;
    const Observation& p = points[next++];
    // 2.5 / ln 10 as the nearest double.
    EXPECT_EQ(line, formatReal(p.time) + " " + formatReal(deltaMag(p.flux)) + " " +
                        formatReal(1.0857362047581296 * p.error / p.flux));
  }
  // Whatever is left after the last row must be unmeasurable; otherwise rows missing from the end
  // would go unnoticed.
  for (; next < points.size(); ++next) EXPECT_FALSE(points[next].flux > 0);
}

TEST(Simulate, RefusesWhatItCannotUseWithASentence) {
  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(SimulationOptions&);
    const char* message;
  };
  const Case cases[] = {
      {[](SimulationOptions& o) { o.period = 0; },
       "--period must be a finite number of days greater than 0"},
      {[](SimulationOptions& o) { o.period = kInf; },
       "--period must be a finite number of days greater than 0"},
      {[](SimulationOptions& o) { o.t0 = kNaN; }, "--t0 must be a finite number of days"},
      {[](SimulationOptions& o) { o.span = -1; },
       "--span must be a finite number of days, 0 or more"},
      {[](SimulationOptions& o) { o.cadence = 0; },
       "--cadence must be a finite number of minutes greater than 0"},
      {[](SimulationOptions& o) { o.span = 1e5; },
       "--span and --cadence give more than 10000000 points; make the span shorter or the "
       "cadence longer"},
      {[](SimulationOptions& o) { o.noise = -1e-3; }, "--noise must be a finite number, 0 or more"},
      {[](SimulationOptions& o) { o.exposure = -1; },
       "--exposure must be a finite number of seconds, 0 or more"},
      {[](SimulationOptions& o) { o.gaps = 1; },
       "--gaps must be a fraction at least 0 and below 1"},
      {[](SimulationOptions& o) { o.gaps = kNaN; },
       "--gaps must be a fraction at least 0 and below 1"},
      {[](SimulationOptions& o) { o.binary.eccentricity = 1; },
       "the eccentricity must be at least 0 and below 1 for an orbit in time"},
      {[](SimulationOptions& o) { o.times = std::vector<double>{}; }, "no sample times were given"},
      {[](SimulationOptions& o) {
         // The message counts from 1, so the infinity at index 2 is sample time 3.
         o.times = std::vector<double>{1, 2, kInf};
       },
       "sample time 3 is not a finite number"},
      {[](SimulationOptions& o) {
         // Both values are finite and pass their own checks; only the quotient, 1e600, overflows
         // to infinity.
         o.times = std::vector<double>{1e300};
         o.period = 1e-300;
       },
       "--period is too short for the times: a phase is not a finite number"},
  };
  for (const Case& c : cases) {
    // Each case changes a new copy, so the one change is the only reason for a refusal.
    SimulationOptions o = exercise();
    c.change(o);
    try {
      simulate(o);
      // Records the failure and goes on, so the remaining cases are still tried.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const SimulationError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // A grid of exactly the most points is taken (checked, not computed).
  SimulationOptions most = exercise();
  // 9999999 one-minute steps have 10000000 points, counting both ends.
  most.span = (10'000'000 - 1) / 1440.0;
  most.cadence = 1;
  EXPECT_NO_THROW(checkSimulation(most));
}

TEST(Simulate, NamesWhatMadeTheFileInItsHeader) {
  SimulationOptions o = exercise();
  // A span of 0 still gives one point, at t0.
  o.span = 0;
  o.exposure = 120;
  const std::string text = fileOf(o);
  EXPECT_EQ(text.substr(0, text.find("# system")),
            "# torvel simulate: synthetic observations of an eclipsing binary\n"
            "# settings: --set inclination=88 --set radius2=0.08\n");
  EXPECT_NE(text.find("\n# --period 2.5 --t0 2459000.5 --span 0 --cadence 2 --noise 0.001 --seed "
                      "42 --exposure 120 --gaps 0\n# each exposure averaged over "),
            std::string::npos);
  EXPECT_NE(text.find("\n# columns: time,flux,error ("), std::string::npos);
  // One row: the time at t0 and the noisy flux.
  EXPECT_EQ(text.substr(text.rfind("\n", text.size() - 2) + 1, 10), "2459000.5 ");
  // A line break typed into a setting cannot end the comment.
  o.settings = {"radius1=0.1\nx"};
  EXPECT_NE(fileOf(o).find("--set radius1=0.1?x\n"), std::string::npos);
}

TEST(Simulate, SaysWhenTheStreamRefusesTheText) {
  const SimulationOptions o = exercise();
  std::ostringstream out;
  // Output to a bad stream does nothing and by default throws nothing, so writeObservations() has
  // to look at the stream's state itself to report this.
  out.setstate(std::ios::badbit);
  try {
    writeObservations(o, simulate(o), out);
    ADD_FAILURE() << "a failed write went unnoticed";
  } catch (const SimulationError& error) {
    EXPECT_STREQ(error.what(), "the observations could not be written");
  }
}

// Mixes in one byte at a time, wrapping modulo 2^64. The cast matters: where char is signed, a
// byte above 127 would be sign-extended and give another digest than elsewhere.
std::uint64_t digest(std::uint64_t h, const std::string& text) {
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return h;
}

TEST(Simulate, WritesTheSameBitsOnEveryBuild) {
  SimulationOptions o = exercise();
  o.span = 3;
  o.exposure = 600;
  o.gaps = 0.25;
  const std::string flux = fileOf(o);
  o.mag = true;
  const std::string mag = fileOf(o);
  // The digests cover header, number format, noise, gaps and exposure averages together, so a
  // deliberate change to any of these in the output needs new numbers here.
  EXPECT_EQ(digest(0xcbf29ce484222325ULL, flux), 9810582449461244890ULL);
  EXPECT_EQ(digest(0xcbf29ce484222325ULL, mag), 17547188185413175533ULL);
}

}  // namespace
}  // namespace torvel::observe
