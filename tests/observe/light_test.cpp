// SPDX-License-Identifier: MIT
// The light at any phase: the overlap of two discs, Kepler's equation, the agreement with an
// independent code's table and with the program's own stepped model, and the same bits on
// every build.
#include "observe/light.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "model/eclipse.h"
#include "model/orbit.h"
#include "model/parameters.h"
#include "numeric/real.h"

namespace torvel::observe {
namespace {

constexpr double kDegree = real::pi / 180;

TEST(OverlapArea, MatchesTheClosedFormsFromApartToInside) {
  struct Case {
    double d, r1, r2, expected;
  };
  const Case cases[] = {
      {3.0, 1.0, 2.0, 0.0},                                    // touching outside
      {4.0, 1.0, 2.0, 0.0},                                    // apart
      {1.0, 2.0, 1.0, real::pi},                               // touching inside
      {0.0, 0.5, 0.5, real::pi * 0.25},                        // one disc on the other
      {1.0, 1.0, 1.0, 2 * real::pi / 3 - 0.8660254037844386},  // lens of two unit discs
      // Two equal small discs nearly at conjunction: the lens is the whole disc less two thin
      // crescents, pi r^2 - 2 r d to first order (r = 0.01, d = 1e-7: 2e-9 below pi r^2).
      {1e-7, 0.01, 0.01, real::pi * 1e-4 - 2e-9},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(overlapArea(c.d, c.r1, c.r2), c.expected, 1e-15)
        << "d " << c.d << ", radii " << c.r1 << " and " << c.r2;
    EXPECT_EQ(overlapArea(c.d, c.r1, c.r2), overlapArea(c.d, c.r2, c.r1));
  }
  // A thin sliver where the discs just overlap: the area of the lens of width w between discs
  // of radii r1, r2 is (4/3) sqrt(2 r1 r2 / (r1 + r2)) w^(3/2) to first order.
  const double w = 1e-6;
  const double sliver = overlapArea(3.0 - w, 1.0, 2.0);
  const double expected = 4.0 / 3 * real::sqrt(2 * 2.0 / 3) * w * real::sqrt(w);
  EXPECT_NEAR(sliver / expected, 1.0, 1e-5);
}

TEST(KeplerEquation, IsSolvedToFullPrecisionForEveryEccentricity) {
  for (const double e : {0.0, 0.01, 0.3, 0.7, 0.95, 0.999}) {
    for (int k = -200; k <= 200; ++k) {
      const double M = real::pi * k / 200;
      const double E = eccentricAnomaly(M, e);
      EXPECT_NEAR(E - e * real::sin(E), M, 4e-16 * (1 + real::fabs(M))) << "e " << e << ", M " << M;
    }
  }
}

// One row of the independent code's table, its system in TORVEL's terms: the periapsis angle is
// 180 degrees less ellc's argument of periastron, and the surface brightness ratio
// J = L2 / L1 with L1 + L2 = 1.
struct PeerRow {
  int set = 0;
  Binary binary;
  double phase = 0, flux = 0;
};

std::vector<PeerRow> peerTable() {
  std::ifstream in(std::string(TORVEL_SOURCE_DIR) + "/tests/data/ellc-uniform-discs.csv");
  std::vector<PeerRow> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double v[9];
    char comma = 0;
    fields >> v[0];
    for (int i = 1; i < 9; ++i) fields >> comma >> v[i];
    const double j = v[3];
    rows.push_back(
        {static_cast<int>(v[0]),
         {v[1], v[2], v[4] * kDegree, v[5], (180 - v[6]) * kDegree, 1 / (1 + j), j / (1 + j)},
         v[7],
         v[8]});
  }
  return rows;
}

TEST(LightModel, AgreesWithTheIndependentCodeAtEveryPhaseOfItsTable) {
  const std::vector<PeerRow> rows = peerTable();
  ASSERT_EQ(rows.size(), 4800u);
  double worst = 0;
  int worstSet = 0;
  double worstPhase = 0;
  for (const PeerRow& row : rows) {
    ASSERT_FALSE(unmodelled(row.binary).has_value());
    const double diff = real::fabs(LightModel(row.binary).flux(row.phase) - row.flux);
    if (diff > worst) {
      worst = diff;
      worstSet = row.set;
      worstPhase = row.phase;
    }
  }
  EXPECT_LE(worst, 1e-6) << "set " << worstSet << ", phase " << worstPhase;
}

// The program's model at its own stepped anomalies, over two passes of a table of systems.
TEST(LightModel, AgreesWithTheProgramsModelAtItsOwnAnomalies) {
  struct System {
    const char* name;
    double inclination, periapsis, eccentricity, radius1, radius2, luminosity1;
  };
  const System systems[] = {
      {"the defaults", 75, 0, 0, 0.4, 0.3, 0.2},
      {"edge-on twins", 90, 0, 0, 0.2, 0.2, 0.5},
      {"grazing", 70, 30, 0, 0.25, 0.1, 0.6},
      {"eccentric", 85, 40, 0.4, 0.15, 0.1, 0.3},
      {"eccentric, star 2 typed larger", 88, 120, 0.2, 0.1, 0.3, 0.7},
  };
  for (const System& s : systems) {
    SystemParameters params;
    loadDefaults(params);
    const double values[] = {s.inclination, s.periapsis, s.eccentricity, 0.3,
                             s.radius1,     s.radius2,   s.luminosity1};
    for (int number = 1; number <= 7; ++number) {
      applyParameterValue(params, number, Ext(values[number - 1]));
    }
    exchangeStarsIfNeeded(params);
    recomputeDerived(params);
    const LightModel light(binaryOf(params));
    ModelState model;
    int compared = 0;
    for (int step = 0; step < 2 * 199; ++step) {
      if (step % 199 == 0) model.trueAnomaly = 0;
      computePositions(params, model);
      computeEclipse(params, model);
      if (model.lightComputed) {
        const double program = static_cast<double>(model.receivedLight) / params.totalLight;
        EXPECT_NEAR(light.fluxAtAnomaly(model.trueAnomaly), program, 1e-5)
            << s.name << ", step " << step;
        ++compared;
      }
      advanceAnomaly(params, model);
    }
    EXPECT_GT(compared, 300) << s.name;
  }
}

TEST(LightModel, PutsPhaseZeroAtTheLeastLightOfThePrimaryEclipse) {
  // An eccentric system whose primary minimum is not at the conjunction's anomaly.
  const Binary b{0.1, 0.08, 80 * kDegree, 0.5, 30 * kDegree, 0.3, 0.7};
  const LightModel light(b);
  EXPECT_LT(light.flux(0), 1);
  for (const double offset : {1e-3, 1e-4}) {
    EXPECT_LT(light.flux(0), light.flux(offset));
    EXPECT_LT(light.flux(0), light.flux(-offset));
  }
  EXPECT_EQ(light.flux(0.25), light.flux(1.25));
  // An exposure smooths the minimum: its mean lies above the least light and below the light
  // just outside it, and one sample is the flux itself.
  EXPECT_GT(light.meanFlux(0, 0.01, 9), light.flux(0));
  EXPECT_LT(light.meanFlux(0, 0.01, 9), light.flux(0.005));
  EXPECT_EQ(light.meanFlux(0.3, 0.01, 1), light.flux(0.3));
  EXPECT_EQ(light.flux(-0.75), light.flux(0.25));
}

TEST(LightModel, RefusesSystemsWithoutAnOrbitInTime) {
  const Binary good{0.2, 0.1, 1.5, 0.1, 0, 0.5, 0.5};
  EXPECT_FALSE(unmodelled(good).has_value());
  struct Case {
    const char* name;
    void (*spoil)(Binary&);
  };
  const Case cases[] = {
      {"eccentricity 1", [](Binary& b) { b.eccentricity = 1; }},
      {"negative eccentricity", [](Binary& b) { b.eccentricity = -0.1; }},
      {"radius 0", [](Binary& b) { b.radius2 = 0; }},
      {"luminosity above 1", [](Binary& b) { b.luminosity1 = 1.5; }},
      {"not a number", [](Binary& b) { b.inclination = std::numeric_limits<double>::quiet_NaN(); }},
      {"no light", [](Binary& b) { b.luminosity1 = b.luminosity2 = 0; }},
  };
  for (const Case& c : cases) {
    Binary b = good;
    c.spoil(b);
    EXPECT_TRUE(unmodelled(b).has_value()) << c.name;
  }
}

// A digest of the bits of many results: the x86-64 build, the software arithmetic, ARM64 and
// WebAssembly must all give this same number.
std::uint64_t digest(std::uint64_t h, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return (h ^ bits) * 0x100000001b3ULL;
}

TEST(LightModel, GivesTheSameBitsOnEveryBuild) {
  std::uint64_t functions = 0xcbf29ce484222325ULL;
  for (int k = -3000; k <= 3000; ++k) {
    const double v = k * 0.01234567;
    double s = 0;
    double c = 0;
    real::sincos(v, s, c);
    functions = digest(digest(digest(functions, s), c), real::atan2(v, 1.5 - k * 1e-3));
  }
  std::uint64_t fluxes = 0xcbf29ce484222325ULL;
  const Binary b{0.1, 0.08, 80 * kDegree, 0.5, 30 * kDegree, 0.3, 0.7};
  const LightModel light(b);
  for (int k = 0; k < 4000; ++k) fluxes = digest(fluxes, light.flux(k / 4000.0));
  EXPECT_EQ(functions, 17792145831223950672ULL);
  EXPECT_EQ(fluxes, 9782761262661130025ULL);
}

}  // namespace
}  // namespace torvel::observe
