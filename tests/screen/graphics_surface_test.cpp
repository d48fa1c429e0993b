// SPDX-License-Identifier: MIT
// Pixel-exact checks of the graphics surface: page selection, argument conversion, clipping,
// boxes, the integer ellipse and the flood fill (against a plain 4-connected reference fill).

#include "screen/graphics_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "support/ext_print.h"

namespace torvel::screen {
namespace {

using platform::Page;
using Pixel = std::pair<int, int>;  // (x, y)
using Pixels = std::set<Pixel>;

// Counts what the surface asks of the display.
class FakePlatform : public platform::Platform {
 public:
  // Plain counters that add up over the life of the fake. A test that cares about one step takes a
  // snapshot first, because the fixture's SetUp has already selected a mode.
  int opens = 0, refreshes = 0, closes = 0;
  // Address of the page set handed to open(), not a copy and not owned, so a test can check by
  // identity that the display was given the surface's own pages.
  const platform::PageSet* opened = nullptr;
  void open(const platform::PageSet& pages) override {
    ++opens;
    opened = &pages;
  }
  void refresh() override { ++refreshes; }
  std::optional<platform::Key> pollKey() override { return std::nullopt; }
  platform::Key waitKey() override { return {}; }
  void discardKeys() override {}
  void beep() override {}
  void close() override { ++closes; }
};

// The pixels of a page in `colour`, or in any colour but 0 when colour is -1.
Pixels pixelsOf(const Page& page, int colour = -1) {
  // A std::set orders the pairs by x, then y. Tests rely on this: begin() is a leftmost pixel and
  // rbegin() a rightmost one.
  Pixels out;
  for (int y = 0; y < kScreenHeight; ++y) {
    const auto row = page.row(y);
    for (int x = 0; x < kScreenWidth; ++x) {
      const int c = row[static_cast<std::size_t>(x)];
      if (colour < 0 ? c != 0 : c == colour) out.insert({x, y});
    }
  }
  return out;
}

// How many pixels of a page are in `colour`.
std::size_t countOf(const Page& page, int colour) {
  // Counts without building a set, which matters for checks that cover all 224000 pixels of a
  // page.
  std::size_t n = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const auto row = page.row(y);
    n += static_cast<std::size_t>(std::count(row.begin(), row.end(), colour));
  }
  return n;
}

// Both corners belong to the box, so rect(15, 198, 16, 199) holds four pixels. The corners must be
// given in ascending order; otherwise the loops don't run and the set is empty.
Pixels rect(int x1, int y1, int x2, int y2) {
  Pixels out;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) out.insert({x, y});
  }
  return out;
}

// Runs the action and turns a RunError into its code, or gives nullopt when the action completes.
// Any other exception passes through and fails the calling test.
std::optional<ErrorCode> errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& e) {
    return e.code();
  }
  return std::nullopt;
}

// A plain breadth-first 4-connected fill: what step 3 of the fill's rule describes.
void referenceFill(Page& page, int x, int y, std::uint8_t fill, std::uint8_t border) {
  // A start off the page or on a border pixel paints nothing. The range check has to come first,
  // since the border check reads the page.
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  if (page.at(x, y) == border) return;
  // Visited pixels are kept apart from the page because colour can't show what has been handled:
  // the fill colour may already be present inside, or may be the border colour itself.
  std::vector<bool> seen(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  std::deque<Pixel> queue{{x, y}};
  // Pixels are numbered row by row, so (10, 2) becomes 2 * 640 + 10 = 1290. Marking happens on
  // entry to the queue, not on removal, so each pixel is queued at most once.
  seen[static_cast<std::size_t>(y) * kScreenWidth + x] = true;
  while (!queue.empty()) {
    const auto [px, py] = queue.front();
    queue.pop_front();
    // Painting while the search runs is harmless even when fill equals border. A pixel turns into
    // the border colour only after it was marked as seen, and pixels still waiting in the queue
    // keep their old colour.
    page.row(py)[static_cast<std::size_t>(px)] = fill;
    for (const auto& [dx, dy] : {Pixel{1, 0}, Pixel{-1, 0}, Pixel{0, 1}, Pixel{0, -1}}) {
      const int nx = px + dx, ny = py + dy;
      if (nx < 0 || nx >= kScreenWidth || ny < 0 || ny >= kScreenHeight) continue;
      const auto i = static_cast<std::size_t>(ny) * kScreenWidth + nx;
      if (seen[i] || page.at(nx, ny) == border) continue;
      seen[i] = true;
      queue.push_back({nx, ny});
    }
  }
}

// A surface whose active page a test may set up pixel by pixel.
struct PaintableSurface : GraphicsSurface {
  using GraphicsSurface::activePageData;
  using GraphicsSurface::GraphicsSurface;
};

// Starts each test in mode 9 on a blank surface, since drawing without a selected mode is an
// error. Tests that need the state before the first selection build their own display and surface.
class GraphicsSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override { surface.selectScreen(9); }
  // Looks the page up by number on each call, so it follows a change of active page. It returns a
  // reference to the live page; a test that needs a "before" picture has to copy it.
  const Page& active() const { return surface.page(surface.activePage()); }
  // The outline of a circle drawn alone on a blank active page.
  Pixels circle(Ext x, Ext y, Ext radius) {
    // Clearing first leaves just this outline on the page. The outline stays there in colour 15
    // after the call, and the symmetry test uses it as the border of a fill.
    surface.clearScreen();
    surface.drawCircle(x, y, radius, 15);
    return pixelsOf(active());
  }

  // Declared before the surface, which is constructed from it: members are built in this order and
  // destroyed in reverse, so the display outlives the surface.
  FakePlatform display;
  PaintableSurface surface{display};
};

// --- modes and pages ---

TEST(GraphicsSurfaceModeTest, FirstSelectionClearsBothPagesAndShowsPageZero) {
  FakePlatform display;
  PaintableSurface surface{display};
  int hooks = 0;
  surface.setClearHook([&] { ++hooks; });
  surface.activePageData().fill(7);  // whatever the memory held before the mode was set
  surface.selectScreen(9);
  EXPECT_TRUE(surface.modeSelected());
  EXPECT_EQ(surface.activePage(), 0);
  EXPECT_EQ(surface.visualPage(), 0);
  EXPECT_TRUE(pixelsOf(surface.page(0)).empty());
  EXPECT_TRUE(pixelsOf(surface.page(1)).empty());
  // One selection clears two pages but runs the hook once.
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(display.opens, 1);
  EXPECT_EQ(display.opened, &surface.pages());
}

// Arguments three and four of selectScreen are the active and the visual page. The two boxes share
// no pixel, so drawing on the wrong page, or clearing during a switch, would show in the
// comparisons.
TEST_F(GraphicsSurfaceTest, LaterSelectionKeepsBothPagesAndSwitchesThem) {
  surface.fillBox(0, 0, 9, 9, 4);
  const int refreshes = display.refreshes;
  surface.selectScreen(9, 0, 1, 0);
  EXPECT_GT(display.refreshes, refreshes);
  surface.fillBox(20, 20, 29, 29, 9);
  EXPECT_EQ(pixelsOf(surface.page(0)), rect(0, 0, 9, 9));
  EXPECT_EQ(pixelsOf(surface.page(1)), rect(20, 20, 29, 29));
  EXPECT_EQ(surface.visualPage(), 0);

  surface.selectScreen(9, 0, 0, 1);
  EXPECT_EQ(surface.activePage(), 0);
  EXPECT_EQ(surface.visualPage(), 1);
  // Compares contents rather than addresses. That is enough here because the two pages hold
  // different boxes.
  EXPECT_EQ(surface.pages().shown(), surface.page(1));
  surface.selectScreen(9);  // the mode alone, again: nothing changes
  EXPECT_EQ(surface.visualPage(), 1);
  EXPECT_EQ(pixelsOf(surface.page(0)), rect(0, 0, 9, 9));
  EXPECT_EQ(display.opens, 1);
}

TEST_F(GraphicsSurfaceTest, SelectionRoundsPageNumbersAndRejectsBadOnes) {
  struct Row {
    Ext mode, active, visual;
    std::optional<ErrorCode> error;
  };
  // Rounding comes before the range checks: 9.4 is accepted as mode 9. The last row expects
  // overflow instead of an invalid argument, because 40000 doesn't fit in 16 bits and fails during
  // conversion.
  const Row rows[] = {
      {9, 1, 1, std::nullopt},
      {9.4, 0.5, 1.4, std::nullopt},  // 0.5 rounds to 0
      {8, 0, 0, ErrorCode::invalidArgument},
      {10, 0, 0, ErrorCode::invalidArgument},
      {9, 2, 0, ErrorCode::invalidArgument},
      {9, 0, 1.5, ErrorCode::invalidArgument},  // 1.5 rounds to 2
      {9, -1, 0, ErrorCode::invalidArgument},
      {9, 0, 40000, ErrorCode::overflow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.mode << " " << row.active << " " << row.visual);
    // Puts both pages at 1 before each row. A rejected call that had applied part of its arguments
    // would then show: {9, 2, 0} has a valid visual page 0, yet the visual page must still be 1
    // afterwards.
    surface.selectScreen(9, 0, 1, 1);
    EXPECT_EQ(errorOf([&] { surface.selectScreen(row.mode, 0, row.active, row.visual); }),
              row.error);
    if (row.error) {  // a rejected call changes nothing
      EXPECT_EQ(surface.activePage(), 1);
      EXPECT_EQ(surface.visualPage(), 1);
    }
  }
}

TEST(GraphicsSurfaceModeTest, ModeOtherThanNineIsRejected) {
  FakePlatform display;
  GraphicsSurface surface{display};
  EXPECT_EQ(errorOf([&] { surface.selectScreen(12); }), ErrorCode::invalidArgument);
  EXPECT_FALSE(surface.modeSelected());
  // The mode has to be checked before the display is opened, so a rejected first selection leaves
  // it untouched.
  EXPECT_EQ(display.opens, 0);
}

TEST(GraphicsSurfaceModeTest, DrawingBeforeAnyModeIsError5) {
  FakePlatform display;
  GraphicsSurface surface{display};
  // Reading a pixel is held to the same rule as drawing: getPixel must also throw when no mode is
  // selected.
  const std::function<void()> operations[] = {
      [&] { surface.clearScreen(); },
      [&] { surface.drawBox(0, 0, 1, 1, 15); },
      [&] { surface.fillBox(0, 0, 1, 1, 15); },
      [&] { surface.drawCircle(10, 10, 5, 15); },
      [&] { surface.floodFill(10, 10, 15, 15); },
      [&] { surface.setPixel(1, 1, 15); },
      [&] { surface.getPixel(1, 1); },
  };
  for (const auto& operation : operations) {
    EXPECT_EQ(errorOf(operation), ErrorCode::invalidArgument);
  }
}

TEST(GraphicsSurfaceModeTest, ErrorsCarryTheStatementTheyHappenedIn) {
  FakePlatform display;
  GraphicsSurface surface{display};
  // Sets the current statement position. The error raised by the next call must pick it up and
  // report it as its stop position.
  num::at(42);
  try {
    surface.fillBox(0, 0, 1, 1, 15);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number(), 5);
    EXPECT_EQ(e.stopPosition(), 42);
  }
}

TEST(GraphicsSurfaceModeTest, CloseGivesTheDisplayBackOnceAndOnlyIfOpened) {
  {
    FakePlatform display;
    GraphicsSurface surface{display};
    // Closing with no mode selected is allowed and must not reach the display.
    surface.closeScreen();
    EXPECT_EQ(display.closes, 0);
  }
  FakePlatform display;
  GraphicsSurface surface{display};
  surface.selectScreen(9);
  surface.closeScreen();
  surface.closeScreen();
  EXPECT_EQ(display.closes, 1);
  // Closing also ends the selected mode, so drawing fails just as it did before the first
  // selection.
  EXPECT_EQ(errorOf([&] { surface.fillBox(0, 0, 1, 1, 15); }), ErrorCode::invalidArgument);
}

TEST_F(GraphicsSurfaceTest, ClearScreenClearsOnlyTheActivePageAndRunsTheHook) {
  // 639 and 349 are the last column and row, so the box covers the whole page. Each page gets its
  // own colour, which makes it clear which of them was cleared.
  surface.fillBox(0, 0, 639, 349, 3);
  surface.selectScreen(9, 0, 1, 0);
  surface.fillBox(0, 0, 639, 349, 5);
  int hooks = 0;
  // Installed after the earlier selections, so the count covers just the explicit clear below.
  surface.setClearHook([&] { ++hooks; });
  surface.clearScreen();
  EXPECT_TRUE(pixelsOf(surface.page(1)).empty());
  EXPECT_EQ(countOf(surface.page(0), 3), 640U * 350U);
  EXPECT_EQ(hooks, 1);
}

TEST_F(GraphicsSurfaceTest, DrawingOnTheShownPageRefreshesTheDisplay) {
  const int refreshes = display.refreshes;
  surface.drawCircle(100, 100, 10, 15);
  EXPECT_GT(display.refreshes, refreshes);
}

// --- argument conversion ---

TEST_F(GraphicsSurfaceTest, ColoursAreRoundedAndReducedToFourBits) {
  // Rounding is to nearest with ties to even, so 9.5 and 10.5 both give 10. The low four bits are
  // then kept: 17 becomes 1 and -1 becomes 15. The row for 16 follows one that left 15 in the
  // pixel, so reading 0 proves that colour 0 was written.
  const std::pair<Ext, int> rows[] = {{15, 15},   {17, 1},   {-1, 15}, {9.5, 10},
                                      {10.5, 10}, {255, 15}, {16, 0},  {2.49, 2}};
  for (const auto& [colour, expected] : rows) {
    SCOPED_TRACE(colour);
    surface.fillBox(5, 5, 5, 5, colour);
    EXPECT_EQ(surface.getPixel(5, 5), expected);
  }
}

TEST_F(GraphicsSurfaceTest, CoordinatesOutside16BitsAreOverflow) {
  // The range is checked after rounding with ties to even. -32768.5 rounds to -32768 and fits,
  // while 32767.5 rounds to 32768 and doesn't.
  const std::pair<Ext, std::optional<ErrorCode>> rows[] = {
      {32767, std::nullopt},          {32767.49, std::nullopt},      {-32768.5, std::nullopt},
      {32767.5, ErrorCode::overflow}, {-32769, ErrorCode::overflow}, {1e30, ErrorCode::overflow},
  };
  for (const auto& row : rows) {
    // Copied into ordinary variables because C++17 lambdas can't capture structured bindings.
    const Ext v = row.first;
    const std::optional<ErrorCode> error = row.second;
    SCOPED_TRACE(v);
    // Each call puts the value in a different argument, so coordinates, radius and colour all go
    // through the same check. Accepted values may still draw nothing: a radius of 32767 is too
    // large for an outline but is no error.
    EXPECT_EQ(errorOf([&] { surface.fillBox(v, 0, 0, 0, 1); }), error);
    EXPECT_EQ(errorOf([&] { surface.drawBox(0, 0, 0, v, 1); }), error);
    EXPECT_EQ(errorOf([&] { surface.drawCircle(v, 0, 1, 1); }), error);
    EXPECT_EQ(errorOf([&] { surface.drawCircle(0, 0, v, 1); }), error);
    EXPECT_EQ(errorOf([&] { surface.floodFill(0, v, 1, 1); }), error);
    EXPECT_EQ(errorOf([&] { surface.fillBox(0, 0, 0, 0, v); }), error);
  }
}

// --- boxes ---

TEST_F(GraphicsSurfaceTest, FilledBoxesRoundEachCornerAndClip) {
  struct Row {
    Ext x1, y1, x2, y2;
    Pixels expected;
  };
  // Corners are rounded separately, not as a position and a width, so boxes one unit wide can
  // differ: 24.5 to 25.5 covers three columns, 25.5 to 26.5 just one. The last row spans 65535
  // columns from corner to corner, a difference that doesn't fit in 16 signed bits.
  const Row rows[] = {
      {15, 198, 16, 199, rect(15, 198, 16, 199)},
      {16, 199, 15, 198, rect(15, 198, 16, 199)},  // corners in either order
      {638.7, 300, 639.7, 301, rect(639, 300, 639, 301)},
      {639.75, 300, 640.75, 301, {}},
      {25.5, 10, 26.5, 11, rect(26, 10, 26, 11)},  // 25.5 and 26.5 both give 26
      {24.5, 10, 25.5, 11, rect(24, 10, 26, 11)},  // 24.5 gives 24, 25.5 gives 26
      {100, 340, 110, 360, rect(100, 340, 110, 349)},
      {10, -3, 12, 1, rect(10, 0, 12, 1)},
      {-5, 10, 3, 12, rect(0, 10, 3, 12)},  // past the left edge: the visible part
      {700, 10, 800, 20, {}},
      {10, 350, 20, 400, {}},
      {-32768, -32768, 32767, 32767, rect(0, 0, 639, 349)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x1 << "," << row.y1 << " " << row.x2 << "," << row.y2);
    surface.clearScreen();
    surface.fillBox(row.x1, row.y1, row.x2, row.y2, 15);
    EXPECT_EQ(pixelsOf(active()), row.expected);
  }
}

TEST_F(GraphicsSurfaceTest, BoxOutlineSetsItsFourEdgesClippedEachOnItsOwn) {
  // Joins the four edges. The corner pixels belong to two edges each, and the set keeps one copy.
  auto outline = [](int x1, int y1, int x2, int y2) {
    Pixels out = rect(x1, y1, x2, y1);
    out.merge(rect(x1, y2, x2, y2));
    out.merge(rect(x1, y1, x1, y2));
    out.merge(rect(x2, y1, x2, y2));
    return out;
  };
  struct Row {
    Ext x1, y1, x2, y2;
    Pixels expected;
  };
  // The part of the box (-10, 5) to (10, 360) that stays visible: the top edge cut at column 0 and
  // the right edge cut at row 349. Clipping must not draw substitute edges along the page border.
  Pixels partial = rect(0, 5, 10, 5);
  partial.merge(rect(10, 5, 10, 349));
  const Row rows[] = {
      {270, 0, 630, 170, outline(270, 0, 630, 170)},
      {630, 170, 270, 0, outline(270, 0, 630, 170)},
      {5, 5, 5, 5, rect(5, 5, 5, 5)},
      {-10, 5, 10, 360, partial},  // only the top and right edges are on the screen
      {-10, -10, 700, 400, {}},    // every edge is off the screen
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.x1 << "," << row.y1 << " " << row.x2 << "," << row.y2);
    surface.clearScreen();
    surface.drawBox(row.x1, row.y1, row.x2, row.y2, 15);
    EXPECT_EQ(pixelsOf(active()), row.expected);
  }
  // Checks the helper itself: two edges of 630 - 270 + 1 = 361 pixels, plus two sides of 169 rows
  // between them.
  EXPECT_EQ(outline(270, 0, 630, 170).size(), 2U * 361U + 2U * 169U);
}

// --- circles ---

TEST_F(GraphicsSurfaceTest, CircleOfRadiusFiveHas24PixelsWithinItsSemiAxes) {
  // The vertical semi-axis is the radius times 0.73: 5 gives 3.65, rounded to 4, hence rows 86 to
  // 94 around row 90.
  const Pixels p = circle(220, 90, 5);
  EXPECT_EQ(p.size(), 24U);
  EXPECT_EQ(p.begin()->first, 215);
  EXPECT_EQ(p.rbegin()->first, 225);
  EXPECT_TRUE(p.count({215, 90}) && p.count({225, 90}) && p.count({220, 86}) && p.count({220, 94}));
  for (const auto& [x, y] : p) EXPECT_TRUE(y >= 86 && y <= 94) << x << "," << y;
}

TEST_F(GraphicsSurfaceTest, Radius27And28ShareTheirTopAndBottomRows) {
  // 27 * 0.73 = 19.71 and 28 * 0.73 = 20.44 both round to 20, so the two ellipses differ in width
  // but have the same height.
  const Pixels r27 = circle(320, 175, 27), r28 = circle(320, 175, 28);
  for (const int y : {175 - 20, 175 + 20}) {
    SCOPED_TRACE(y);
    Pixels row27, row28;
    for (const auto& p : r27) {
      if (p.second == y) row27.insert(p);
    }
    for (const auto& p : r28) {
      if (p.second == y) row28.insert(p);
    }
    EXPECT_EQ(row27, rect(314, y, 326, y));
    EXPECT_EQ(row28, row27);
  }
}

TEST_F(GraphicsSurfaceTest, TinyAndNegativeRadii) {
  const Pixels cross{{99, 50}, {101, 50}, {100, 49}, {100, 51}};
  // Radius 1.5 gives a = 2, b = 1: worked through the integer steps by hand.
  const Pixels r15{{100, 49}, {100, 51}, {99, 49}, {101, 49},
                   {99, 51},  {101, 51}, {98, 50}, {102, 50}};
  // The radius is rounded first and a result of 0 is raised to 1, so everything from -0.5 up to
  // 1.4999 draws the same cross. -0.51 rounds to -1, which is negative and draws nothing.
  const std::pair<Ext, Pixels> rows[] = {
      {-0.5, cross}, {-0.2, cross}, {0, cross}, {0.5, cross}, {1, cross},  {1.4999, cross},
      {1.5, r15},    {-0.51, {}},   {-1, {}},   {-2, {}},     {-6000, {}},
  };
  for (const auto& [radius, expected] : rows) {
    SCOPED_TRACE(radius);
    EXPECT_EQ(circle(100, 50, radius), expected);
  }
}

TEST_F(GraphicsSurfaceTest, SemiAxisAbove6553DrawsNothing) {
  // The rightmost pixel of each circle falls on (100, 175).
  const Pixels largest = circle(100 - 6553, 175, 6553);
  EXPECT_TRUE(largest.count({100, 175}));
  EXPECT_EQ(largest.rbegin()->first, 100);
  for (const auto& [x, y] : largest) {
    if (y > 0) {  // the mirror of row 0 is off the page
      EXPECT_TRUE(largest.count({x, 350 - y})) << x << "," << y;
    }
  }
  // Radius 6554 would also reach column 100 with this centre, so an empty page shows that the
  // limit applied and not that the circle was out of view.
  EXPECT_TRUE(circle(100 - 6554, 175, 6554).empty());
}

TEST_F(GraphicsSurfaceTest, CircleOutlinesAreSymmetricAndHoldAFill) {
  // The two quotients are worked out in Ext, so values just above 27 and 28 aren't first rounded
  // as double literals. Radii of 2.5 and 3.5 are ties.
  std::vector<Ext> radii{Ext(27000002) / 1000000, Ext(28000002) / 1000000, 36, 37, 2.5, 3.5, 1000};
  for (int r = 0; r <= 80; ++r) radii.push_back(r);
  constexpr int cx = 320, cy = 175;
  for (const Ext r : radii) {
    SCOPED_TRACE(r);
    const Pixels p = circle(cx, cy, r);
    const int a = std::max(1, num::toInt16(r));
    // The vertical semi-axis comes from the radius as given, not from the rounded a. For 2.5, a is
    // 2 and b is 1.825 rounded to 2; starting from a would give 1.46 and thus 1.
    const int b = std::max(1, num::toInt16(r * static_cast<Ext>(0.73F)));
    for (const auto& [x, y] : p) {
      ASSERT_TRUE(p.count({2 * cx - x, y}) && p.count({x, 2 * cy - y})) << x << "," << y;
    }
    // At radius 1000 the ellipse passes wholly outside the page, so p is empty and the begin()
    // below would have nothing to point at.
    if (a > 150) continue;  // runs off the page; only the symmetry applies
    EXPECT_EQ(p.begin()->first, cx - a);
    EXPECT_EQ(p.rbegin()->first, cx + a);
    EXPECT_TRUE(p.count({cx, cy - b}) && p.count({cx, cy + b}));
    // Leak-proof: a fill from the centre stays within the outline's bounding box.
    surface.floodFill(cx, cy, 9, 15);
    const Pixels painted = pixelsOf(active());
    // Pixels in the fill colour plus the outline account for everything painted, so the fill left
    // the outline whole. At radius 0 this is one centre pixel plus the four of the cross.
    EXPECT_EQ(countOf(active(), 9) + p.size(), painted.size());
    for (const auto& [x, y] : painted) {
      ASSERT_TRUE(x >= cx - a && x <= cx + a && y >= cy - b && y <= cy + b) << x << "," << y;
    }
  }
}

TEST_F(GraphicsSurfaceTest, CirclesAtTheEdgesKeepEveryOnScreenPixel) {
  // Each circle is compared with the same circle drawn wholly on the page, shifted back.
  struct Row {
    int cx, cy, dx, dy;
  };
  // Radius 30 gives semi-axes of 30 and 22. Centred on column -20 the circle still reaches column
  // 10; centred on -40 it ends at -10, so the expected set there is empty.
  const Row rows[] = {{5, 175, 300, 0},    {634, 175, -300, 0}, {320, 3, 0, 100},
                      {320, 346, 0, -100}, {0, 0, 100, 100},    {639, 349, -100, -100},
                      {-20, 175, 100, 0},  {-40, 175, 100, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.cx << "," << row.cy);
    const Pixels whole = circle(row.cx + row.dx, row.cy + row.dy, 30);
    Pixels expected;
    for (const auto& [x, y] : whole) {
      const int ox = x - row.dx, oy = y - row.dy;
      if (ox >= 0 && ox < kScreenWidth && oy >= 0 && oy < kScreenHeight) expected.insert({ox, oy});
    }
    EXPECT_EQ(circle(row.cx, row.cy, 30), expected);
  }
}

// --- flood fill ---

TEST_F(GraphicsSurfaceTest, FillFromABorderPixelOrOffTheScreenChangesNothing) {
  surface.drawCircle(100, 100, 20, 2);
  surface.fillBox(300, 300, 310, 310, 7);
  const Page before = active();
  // (80, 100) is the leftmost pixel of the circle and so a border pixel. The others are off the
  // page; -0.6 becomes row -1 after rounding.
  const std::pair<Ext, Ext> starts[] = {{80, 100}, {-1, 100}, {640, 5}, {5, 350}, {5, -0.6}};
  for (const auto& [x, y] : starts) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    surface.floodFill(x, y, 9, 2);
    EXPECT_EQ(active(), before);
  }
}

TEST_F(GraphicsSurfaceTest, FillInTheBorderColourFillsExactlyTheInside) {
  // A diamond whose pixels touch only diagonally holds the fill as well as a circle does.
  for (int i = 0; i <= 10; ++i) {
    surface.setPixel(50 + i, 40 + i, 11);
    surface.setPixel(50 - i, 40 + i, 11);
    surface.setPixel(50 + i, 60 - i, 11);
    surface.setPixel(50 - i, 60 - i, 11);
  }
  surface.drawCircle(200, 100, 36, 9);
  surface.fillBox(190, 95, 210, 105, 4);  // other colours inside are painted over
  surface.setPixel(50, 50, 11);           // as are pixels of the fill colour
  // Copied before either fill, so the reference and the surface start from the same picture.
  Page expected = active();
  referenceFill(expected, 50, 45, 11, 11);
  referenceFill(expected, 200, 100, 9, 9);
  surface.floodFill(50, 45, 11, 11);
  surface.floodFill(200, 100, 9, 9);
  EXPECT_EQ(active(), expected);
  // The diamond holds the pixels whose column and row distances from (50, 50) add up to at most
  // 10, which makes 121 + 100 = 221.
  EXPECT_EQ(countOf(active(), 11), 11U * 11U + 10U * 10U);  // the whole diamond
  EXPECT_EQ(surface.getPixel(0, 0), 0);
}

TEST_F(GraphicsSurfaceTest, EraseFillTurnsEverythingInsideTheRingToZero) {
  const Pixels ring = circle(420, 82, 36);
  // A star disc with another drawn over it, and something outside that must stay.
  surface.clearScreen();
  surface.drawCircle(420, 82, 36, 9);
  surface.floodFill(420, 82, 9, 9);
  surface.drawCircle(450, 82, 27, 11);
  surface.floodFill(450, 82, 11, 11);
  surface.fillBox(0, 0, 5, 5, 15);
  Page expected = active();
  // Erasing takes three steps: draw the ring in a colour found nowhere inside it, fill with 0 up
  // to that colour, then draw the ring again in 0. Using 9 or 11 as the border would stop the fill
  // at the discs' own pixels.
  surface.drawCircle(420, 82, 36, 2);
  surface.floodFill(420, 82, 0, 2);
  surface.drawCircle(420, 82, 36, 0);
  // Expected: everything inside the ring and the ring itself are 0, the rest as it was.
  Page ringOnly;
  for (const auto& [x, y] : ring) ringOnly.row(y)[static_cast<std::size_t>(x)] = 2;
  // Turns the page into a mask: 2 on the ring, 1 inside it and 0 outside, so any nonzero pixel
  // marks one that must have been erased.
  referenceFill(ringOnly, 420, 82, 1, 2);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (ringOnly.at(x, y) != 0) expected.row(y)[static_cast<std::size_t>(x)] = 0;
    }
  }
  EXPECT_EQ(active(), expected);
  EXPECT_FALSE(pixelsOf(active(), 11).empty());  // the part of star 2 outside the ring
}

// --- the cell operations of the text console and the line input ---

TEST_F(GraphicsSurfaceTest, GlyphRepaintsItsWholeCellOnTheActivePageOnly) {
  surface.selectScreen(9, 0, 1, 0);
  surface.fillBox(0, 0, 639, 349, 4);
  Glyph pattern{};
  // Each pattern byte is one row of the cell with the highest bit at the left. Bit 0 of byte 13
  // therefore lands at (16 + 7, 28 + 13) = (23, 41).
  pattern[0] = 0x80;   // the cell's top left pixel
  pattern[13] = 0x01;  // its bottom right pixel
  surface.drawGlyph(16, 28, pattern, 15);
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(pixelsOf(active(), 15), (Pixels{{16, 28}, {23, 41}}));
  EXPECT_EQ(pixelsOf(active(), 0).size(), 8u * 14u - 2u);
  EXPECT_EQ(pixelsOf(active(), 0), []() {
    Pixels cell = rect(16, 28, 23, 41);
    cell.erase({16, 28});
    cell.erase({23, 41});
    return cell;
  }());
  EXPECT_TRUE(pixelsOf(surface.page(0)).empty());
}

TEST_F(GraphicsSurfaceTest, InvertingACellTwiceRestoresIt) {
  surface.setPixel(3, 2, 9);
  surface.setPixel(8, 2, 5);  // the next cell
  surface.invertCell(0, 0);
  // Inverting takes the colour from 15: 9 becomes 6 and 0 becomes 15. Doing it twice gives the old
  // colour back, so no copy of the cell is needed.
  EXPECT_EQ(surface.getPixel(3, 2), 6);
  EXPECT_EQ(surface.getPixel(0, 0), 15);
  EXPECT_EQ(surface.getPixel(7, 13), 15);
  EXPECT_EQ(surface.getPixel(8, 2), 5);
  EXPECT_EQ(surface.getPixel(0, 14), 0);
  surface.invertCell(0, 0);
  EXPECT_EQ(pixelsOf(active()), (Pixels{{3, 2}, {8, 2}}));
}

TEST_F(GraphicsSurfaceTest, ScrollingMovesTheRowsUpAndBlanksTheLastOnes) {
  surface.setPixel(5, 14, 3);    // moves up to row 0
  surface.setPixel(6, 0, 7);     // scrolled away
  surface.setPixel(7, 335, 2);   // the last row of the window: moves up, then blanked
  surface.setPixel(9, 336, 12);  // below the window: stays
  // The window is rows 0 to 335 and moves up by 14. Row 335 lands on 321, rows 322 to 335 become
  // blank, and row 336 is the first one left alone.
  surface.scrollUp(0, 336, 14);
  EXPECT_EQ(pixelsOf(active()), (Pixels{{5, 0}, {7, 321}, {9, 336}}));
}

TEST(GraphicsSurfaceModeTest, CellOperationsNeedTheGraphicsMode) {
  FakePlatform display;
  GraphicsSurface surface{display};
  EXPECT_THROW(surface.drawGlyph(0, 0, Glyph{}, 15), RunError);
  EXPECT_THROW(surface.invertCell(0, 0), RunError);
  EXPECT_THROW(surface.scrollUp(0, 336, 14), RunError);
}

TEST_F(GraphicsSurfaceTest, FillMatchesAPlain4ConnectedFillOnRandomPages) {
  // A fixed seed gives the same pages on every run, so a failure can be repeated. Taking
  // remainders avoids the standard distributions, whose results may differ between libraries.
  std::mt19937 random(1234);
  struct Combo {
    std::uint8_t fill, border;
    int density;  // percent of border pixels
  };
  const Combo combos[] = {{2, 2, 30}, {0, 2, 30}, {5, 3, 45}, {3, 3, 55}, {1, 4, 10}};
  for (const Combo& combo : combos) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(testing::Message()
                   << int{combo.fill} << "/" << int{combo.border} << " " << round);
      Page& page = surface.activePageData();
      for (int y = 0; y < kScreenHeight; ++y) {
        for (auto& pixel : page.row(y)) {
          const int roll = static_cast<int>(random() % 100);
          pixel = roll < combo.density ? combo.border : static_cast<std::uint8_t>(random() % 16);
          // A random colour may happen to equal the border, which would raise the density, so it
          // is replaced. In all five combinations fill ^ 8 differs from both fill and border; a
          // new combination has to keep this true.
          if (roll >= combo.density && pixel == combo.border) pixel = combo.fill ^ 8;
        }
      }
      const int x = static_cast<int>(random() % kScreenWidth);
      const int y = static_cast<int>(random() % kScreenHeight);
      // Makes sure the start isn't a border pixel, since the fill would then do nothing. The copy
      // for the reference must be taken after this write.
      page.row(y)[static_cast<std::size_t>(x)] = combo.fill ^ 8;
      Page expected = page;
      referenceFill(expected, x, y, combo.fill, combo.border);
      surface.floodFill(x, y, combo.fill, combo.border);
      ASSERT_EQ(active(), expected);
    }
  }
}

TEST_F(GraphicsSurfaceTest, FillWithoutABorderCoversTheWholePage) {
  // A circle with a radius below -0.5 draws nothing; the fill then takes the page.
  surface.drawBox(270, 0, 630, 170, 15);
  surface.drawCircle(441, 82, -3, 9);
  // With no pixel of colour 9 on the page, nothing stops the fill, and the box in 15 is painted
  // over like any other colour.
  surface.floodFill(441, 82, 9, 9);
  EXPECT_EQ(countOf(active(), 9), 640U * 350U);
  surface.floodFill(441, 82, 0, 2);
  EXPECT_TRUE(pixelsOf(active()).empty());
}

TEST_F(GraphicsSurfaceTest, DefaultStoreHoldsAFillOfAComb) {
  // Row 0 open, then a border pixel in every odd column: 320 runs in each row below.
  for (int x = 1; x < kScreenWidth; x += 2) surface.drawBox(x, 1, x, 349, 2);
  surface.floodFill(0, 0, 5, 2);
  EXPECT_EQ(countOf(active(), 5), 640U * 350U - 320U * 349U);
  // Fill and border are both 2 here, so the teeth stay as they are and the gaps take their colour,
  // which makes the whole page 2.
  surface.floodFill(0, 0, 2, 2);
  EXPECT_EQ(countOf(active(), 2), 640U * 350U);
  EXPECT_LE(surface.peakSeeds(), kDefaultSeedCapacity);
}

TEST(GraphicsSurfaceStoreTest, FullSeedStoreStopsTheFillWithError201) {
  FakePlatform display;
  // Room for just four seeds, so the comb below overruns the store while a small disc still fits.
  GraphicsSurface surface{display, 4};
  surface.selectScreen(9);
  surface.drawCircle(100, 100, 5, 9);
  surface.floodFill(100, 100, 9, 9);  // a small disc needs no more than this
  EXPECT_LE(surface.peakSeeds(), 4U);
  for (int x = 1; x < kScreenWidth; x += 2) surface.drawBox(x, 1, x, 349, 2);
  num::at(7);
  try {
    surface.floodFill(0, 0, 5, 2);
    FAIL() << "the fill finished";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code(), ErrorCode::fillStoreFull);
    EXPECT_EQ(e.number(), 201);
    EXPECT_EQ(e.stopPosition(), 7);
  }
  // What the fill painted before it stopped is in the fill colour, not half done in another.
  EXPECT_EQ(countOf(surface.page(0), 2), 320U * 349U);
  const Pixels painted = pixelsOf(surface.page(0), 5), firstRow = rect(0, 0, 639, 0);
  // std::includes needs both ranges sorted, which the sets guarantee. Row 0 must be complete
  // although the fill stopped early.
  EXPECT_TRUE(std::includes(painted.begin(), painted.end(), firstRow.begin(), firstRow.end()));
}

}  // namespace
}  // namespace torvel::screen
