// SPDX-License-Identifier: MIT
// The display from its worked values: the discs of the orbit view, their rim and depth order,
// the erase of the discs two steps later on the same page only, the flattening of the sky's
// vertical offsets, and the legend discs of a prepared page.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "display/orbit_view.h"
#include "display/parameter_panel.h"
#include "display/scene.h"
#include "platform/headless/scripted_platform.h"
#include "screen/screen_services.h"

namespace torvel {
namespace {

constexpr int kBlue = 9, kCyan = 11;

// The parameters the orbit view and the panel read, at their default values.
SystemParameters defaults() {
  SystemParameters p;
  p.inclinationDeg = 75;
  p.massRatio = 0.3f;
  p.radius1 = 36;
  p.radius2 = 27.000002f;
  p.semimajorAxis = 90;
  p.luminosity1 = 0.2f;
  p.luminosity2 = 0.8f;
  p.colour1 = kBlue;
  p.colour2 = kCyan;
  p.orbitCentreX = 441;
  p.orbitCentreY = 82.5f;
  p.orbitYScale = 0.735f;
  return p;
}

ModelState at(Vec3 position1, Vec3 position2) {
  ModelState m;
  m.position1 = position1;
  m.position2 = position2;
  return m;
}

// The smallest box around the pixels of one colour.
struct Box {
  int left = 9999, top = 9999, right = -1, bottom = -1;
  friend bool operator==(const Box&, const Box&) = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "x " << b.left << ".." << b.right << ", y " << b.top << ".." << b.bottom;
}

Box boxOf(const platform::Page& page, int colour) {
  Box b;
  for (int y = 0; y < platform::kPageHeight; ++y) {
    for (int x = 0; x < platform::kPageWidth; ++x) {
      if (page.at(x, y) != colour) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

int countOf(const platform::Page& page, int y, int x1, int x2, int colour) {
  int n = 0;
  for (int x = x1; x <= x2; ++x) n += page.at(x, y) == colour;
  return n;
}

struct Display : ::testing::Test {
  Display() {
    screen.surface.selectScreen(screen::kGraphicsMode);
    scene = initialScene(params);
  }
  // One step as the main cycle shows it: the pages exchanged, then the orbit view.
  void step(const ModelState& m) {
    showNextPage(screen.surface, scene);
    drawOrbitView(screen.surface, params, m, scene);
  }
  const platform::Page& page(int n) const { return screen.surface.page(n); }
  // The page a step with these positions leaves when drawn alone on a blank page.
  platform::Page alone(const ModelState& m) const {
    platform::ScriptedPlatform blank{platform::KeyScript{}};
    screen::GraphicsSurface s(blank);
    s.selectScreen(screen::kGraphicsMode);
    Scene fresh = initialScene(params);
    drawOrbitView(s, params, m, fresh);
    return s.page(0);
  }

  SystemParameters params = defaults();
  platform::ScriptedPlatform platform{platform::KeyScript{}};
  screen::ScreenServices screen{platform};
  Scene scene;
};

// The first step after start-up: star 1 at x -20.769232, star 2 at 69.230766, both on the
// orbit's line of nodes at equal depths.
const ModelState kFirstStep = at({-20.769232f, 0, 0}, {69.230766f, 0, 0});

TEST_F(Display, FirstStepDrawsBothDiscsOnPageOneAtTheirCentres) {
  step(kFirstStep);
  EXPECT_EQ(scene.activePage, 1.0f);
  const platform::Page& p = page(1);
  // Star 1: radius 36, semi-axes 36 and 26, centred at (420, 82).
  EXPECT_EQ(boxOf(p, kBlue), (Box{384, 56, 456, 108}));
  EXPECT_EQ(p.at(420, 82), kBlue);
  // Star 2: semi-axes 27 and 20 at (510, 82); its top and bottom rows are black (below).
  EXPECT_EQ(boxOf(p, kCyan), (Box{483, 63, 537, 101}));
  EXPECT_EQ(p.at(510, 82), kCyan);
  EXPECT_TRUE(boxOf(page(0), kBlue) == Box{}) << "page 0 is not drawn on";
  const StarCentres& drawn = scene.starHistory[1];
  EXPECT_EQ(drawn.star1X, 420.0f);
  EXPECT_EQ(drawn.star1Y, 82.0f);
  EXPECT_EQ(drawn.star2X, 510.0f);
  EXPECT_EQ(drawn.star2Y, 82.0f);
}

TEST_F(Display, TheNearerStarsRimBlackensItsThirteenPixelTopAndBottomRows) {
  // The rim of star 2 (radius 28.000002: semi-axes 28 and 20) shares its top and bottom rows,
  // x 504 to 516, with the disc of radius 27; drawn last in black, it takes them.
  step(kFirstStep);
  const platform::Page& p = page(1);
  for (const int y : {62, 102}) {
    EXPECT_EQ(countOf(p, y, 504, 516, 0), 13) << "row " << y;
    EXPECT_EQ(countOf(p, y, 470, 550, kCyan), 0) << "row " << y;
  }
  EXPECT_EQ(countOf(p, 63, 504, 516, kCyan), 13);
  // Along the middle row the rim stands one pixel outside the disc, at x 482 and 538.
  EXPECT_EQ(countOf(p, 82, 483, 537, kCyan), 55);
  // On a painted page the rim shows as a black ring around the disc: the outline of radius
  // 28.000002 at star 2's centre, and not of radius 29.
  platform::ScriptedPlatform other{platform::KeyScript{}};
  screen::GraphicsSurface s(other);
  s.selectScreen(screen::kGraphicsMode);
  Scene fresh = initialScene(params);
  fresh.starHistory[0] = StarCentres{-100, -100, -100, -100};  // erase off the screen
  s.fillBox(0, 0, 639, 349, 4);
  drawOrbitView(s, params, kFirstStep, fresh);
  const platform::Page& q = s.page(0);
  EXPECT_EQ(q.at(482, 82), 0);
  EXPECT_EQ(q.at(538, 82), 0);
  EXPECT_EQ(q.at(481, 82), 4);
  EXPECT_EQ(q.at(539, 82), 4);
  EXPECT_EQ(q.at(510, 61), 4);
  EXPECT_EQ(q.at(510, 103), 4);
}

TEST_F(Display, EqualDepthsDrawStarTwoInFrontWithItsRim) {
  // Overlapping discs at equal depths: star 2 is drawn last and covers star 1.
  const ModelState m = at({-10, 0, 0}, {10, 0, 0});
  step(m);
  const platform::Page& p = page(1);
  EXPECT_EQ(p.at(441, 82), kCyan);   // inside both discs
  EXPECT_EQ(p.at(451 - 28, 82), 0);  // star 2's rim crosses star 1's disc
  EXPECT_EQ(p.at(451 - 29, 82), kBlue);
  // Star 1 nearer: it covers star 2 and gets the rim.
  const ModelState front1 = at({-10, 0, 1}, {10, 0, 0});
  step(front1);
  step(front1);
  EXPECT_EQ(page(1).at(441, 82), kBlue);
  EXPECT_EQ(page(1).at(431 + 37, 82), 0);
  EXPECT_EQ(page(1).at(431 + 38, 82), kCyan);
}

TEST_F(Display, EachStepErasesExactlyTheDiscsItsPageShowedTwoStepsBefore) {
  // Discs that move a few pixels per step and pass in front of each other.
  std::array<ModelState, 8> steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const float t = static_cast<float>(i);
    steps[i] = at({-20 + 3 * t, 4 * t - 10, 5 - 2 * t}, {60 - 9 * t, 20 - 6 * t, 2 * t - 5});
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    step(steps[i]);
    const int active = scene.activePage == 0 ? 0 : 1;
    EXPECT_TRUE(page(active) == alone(steps[i])) << "step " << i + 1 << " on page " << active;
    if (i > 0) {
      EXPECT_TRUE(page(1 - active) == alone(steps[i - 1]))
          << "step " << i << " was changed on page " << 1 - active;
    }
  }
}

TEST_F(Display, OnlyTheVerticalSkyOffsetsAreFlattened) {
  // sx = floor(441 + x), sy = floor(82.5 + 0.735 y) for both stars.
  const ModelState m = at({-20.5f, 40, 0}, {60.25f, -30, 1});
  step(m);
  const StarCentres& drawn = scene.starHistory[1];
  EXPECT_EQ(drawn.star1X, 420.0f);
  EXPECT_EQ(drawn.star1Y, 111.0f);  // 82.5 + 29.4
  EXPECT_EQ(drawn.star2X, 501.0f);
  EXPECT_EQ(drawn.star2Y, 60.0f);  // 82.5 - 22.05
  const platform::Page& p = page(1);
  EXPECT_EQ(boxOf(p, kBlue), (Box{384, 111 - 26, 456, 111 + 26}));
  EXPECT_EQ(boxOf(p, kCyan), (Box{474, 41, 528, 79}));
}

TEST_F(Display, PreparedPageHasTheLegendDiscsBesideTheRadii) {
  preparePage(screen, params, scene, 15, 198, 0);
  const platform::Page& p = page(0);
  EXPECT_EQ(boxOf(p, kBlue), (Box{215, 86, 225, 94}));
  EXPECT_EQ(boxOf(p, kCyan), (Box{215, 100, 225, 108}));
  EXPECT_EQ(p.at(220, 90), kBlue);
  EXPECT_EQ(p.at(220, 104), kCyan);
  // Filled: every pixel of the middle rows between the outlines.
  EXPECT_EQ(countOf(p, 90, 215, 225, kBlue), 11);
  EXPECT_EQ(countOf(p, 104, 215, 225, kCyan), 11);
  EXPECT_EQ(scene.parameterLabels[1], "Incline Angle with respect to Viewer : ");
  EXPECT_EQ(scene.parameterLabels[7], "Luminosity :");
  EXPECT_EQ(scene.parameterLabels[8], "");
}

}  // namespace
}  // namespace torvel
