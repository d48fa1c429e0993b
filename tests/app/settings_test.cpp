// SPDX-License-Identifier: MIT
// The fit's "To see it" line, taken as --set options by the program's rules, opens the fitted
// system: star 1 the larger, no exchange of the stars on the way, whatever the radii.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "observe/fit.h"

namespace {

struct FittedRadii {
  double radius1;
  double radius2;
};

TEST(FitCommandLine, OpensTheFittedSystemWhateverItsRadii) {
  // Below, between and above the program's starting radii (0.4 and 0.3 of the semimajor axis).
  const FittedRadii cases[] = {{0.169, 0.095}, {0.25, 0.2}, {0.35, 0.32}, {0.38, 0.36},
                               {0.45, 0.42},   {0.6, 0.5},  {0.35, 0.1},  {0.2, 0.2}};
  for (const FittedRadii& c : cases) {
    SCOPED_TRACE(std::to_string(c.radius1) + ", " + std::to_string(c.radius2));
    torvel::observe::FitResult fit;
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, double>>{{"inclination", 85},
                                                     {"periapsis", 30},
                                                     {"eccentricity", 0.1},
                                                     {"radius1", c.radius1},
                                                     {"radius2", c.radius2},
                                                     {"luminosity1", 0.7},
                                                     {"scale", 1},
                                                     {"t0", 0.5}}) {
      torvel::observe::FittedValue v;
      v.name = name;
      v.value = value;
      fit.parameters.push_back(v);
    }
    std::istringstream line(torvel::observe::fitCommandLine(fit));
    std::vector<std::string> texts;
    for (std::string word; line >> word;) {
      if (word != "torvel" && word != "--set") texts.push_back(word);
    }
    ASSERT_EQ(texts.size(), 6u);
    const auto settings = torvel::parseSettings(texts, "--set");
    ASSERT_TRUE(std::holds_alternative<std::vector<torvel::ParameterSetting>>(settings));
    const auto system = torvel::systemOf(std::get<std::vector<torvel::ParameterSetting>>(settings));
    ASSERT_TRUE(std::holds_alternative<torvel::observe::Binary>(system));
    const auto& b = std::get<torvel::observe::Binary>(system);
    EXPECT_NEAR(b.radius1, c.radius1, 1e-6);
    EXPECT_NEAR(b.radius2, c.radius2, 1e-6);
    EXPECT_NEAR(b.luminosity1, 0.7, 1e-6);
    EXPECT_NEAR(b.periapsis, 30 * 3.14159265358979 / 180, 1e-6);
  }
}

}  // namespace
