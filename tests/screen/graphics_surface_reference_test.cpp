// SPDX-License-Identifier: MIT
// The fill and the circle against plain references of the very same methods: the scan-line
// fill with its store of seeds and the integer ellipse, written pixel by pixel with every bound
// checked at every pixel. The surface finds and writes whole spans at once; on random pages,
// centres, radii, colours and store sizes it must set exactly the same pixels, hold the same
// number of seeds at its peak and run out of seeds at the same point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "screen/graphics_surface.h"
#include "support/ext_print.h"

namespace torvel::screen {
namespace {

using platform::Page;

class NullPlatform : public platform::Platform {
 public:
  void open(const platform::PageSet&) override {}
  std::optional<platform::Key> pollKey() override { return std::nullopt; }
  platform::Key waitKey() override { return {}; }
  void discardKeys() override {}
  void beep() override {}
  void close() override {}
};

bool onPage(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

void plot(Page& page, int x, int y, std::uint8_t colour) {
  if (onPage(x, y)) page.row(y)[static_cast<std::size_t>(x)] = colour;
}

std::int32_t wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// The circle as the rule states it, one pixel at a time.
void referenceCircle(Page& page, Ext x, Ext y, Ext radius, Ext colour) {
  const int cx = num::toInt16(x), cy = num::toInt16(y);
  int a = num::toInt16(radius);
  int b = num::toInt16(radius * static_cast<Ext>(0.73F));
  const auto c = static_cast<std::uint8_t>(num::toInt16(colour) & 15);
  if (a == 0) a = 1;
  if (b == 0) b = 1;
  const std::uint64_t m = std::max(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b));
  if (100 * m * m > UINT32_MAX) return;
  const auto k = static_cast<std::uint32_t>(100 * m * m);
  const std::int32_t bigA =
      wrap32(k / static_cast<std::uint32_t>(a) / static_cast<std::uint32_t>(a));
  const std::int32_t bigB =
      wrap32(k / static_cast<std::uint32_t>(b) / static_cast<std::uint32_t>(b));
  std::int32_t px = 0, py = b;
  std::int32_t d = wrap32(std::int64_t{bigB} * b * b - k);
  std::int32_t sx = 0, sy = wrap32(std::int64_t{2} * bigB * b);
  const auto four = [&] {
    plot(page, cx + px, cy + py, c);
    plot(page, cx - px, cy + py, c);
    plot(page, cx + px, cy - py, c);
    plot(page, cx - px, cy - py, c);
  };
  do {
    four();
    const std::int32_t ex = wrap32(std::int64_t{sx} + bigA), ey = wrap32(std::int64_t{sy} - bigB);
    if (wrap32(std::int64_t{2} * d + std::int64_t{2} * ex) >= ey) {
      --py;
      d = wrap32(std::int64_t{d} - ey);
      sy = wrap32(std::int64_t{ey} - bigB);
    }
    ++px;
    d = wrap32(std::int64_t{d} + ex);
    sx = wrap32(std::int64_t{ex} + bigA);
  } while (sx < sy);
  do {
    four();
    const std::int32_t ex = wrap32(std::int64_t{sx} + bigA), ey = wrap32(std::int64_t{sy} - bigB);
    const std::int64_t halfEx = ex >= 0 ? ex / 2 : -((std::int64_t{1} - ex) / 2);  // floor(ex / 2)
    if (wrap32(halfEx + d) <= ey) {
      ++px;
      d = wrap32(std::int64_t{d} + ex);
      sx = wrap32(std::int64_t{ex} + bigA);
    }
    --py;
    d = wrap32(std::int64_t{d} - ey);
    sy = wrap32(std::int64_t{ey} - bigB);
  } while (py >= 0);
}

// The scan-line fill as the surface has always run it: a seed is a run already painted (in the
// border colour, so that the fill's own paint stops it) and the run it was found from; a run is
// widened pixel by pixel from the first open pixel over its parent's columns.
struct ReferenceFill {
  struct Run {
    int y, left, right;
  };
  struct Seed {
    std::size_t run;
    std::optional<std::size_t> parent;
  };

  Page& page;
  std::uint8_t border;
  std::size_t capacity;
  std::vector<Run> runs;
  std::vector<Seed> seeds;
  std::size_t peak = 0;
  bool full = false;

  bool closed(int x, int y) const { return page.at(x, y) == border; }

  int take(int x, int y, std::optional<std::size_t> parent) {
    if (seeds.size() == capacity) {
      full = true;
      return kScreenWidth;
    }
    int left = x, right = x;
    while (left > 0 && !closed(left - 1, y)) --left;
    while (right < kScreenWidth - 1 && !closed(right + 1, y)) ++right;
    for (int i = left; i <= right; ++i) page.row(y)[static_cast<std::size_t>(i)] = border;
    seeds.push_back({runs.size(), parent});
    runs.push_back({y, left, right});
    peak = std::max(peak, seeds.size());
    return right;
  }

  void scan(int y, int from, int to, std::size_t parent) {
    if (y < 0 || y >= kScreenHeight) return;
    for (int x = from; x <= to && !full;) {
      if (closed(x, y)) {
        ++x;
      } else {
        x = take(x, y, parent) + 2;
      }
    }
  }

  // Returns false when the store ran full.
  bool run(int x0, int y0) {
    take(x0, y0, std::nullopt);
    while (!seeds.empty() && !full) {
      const Seed s = seeds.back();
      seeds.pop_back();
      const Run r = runs[s.run];
      if (!s.parent) {
        scan(r.y - 1, r.left, r.right, s.run);
        scan(r.y + 1, r.left, r.right, s.run);
        continue;
      }
      const Run from = runs[*s.parent];
      const int dir = r.y - from.y;
      scan(r.y + dir, r.left, r.right, s.run);
      scan(r.y - dir, r.left, std::min(r.right, from.left - 1), s.run);
      scan(r.y - dir, std::max(r.left, from.right + 1), r.right, s.run);
    }
    return !full;
  }
};

// A fill from an on-screen pixel; returns false when the store ran full (error 201).
bool referenceFloodFill(Page& page, int x, int y, std::uint8_t fill, std::uint8_t border,
                        std::size_t capacity, std::size_t& peak) {
  if (!onPage(x, y) || page.at(x, y) == border) return true;
  ReferenceFill f{page, border, capacity, {}, {}, 0, false};
  const bool finished = f.run(x, y);
  if (fill != border) {
    for (const auto& r : f.runs) {
      for (int i = r.left; i <= r.right; ++i) page.row(r.y)[static_cast<std::size_t>(i)] = fill;
    }
  }
  peak = std::max(peak, f.peak);
  return finished;
}

// Puts a whole page on the surface's active page through its public pixel writer.
void load(GraphicsSurface& surface, const Page& page) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) surface.setPixel(x, y, page.at(x, y));
  }
}

const Page& active(const GraphicsSurface& surface) {
  return surface.page(surface.activePage());
}

// The first pixel where two pages differ, for the failure message.
std::string firstDifference(const Page& a, const Page& b) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (a.at(x, y) != b.at(x, y)) {
        return testing::PrintToString(x) + "," + testing::PrintToString(y) + ": " +
               testing::PrintToString(int{a.at(x, y)}) + " vs " +
               testing::PrintToString(int{b.at(x, y)});
      }
    }
  }
  return "none";
}

TEST(GraphicsSurfaceReferenceTest, CirclesSetTheSamePixelsAsThePixelByPixelEllipse) {
  std::mt19937 random(20261222);
  NullPlatform display;
  GraphicsSurface surface{display};
  surface.selectScreen(9);
  Page expected;
  // A few sizes drawn again and again, as the program does, mixed with sizes seen once, so that
  // kept outlines are reused, replaced and reused after replacement.
  const Ext usual[] = {36, Ext(27000002) / 1000000, Ext(28000002) / 1000000, 37, 5, 0, 1.5, 14.5};
  const auto uniform = [&](double lo, double hi) {
    return static_cast<Ext>(std::uniform_real_distribution<double>(lo, hi)(random));
  };
  for (int i = 0; i < 4000; ++i) {
    Ext radius;
    switch (random() % 6) {
      case 0:
      case 1:
        radius = usual[random() % std::size(usual)];
        break;
      case 2:
        radius = static_cast<Ext>(static_cast<int>(random() % 200)) / 2;  // halves: ties
        break;
      case 3:
        radius = uniform(-3, 80);
        break;
      case 4:
        radius = uniform(80, 7000);
        break;
      default:
        radius = uniform(-20000, 20000);
        break;
    }
    // Centres mostly on the page, some near or beyond its edges, a few far away.
    Ext cx = uniform(-60, 700), cy = uniform(-60, 410);
    if (random() % 10 == 0) cx = uniform(-30000, 30000);
    if (random() % 10 == 0) cy = uniform(-30000, 30000);
    if (random() % 3 == 0) {  // whole pixels
      cx = num::trunc(cx);
      cy = num::trunc(cy);
    }
    const Ext colour = static_cast<Ext>(static_cast<int>(random() % 40) - 10);
    SCOPED_TRACE(testing::Message() << "circle " << i << " at " << cx << "," << cy << " radius "
                                    << radius << " colour " << colour);
    referenceCircle(expected, cx, cy, radius, colour);
    surface.drawCircle(cx, cy, radius, colour);
    ASSERT_EQ(active(surface), expected) << firstDifference(active(surface), expected);
    if (i % 500 == 499) {  // a fresh page now and then, so later circles are not hidden
      surface.clearScreen();
      expected.fill(0);
    }
  }
}

// Random pages of the kinds a fill meets: closed outlines, boxes, combs, noise, nothing.
Page randomPage(std::mt19937& random, std::uint8_t border, std::uint8_t fill) {
  Page page;
  const auto colour = [&] { return static_cast<std::uint8_t>(random() % 16); };
  const auto coord = [&](int size) { return static_cast<int>(random() % (size + 80)) - 40; };
  switch (random() % 6) {
    case 0: {  // noise, with the fill colour among the others
      const int density = static_cast<int>(random() % 70);
      for (int y = 0; y < kScreenHeight; ++y) {
        for (auto& pixel : page.row(y)) {
          pixel = static_cast<int>(random() % 100) < density ? border
                  : random() % 4 == 0                        ? fill
                                                             : colour();
        }
      }
      break;
    }
    case 1:  // overlapping discs and rings, some reaching off the page
    case 2: {
      for (int y = 0; y < kScreenHeight; ++y) {
        for (auto& pixel : page.row(y)) pixel = random() % 8 == 0 ? colour() : 0;
      }
      const int n = 1 + static_cast<int>(random() % 30);
      for (int i = 0; i < n; ++i) {
        const Ext r = static_cast<Ext>(random() % 2000) / 10;
        referenceCircle(page, coord(kScreenWidth), coord(kScreenHeight), r,
                        random() % 3 == 0 ? colour() : border);
      }
      break;
    }
    case 3: {  // box outlines and lines
      const int n = 1 + static_cast<int>(random() % 60);
      for (int i = 0; i < n; ++i) {
        const int x1 = coord(kScreenWidth), x2 = coord(kScreenWidth);
        const int y1 = coord(kScreenHeight), y2 = coord(kScreenHeight);
        const std::uint8_t c = random() % 4 == 0 ? colour() : border;
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
          plot(page, x, y1, c);
          plot(page, x, y2, c);
        }
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
          plot(page, x1, y, c);
          plot(page, x2, y, c);
        }
      }
      break;
    }
    case 4: {  // combs: border columns with gaps, which give many short runs
      const int step = 2 + static_cast<int>(random() % 6);
      for (int x = static_cast<int>(random() % 3); x < kScreenWidth; x += step) {
        for (int y = 0; y < kScreenHeight; ++y) {
          if (random() % 40 != 0) plot(page, x, y, border);
        }
      }
      break;
    }
    default:  // nothing: the fill takes the page
      if (random() % 2 == 0) page.fill(fill == border ? 0 : fill);
      break;
  }
  return page;
}

TEST(GraphicsSurfaceReferenceTest, FillsSetTheSamePixelsAndUseTheSameStoreAsTheRunByRunFill) {
  std::mt19937 random(1512);
  for (int i = 0; i < 300; ++i) {
    const auto border = static_cast<std::uint8_t>(random() % 16);
    const auto fill =
        random() % 2 == 0 ? border : static_cast<std::uint8_t>((border + 1 + random() % 15) % 16);
    // Most fills get the program's store; some a small one that may run full.
    const std::size_t capacity = random() % 3 == 0 ? 1 + random() % 60 : kDefaultSeedCapacity;
    Page expected = randomPage(random, border, fill);
    NullPlatform display;
    GraphicsSurface surface{display, capacity};
    surface.selectScreen(9);
    load(surface, expected);
    std::size_t peak = 0;
    // A few fills in a row on the same page, each from a random point (some off the page).
    for (int f = 0; f < 3; ++f) {
      const int x = static_cast<int>(random() % (kScreenWidth + 20)) - 10;
      const int y = static_cast<int>(random() % (kScreenHeight + 20)) - 10;
      SCOPED_TRACE(testing::Message()
                   << "case " << i << " fill " << f << " from " << x << "," << y << " colour "
                   << int{fill} << " border " << int{border} << " store " << capacity);
      const bool finished = referenceFloodFill(expected, x, y, fill, border, capacity, peak);
      std::optional<ErrorCode> error;
      try {
        surface.floodFill(x, y, fill, border);
      } catch (const RunError& e) {
        error = e.code();
      }
      EXPECT_EQ(error, finished ? std::nullopt : std::optional(ErrorCode::fillStoreFull));
      ASSERT_EQ(active(surface), expected) << firstDifference(active(surface), expected);
      EXPECT_EQ(surface.peakSeeds(), peak);
      if (!finished) break;
    }
  }
}

}  // namespace
}  // namespace torvel::screen
