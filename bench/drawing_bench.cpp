// SPDX-License-Identifier: MIT
// The cost of the drawing the orbit view does in every step, per pixel set.
//
// Each step erases the two discs a page shows (ring in colour 2, fill 0 up to it, ring in 0) and
// draws them again with the front star's black rim; with the default parameters at the start
// both stars sit at y 82, star 1 at x 420 with radius 36 and star 2 at x 510 with radius
// 27.000002. The "time_per_pixel" counter divides the time by the pixels those operations write.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>

#include "screen/graphics_surface.h"

namespace {

using torvel::Ext;
using torvel::screen::GraphicsSurface;

class NullPlatform : public torvel::platform::Platform {
 public:
  void open(const torvel::platform::PageSet&) override {}
  std::optional<torvel::platform::Key> pollKey() override { return std::nullopt; }
  torvel::platform::Key waitKey() override { return {}; }
  void discardKeys() override {}
  void beep() override {}
  void close() override {}
};

struct Star {
  Ext x, y, radius;
  int colour;
};
constexpr Star kStar1{420, 82, 36, 9};
constexpr Star kStar2{510, 82, static_cast<Ext>(27.000002F), 11};

void drawStar(GraphicsSurface& s, const Star& star) {
  s.drawCircle(star.x, star.y, star.radius, star.colour);
  s.floodFill(star.x, star.y, star.colour, star.colour);
}

void eraseStar(GraphicsSurface& s, const Star& star) {
  s.drawCircle(star.x, star.y, star.radius, 2);
  s.floodFill(star.x, star.y, 0, 2);
  s.drawCircle(star.x, star.y, star.radius, 0);
}

// One step of the orbit view at equal depths: star 1 behind, star 2 in front with its rim.
void orbitStep(GraphicsSurface& s) {
  eraseStar(s, kStar2);
  eraseStar(s, kStar1);
  drawStar(s, kStar1);
  drawStar(s, kStar2);
  s.drawCircle(kStar2.x, kStar2.y, 1 + kStar2.radius, 0);
}

// Pixels in `colour` on the active page.
std::size_t count(GraphicsSurface& s, int colour) {
  std::size_t n = 0;
  for (int y = 0; y < torvel::screen::kScreenHeight; ++y) {
    for (const auto pixel : s.page(s.activePage()).row(y)) n += pixel == colour;
  }
  return n;
}

// The outline and the inside of a disc, measured on a blank page.
struct DiscSize {
  std::size_t outline, inside;
};
DiscSize measure(GraphicsSurface& s, const Star& star) {
  s.clearScreen();
  s.drawCircle(star.x, star.y, star.radius, 1);
  const std::size_t outline = count(s, 1);
  s.floodFill(star.x, star.y, 1, 1);
  return {outline, count(s, 1) - outline};
}

std::size_t ringSize(GraphicsSurface& s, Ext x, Ext y, Ext radius) {
  s.clearScreen();
  s.drawCircle(x, y, radius, 1);
  return count(s, 1);
}

// The time per pixel written, given the pixels one iteration writes.
void reportTimePerPixel(benchmark::State& state, double pixels) {
  state.counters["time_per_pixel"] = benchmark::Counter(
      pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OrbitViewStep(benchmark::State& state) {
  NullPlatform display;
  GraphicsSurface surface{display};
  surface.selectScreen(9);
  const DiscSize one = measure(surface, kStar1), two = measure(surface, kStar2);
  // Erasing writes two outlines and the inside, drawing one outline and the inside.
  const std::size_t pixels = 3 * one.outline + 2 * one.inside + 3 * two.outline + 2 * two.inside +
                             ringSize(surface, kStar2.x, kStar2.y, 1 + kStar2.radius);
  surface.clearScreen();
  orbitStep(surface);
  for (auto _ : state) {
    orbitStep(surface);
    benchmark::ClobberMemory();
  }
  state.counters["pixels_per_step"] = static_cast<double>(pixels);
  reportTimePerPixel(state, static_cast<double>(pixels));
}
BENCHMARK(BM_OrbitViewStep);

// The worst fill the program meets: a star whose circle draws nothing takes the whole page.
void BM_WholePageFill(benchmark::State& state) {
  NullPlatform display;
  GraphicsSurface surface{display};
  surface.selectScreen(9);
  surface.drawBox(270, 0, 630, 170, 15);
  int colour = 9;
  for (auto _ : state) {
    surface.floodFill(441, 82, colour, colour);
    colour ^= 2;  // 9 and 11 in turn, so every fill repaints the page
    benchmark::ClobberMemory();
  }
  reportTimePerPixel(state, 640.0 * 350.0);
}
BENCHMARK(BM_WholePageFill);

// The same in the erasing colours, where the fill repaints its runs in the fill colour at the end.
void BM_WholePageEraseFill(benchmark::State& state) {
  NullPlatform display;
  GraphicsSurface surface{display};
  surface.selectScreen(9);
  for (auto _ : state) {
    surface.floodFill(441, 82, 0, 2);
    benchmark::ClobberMemory();
  }
  reportTimePerPixel(state, 640.0 * 350.0);
}
BENCHMARK(BM_WholePageEraseFill);

}  // namespace
