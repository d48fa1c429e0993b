// SPDX-License-Identifier: MIT
#include "platform/sdl/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace torvel::platform::sdl {
namespace {

// The palette as 0x00RRGGBB.
Palette32 rgbPalette() {
  Palette32 p{};
  for (std::size_t i = 0; i < p.size(); ++i) {
    p[i] = std::uint32_t{kPalette[i].r} << 16 | std::uint32_t{kPalette[i].g} << 8 | kPalette[i].b;
  }
  return p;
}

// A page where every pixel differs from its neighbours.
Page busyPage() {
  Page page;
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      page.row(y)[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x + 3 * y) % 16);
    }
  }
  return page;
}

// A whole output drawn by one scaler; pixels outside the picture keep `background`.
struct Output {
  Size size;
  std::vector<std::uint32_t> pixels;
  Output(Size s, std::uint32_t background)
      : size(s),
        pixels(static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h), background) {}
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.w) +
                  static_cast<std::size_t>(x)];
  }
  void draw(const PageScaler& scaler, const Page& page, const Rect& r) {
    scaler.render(page, rgbPalette(), r, pixels.data(), static_cast<std::size_t>(size.w));
  }
};

TEST(AxisTaps, PixelForPixelBlendsNothing) {
  const auto taps = axisTaps(640, 640);
  for (int o = 0; o < 640; ++o) {
    EXPECT_EQ(taps[static_cast<std::size_t>(o)], (Tap{o, o, 0})) << o;
  }
}

TEST(AxisTaps, AWholeMultipleRepeatsEachPixelWithoutBlending) {
  for (const int times : {2, 3, 5}) {
    const auto taps = axisTaps(350 * times, 350);
    for (int o = 0; o < 350 * times; ++o) {
      EXPECT_EQ(taps[static_cast<std::size_t>(o)], (Tap{o / times, o / times, 0}))
          << times << " times, output " << o;
    }
  }
}

// The rows of the default 4:3 window (350 page rows on 960), and other sizes up and down: an
// output pixel blends two neighbouring page pixels at most, in order; and when enlarging, every
// page pixel gets its share of the output, within half an output pixel, so that no row or
// column is lost and all look equally high or wide.
TEST(AxisTaps, BlendNeighboursOnlyAndGiveEveryPixelItsShare) {
  struct Case {
    int shown, page;
  };
  for (const Case c : {Case{960, 350}, Case{480, 350}, Case{1000, 640}, Case{547, 350},
                       Case{1439, 640}, Case{200, 350}}) {
    SCOPED_TRACE(std::to_string(c.page) + " on " + std::to_string(c.shown));
    const auto taps = axisTaps(c.shown, c.page);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.shown));
    std::vector<double> share(static_cast<std::size_t>(c.page), 0.0);  // in output pixels
    int previous = 0;
    for (const Tap& t : taps) {
      EXPECT_GE(t.first, previous);
      EXPECT_TRUE(t.second == t.first || t.second == t.first + 1);
      EXPECT_LT(t.weight, 256u);
      EXPECT_EQ(t.weight == 0, t.second == t.first);
      ASSERT_LT(t.second, c.page);
      share[static_cast<std::size_t>(t.first)] += (256.0 - t.weight) / 256;
      share[static_cast<std::size_t>(t.second)] += t.weight / 256.0;
      previous = t.first;
    }
    if (c.shown < c.page) continue;
    const double even = static_cast<double>(c.shown) / c.page;
    for (int p = 0; p < c.page; ++p) {
      EXPECT_NEAR(share[static_cast<std::size_t>(p)], even, 0.5) << "page pixel " << p;
    }
  }
}

TEST(AxisTaps, TheDefaultWindowShowsMostRowsUnblended) {
  // 350 rows enlarged three times to 1050 and resampled to 960: a row boundary falls inside
  // at most one output row, so at most 349 of the 960 rows blend.
  int blended = 0;
  for (const Tap& t : axisTaps(960, 350)) blended += t.weight != 0 ? 1 : 0;
  EXPECT_GT(blended, 0);
  EXPECT_LE(blended, 349);
}

TEST(BlendPixels, BlendsEachChannelOnItsOwnAndRounds) {
  EXPECT_EQ(blendPixels(0x11223344u, 0xAABBCCDDu, 0), 0x11223344u);
  EXPECT_EQ(blendPixels(0x11223344u, 0xAABBCCDDu, 256), 0xAABBCCDDu);
  EXPECT_EQ(blendPixels(0xFF00FF00u, 0x00FF00FFu, 128), 0x80808080u);
  EXPECT_EQ(blendPixels(0x000000FFu, 0x00000000u, 64), 0x000000BFu);  // 191.25
  EXPECT_EQ(blendPixels(0xFFFFFFFFu, 0xFFFFFFFFu, 77), 0xFFFFFFFFu);  // no carry out
}

TEST(PageScaler, PixelForPixelShowsThePaletteColours) {
  const Page page = busyPage();
  const PageScaler scaler({640, 350}, Aspect::square);
  EXPECT_EQ(scaler.picture(), (Rect{0, 0, 640, 350}));
  Output out({640, 350}, 0xDEADBEEFu);
  out.draw(scaler, page, scaler.picture());
  const Palette32 palette = rgbPalette();
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      ASSERT_EQ(out.at(x, y), palette[page.at(x, y)]) << x << "," << y;
    }
  }
}

TEST(PageScaler, TheDefaultWindowDoublesTheColumnsExactly) {
  const Page page = busyPage();
  const PageScaler scaler({1280, 960}, Aspect::fourThree);
  Output out({1280, 960}, 0);
  out.draw(scaler, page, scaler.picture());
  const Palette32 palette = rgbPalette();
  const auto rows = axisTaps(960, 350);
  for (int y = 0; y < 960; ++y) {
    const Tap& row = rows[static_cast<std::size_t>(y)];
    if (row.weight != 0) continue;
    for (int x = 0; x < 1280; ++x) {
      ASSERT_EQ(out.at(x, y), palette[page.at(x / 2, row.first)]) << x << "," << y;
    }
  }
}

TEST(PageScaler, LeavesTheLetterboxBarsAlone) {
  const PageScaler scaler({1000, 1000}, Aspect::square);
  EXPECT_EQ(scaler.picture(), (Rect{0, 226, 1000, 547}));
  Output out({1000, 1000}, 0xDEADBEEFu);
  out.draw(scaler, busyPage(), {0, 0, 1000, 1000});  // asked for more than the picture
  for (int y = 0; y < 1000; ++y) {
    const bool inside = y >= 226 && y < 226 + 547;
    EXPECT_EQ(out.at(500, y) == 0xDEADBEEFu, !inside) << y;
  }
}

// The point of the scaler: redrawing only the output of the changed areas gives exactly the
// picture a whole redraw of the new page gives, at every size and shape.
TEST(PageScaler, RedrawingTheChangedAreasEqualsAWholeRedraw) {
  struct Case {
    Size output;
    Aspect aspect;
  };
  const Case cases[] = {
      {{1280, 960}, Aspect::fourThree},  {{640, 480}, Aspect::fourThree},
      {{1920, 1080}, Aspect::fourThree}, {{777, 555}, Aspect::fourThree},
      {{1000, 1000}, Aspect::square},    {{640, 350}, Aspect::square},
      {{300, 200}, Aspect::fourThree},   {{1281, 701}, Aspect::square},
  };
  std::mt19937 random(15);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.output.w) + "x" + std::to_string(c.output.h));
    const PageScaler scaler(c.output, c.aspect);
    Page before = busyPage();
    Output shown(c.output, 0);
    shown.draw(scaler, before, scaler.picture());
    for (int round = 0; round < 6; ++round) {
      Page now = before;
      // A few blots and single pixels, some at the edges of the page.
      for (int blot = 0; blot < 4; ++blot) {
        const int x0 = static_cast<int>(random() % kPageWidth);
        const int y0 = static_cast<int>(random() % kPageHeight);
        const int w = 1 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 30);
        const auto colour = static_cast<std::uint8_t>(random() % 16);
        for (int y = y0; y < std::min(y0 + h, kPageHeight); ++y) {
          for (int x = x0; x < std::min(x0 + w, kPageWidth); ++x) {
            now.row(y)[static_cast<std::size_t>(x)] = colour;
          }
        }
      }
      now.row(0)[0] = static_cast<std::uint8_t>(round);
      now.row(kPageHeight - 1)[kPageWidth - 1] = static_cast<std::uint8_t>(round + 1);
      for (const Rect& area : changedAreas(now, before)) {
        shown.draw(scaler, now, scaler.affected(area));
      }
      Output whole(c.output, 0);
      whole.draw(scaler, now, scaler.picture());
      ASSERT_EQ(shown.pixels, whole.pixels) << "round " << round;
      before = now;
    }
  }
}

TEST(ChangedAreas, NoneBetweenEqualPages) {
  EXPECT_TRUE(changedAreas(busyPage(), busyPage()).empty());
}

TEST(ChangedAreas, OnePixelIsOneAreaOfOnePixel) {
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 349}, {31, 13}, {32, 14}, {400, 200}}) {
    Page now = busyPage();
    now.row(y)[static_cast<std::size_t>(x)] ^= 1;
    EXPECT_EQ(changedAreas(now, busyPage()), (std::vector<Rect>{{x, y, 1, 1}})) << x << "," << y;
  }
}

TEST(ChangedAreas, AreasFarApartStaySeparateAndAnAreaAcrossTilesIsOne) {
  Page now = busyPage();
  now.row(20)[30] ^= 1;    // top left
  now.row(300)[600] ^= 1;  // bottom right
  auto areas = changedAreas(now, busyPage());
  EXPECT_EQ(areas.size(), 2u);

  Page disc = busyPage();  // a block across four tiles
  for (int y = 10; y < 20; ++y) {
    for (int x = 20; x < 50; ++x) disc.row(y)[static_cast<std::size_t>(x)] ^= 1;
  }
  EXPECT_EQ(changedAreas(disc, busyPage()), (std::vector<Rect>{{20, 10, 30, 10}}));
}

TEST(ChangedAreas, CoverEveryChangeWithoutOverlapping) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    const Page before = busyPage();
    Page now = before;
    const int changes = 1 + static_cast<int>(random() % 200);
    for (int i = 0; i < changes; ++i) {
      now.row(static_cast<int>(random() % kPageHeight))[random() % kPageWidth] ^= 8;
    }
    const auto areas = changedAreas(now, before);
    auto inside = [](const Rect& r, int x, int y) {
      return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
    };
    for (int y = 0; y < kPageHeight; ++y) {
      for (int x = 0; x < kPageWidth; ++x) {
        int covering = 0;
        for (const Rect& r : areas) covering += inside(r, x, y) ? 1 : 0;
        ASSERT_LE(covering, 1) << x << "," << y;
        if (now.at(x, y) != before.at(x, y)) {
          ASSERT_EQ(covering, 1) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace torvel::platform::sdl
