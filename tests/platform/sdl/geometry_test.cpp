// SPDX-License-Identifier: MIT
#include "platform/sdl/geometry.h"

#include <gtest/gtest.h>

namespace torvel::platform::sdl {

void PrintTo(const Rect& r, std::ostream* os) {
  *os << r.x << "," << r.y << " " << r.w << "x" << r.h;
}
void PrintTo(const Size& s, std::ostream* os) {
  *os << s.w << "x" << s.h;
}

namespace {

TEST(WindowSize, IsTheDisplaySizeTimesTheScale) {
  EXPECT_EQ(windowSize(1, Aspect::fourThree), (Size{640, 480}));
  EXPECT_EQ(windowSize(2, Aspect::fourThree), (Size{1280, 960}));
  EXPECT_EQ(windowSize(3, Aspect::fourThree), (Size{1920, 1440}));
  EXPECT_EQ(windowSize(1, Aspect::square), (Size{640, 350}));
  EXPECT_EQ(windowSize(2, Aspect::square), (Size{1280, 700}));
}

TEST(WindowSize, FourThreeMakesTheFlattenedCirclesRound) {
  // A circle of radius 100 is 200 page pixels wide and 146 high (flattened by 0.73).
  const Size s = displaySize(Aspect::fourThree);
  const double shownWidth = 200.0 * s.w / 640;
  const double shownHeight = 146.0 * s.h / 350;
  EXPECT_NEAR(shownHeight / shownWidth, 1.0, 0.01);
}

struct FitCase {
  Rect usable;
  Borders borders;
  Aspect aspect;
  int scale;
  Rect place;  // the client area
};

TEST(FittingScale, IsTheLargestWholeScaleWhoseFramedWindowFitsAndIsPlacedWhollyOnTheScreen) {
  const Borders openbox{20, 1, 5, 1};
  const FitCase cases[] = {
      // A school laptop: 2 x 480 is far above 768; the window centred below the title bar.
      {{0, 0, 1366, 768}, openbox, Aspect::fourThree, 1, {363, 151, 640, 480}},
      {{0, 0, 1920, 1080}, openbox, Aspect::fourThree, 2, {320, 67, 1280, 960}},
      {{0, 0, 1920, 1080}, openbox, Aspect::square, 2, {320, 197, 1280, 700}},
      {{0, 0, 1922, 1080}, openbox, Aspect::square, 3, {1, 22, 1920, 1050}},
      // Exactly fitting, and one pixel short because of the frame.
      {{0, 0, 1280, 960}, {}, Aspect::fourThree, 2, {0, 0, 1280, 960}},
      {{0, 0, 1280, 1024}, openbox, Aspect::fourThree, 1, {320, 279, 640, 480}},
      // A panel takes the top of the screen: the area starts below it.
      {{0, 40, 1920, 1040}, openbox, Aspect::fourThree, 2, {320, 87, 1280, 960}},
      // Too small even for scale 1: the title bar stays at the area's top left.
      {{0, 0, 600, 400}, openbox, Aspect::fourThree, 1, {1, 20, 640, 480}},
      // A second screen to the right.
      {{1920, 0, 1366, 768}, openbox, Aspect::fourThree, 1, {2283, 151, 640, 480}},
      // Nothing limits but the largest scale.
      {{0, 0, 100000, 100000},
       {},
       Aspect::fourThree,
       kLargestFittingScale,
       {(100000 - 640 * 16) / 2, (100000 - 480 * 16) / 2, 640 * 16, 480 * 16}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.usable));
    const int scale = fittingScale(c.usable, c.borders, c.aspect);
    EXPECT_EQ(scale, c.scale);
    EXPECT_EQ(placement(c.usable, windowSize(scale, c.aspect), c.borders), c.place);
  }
}

struct LetterboxCase {
  Size output;
  Aspect aspect;
  Rect expected;
};

void PrintTo(const LetterboxCase& c, std::ostream* os) {
  *os << c.output.w << "x" << c.output.h << (c.aspect == Aspect::square ? " 1:1" : " 4:3");
}

class Letterbox : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(Letterbox, CentresTheLargestFittingRectangle) {
  const LetterboxCase& c = GetParam();
  EXPECT_EQ(letterbox(c.output, c.aspect), c.expected)
      << "output " << c.output.w << "x" << c.output.h;
}

INSTANTIATE_TEST_SUITE_P(
    FourThree, Letterbox,
    ::testing::Values(LetterboxCase{{640, 480}, Aspect::fourThree, {0, 0, 640, 480}},
                      LetterboxCase{{1280, 960}, Aspect::fourThree, {0, 0, 1280, 960}},
                      // Wider: bars left and right.
                      LetterboxCase{{1920, 1080}, Aspect::fourThree, {240, 0, 1440, 1080}},
                      LetterboxCase{{1000, 480}, Aspect::fourThree, {180, 0, 640, 480}},
                      // Taller: bars above and below.
                      LetterboxCase{{800, 1000}, Aspect::fourThree, {0, 200, 800, 600}},
                      LetterboxCase{{641, 480}, Aspect::fourThree, {0, 0, 640, 480}},
                      LetterboxCase{{101, 100}, Aspect::fourThree, {0, 12, 101, 76}}));

INSTANTIATE_TEST_SUITE_P(
    Square, Letterbox,
    ::testing::Values(LetterboxCase{{640, 350}, Aspect::square, {0, 0, 640, 350}},
                      LetterboxCase{{1280, 700}, Aspect::square, {0, 0, 1280, 700}},
                      LetterboxCase{{1920, 1080}, Aspect::square, {0, 15, 1920, 1050}},
                      LetterboxCase{{1000, 1000}, Aspect::square, {0, 226, 1000, 547}},
                      LetterboxCase{{2000, 700}, Aspect::square, {360, 0, 1280, 700}}));

INSTANTIATE_TEST_SUITE_P(Degenerate, Letterbox,
                         ::testing::Values(LetterboxCase{{0, 0}, Aspect::fourThree, {}},
                                           LetterboxCase{{640, 0}, Aspect::square, {}},
                                           LetterboxCase{{1, 1}, Aspect::fourThree, {0, 0, 1, 1}},
                                           LetterboxCase{
                                               {1, 1000}, Aspect::square, {0, 499, 1, 1}}));

TEST(PrescaleFactor, CoversTheShownSizeWithWholePixels) {
  EXPECT_EQ(prescaleFactor(640, 640, 8192), 1);  // pixel for pixel
  EXPECT_EQ(prescaleFactor(350, 350, 8192), 1);
  EXPECT_EQ(prescaleFactor(1280, 640, 8192), 2);  // exact multiples stay exact
  EXPECT_EQ(prescaleFactor(1440, 640, 8192), 3);  // 2.25 rounds up
  EXPECT_EQ(prescaleFactor(480, 350, 8192), 2);   // the 4:3 rows
  EXPECT_EQ(prescaleFactor(1080, 350, 8192), 4);
}

TEST(PrescaleFactor, IsAtLeastOne) {
  EXPECT_EQ(prescaleFactor(100, 640, 8192), 1);
  EXPECT_EQ(prescaleFactor(0, 350, 8192), 1);
  EXPECT_EQ(prescaleFactor(5000, 640, 100), 1);
}

TEST(PrescaleFactor, StaysWithinTheLargestTexture) {
  EXPECT_EQ(prescaleFactor(8000, 640, 4096), 6);
  EXPECT_EQ(prescaleFactor(8000, 640, 0), 13);  // no limit known
}

}  // namespace
}  // namespace torvel::platform::sdl
