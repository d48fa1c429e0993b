// SPDX-License-Identifier: MIT
// A headless step of the program beside its memory floor, measured side by side.
//
// The step is the main cycle's own, through the program's own view (flow/screen_view.h): the
// page flip, the model, the light-curve point, the orbit view (two discs erased, two drawn, the
// rim) and the look at the keyboard, on a surface without a window, with the default
// parameters, over whole passes of 199 steps.
//
// The floor is the memory traffic such a step cannot avoid: every span of pixels the step
// writes (the rows of each circle's outline, the runs of each fill, the plot points), read
// once and written once, on the page the step draws on, the two pages in turn. The spans are
// taken from a recorded pass of the same steps.
//
// Each iteration times one pass of each, one after the other; the time shown is the pass of
// steps, the counters give both per step and "step_per_floor", the step's cost in floors. The
// goal is at most 2.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "display/light_curve.h"
#include "display/orbit_view.h"
#include "display/parameter_panel.h"
#include "display/scene.h"
#include "flow/main_cycle.h"
#include "flow/screen_view.h"
#include "flow/simulation.h"
#include "platform/page.h"
#include "platform/platform.h"
#include "screen/screen_services.h"
#include "steps_platform.h"

namespace torvel {
namespace {

using num::widen;
using screen::GraphicsSurface;
using screen::kScreenHeight;
using screen::kScreenWidth;

constexpr long kStepsPerPass = 199;

// The program after its title screen, with both pages prepared, ready for passes.
struct Program {
  bench::StepsPlatform platform{kStepsPerPass, 'r'};
  screen::ScreenServices screen{platform};
  Simulation sim;
  Scene scene = initialScene(sim.parameters());

  Program() {
    screen.surface.selectScreen(9);
    const CurvePoint start = sim.previousPoint();
    preparePage(screen, sim.parameters(), scene, start.x, start.y, 0);
    preparePage(screen, sim.parameters(), scene, start.x, start.y, 1);
  }
  void pass(CycleView& view) { runCycle(sim, view); }
};

// One row's pixels from left to right, in the colour the step writes there.
struct Span {
  std::int16_t y, left, right;
  std::uint8_t colour;
};
struct StepSpans {
  int page;
  std::vector<Span> spans;
};

// The first pixel of `colour` from p on, or nullptr.
const std::uint8_t* find(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t colour) {
  return static_cast<const std::uint8_t*>(
      std::memchr(p, colour, static_cast<std::size_t>(end - p)));
}

// Draws each step as the program's ScreenView does, primitive by primitive, and notes the spans
// each primitive writes: a primitive's pixels are found by repeating it on a scratch surface.
// The page flip and the look at the keyboard are the program's own.
class RecordingView final : public CycleView {
 public:
  RecordingView(screen::ScreenServices& screen, const Simulation& sim, Scene& scene)
      : program_(screen, sim, scene, nullptr), screen_(screen), sim_(sim), scene_(scene) {
    probe_.selectScreen(9);
    scratch_.selectScreen(9);
  }

  void beginStep() override {
    program_.beginStep();
    steps.push_back({scene_.activePage == 0 ? 0 : 1, {}});
  }
  void contactNotice() override { contact = true; }
  std::string pollKey() override { return program_.pollKey(); }
  // The light-curve points, then the primitives of drawOrbitView in its order; the new centres
  // come from drawOrbitView itself, run on a probe surface.
  void show(const StepResult& step) override {
    if (step.point) {
      for (const CurvePoint p : {*step.point, step.previous}) {
        scratch_.clearScreen();
        scratch_.fillBox(widen(p.x), widen(p.y), 1 + widen(p.x), 1 + widen(p.y), 1);
        note(1, 15);
      }
      drawLightCurvePoint(surface(), step.point->x, step.point->y, step.previous.x,
                          step.previous.y);
    }
    const SystemParameters& params = sim_.parameters();
    const ModelState& model = *step.model;
    const StarCentres old = scene_.drawnOn(scene_.activePage);
    Scene probed = scene_;
    drawOrbitView(probe_, params, model, probed);
    const StarCentres now = probed.drawnOn(scene_.activePage);
    erase(old.star2X, old.star2Y, params.radius2);
    erase(old.star1X, old.star1Y, params.radius1);
    scene_.drawnOn(scene_.activePage) = now;
    if (model.position2.z >= model.position1.z) {
      disc(now.star1X, now.star1Y, params.radius1, params.colour1);
      disc(now.star2X, now.star2Y, params.radius2, params.colour2);
      circle(widen(now.star2X), widen(now.star2Y), 1 + widen(params.radius2), 0);
    } else {
      disc(now.star2X, now.star2Y, params.radius2, params.colour2);
      disc(now.star1X, now.star1Y, params.radius1, params.colour1);
      circle(widen(now.star1X), widen(now.star1Y), 1 + widen(params.radius1), 0);
    }
  }

  std::vector<StepSpans> steps;
  bool contact = false;

 private:
  GraphicsSurface& surface() { return screen_.surface; }
  void erase(float cx, float cy, float radius) {
    circle(widen(cx), widen(cy), widen(radius), 2);
    fill(widen(cx), widen(cy), 0, 2);
    circle(widen(cx), widen(cy), widen(radius), 0);
  }
  void disc(float cx, float cy, float radius, float colour) {
    circle(widen(cx), widen(cy), widen(radius), static_cast<int>(colour));
    fill(widen(cx), widen(cy), static_cast<int>(colour), static_cast<int>(colour));
  }
  void circle(Ext cx, Ext cy, Ext radius, int colour) {
    scratch_.clearScreen();
    scratch_.drawCircle(cx, cy, radius, 1);
    note(1, static_cast<std::uint8_t>(colour));
    surface().drawCircle(cx, cy, radius, colour);
  }
  // A fill's pixels depend only on where the border colour is.
  void fill(Ext cx, Ext cy, int colour, int border) {
    scratch_.clearScreen();
    const platform::Page& page = surface().page(surface().activePage());
    for (int y = 0; y < kScreenHeight; ++y) {
      const std::uint8_t* row = page.row(y).data();
      for (const std::uint8_t* p = row;
           (p = find(p, row + kScreenWidth, static_cast<std::uint8_t>(border))) != nullptr; ++p) {
        scratch_.setPixel(static_cast<int>(p - row), y, border);
      }
    }
    const int marker = border == 1 ? 3 : 1;
    scratch_.floodFill(cx, cy, marker, border);
    note(static_cast<std::uint8_t>(marker), static_cast<std::uint8_t>(colour));
    surface().floodFill(cx, cy, colour, border);
  }
  // The maximal runs of `marker` on the scratch page, as spans written in `colour`.
  void note(std::uint8_t marker, std::uint8_t colour) {
    const platform::Page& page = scratch_.page(scratch_.activePage());
    for (int y = 0; y < kScreenHeight; ++y) {
      const std::uint8_t* row = page.row(y).data();
      const std::uint8_t* end = row + kScreenWidth;
      for (const std::uint8_t* p = row; (p = find(p, end, marker)) != nullptr;) {
        const auto left = static_cast<std::int16_t>(p - row);
        while (p < end && *p == marker) ++p;
        steps.back().spans.push_back(
            {static_cast<std::int16_t>(y), left, static_cast<std::int16_t>(p - row - 1), colour});
      }
    }
  }

  ScreenView program_;
  screen::ScreenServices& screen_;
  const Simulation& sim_;
  Scene& scene_;
  bench::StepsPlatform probePlatform_{kStepsPerPass, 'r'}, scratchPlatform_{kStepsPerPass, 'r'};
  GraphicsSurface probe_{probePlatform_}, scratch_{scratchPlatform_};
};

// The floor of one pass: each span read once and written once.
std::uint8_t floorPass(platform::PageSet& pages, const std::vector<StepSpans>& steps) {
  std::uint8_t seen = 0;
  for (const StepSpans& step : steps) {
    platform::Page& page = pages.page[static_cast<std::size_t>(step.page)];
    for (const Span& s : step.spans) {
      std::uint8_t* row = page.row(s.y).data();
      for (int px = s.left; px <= s.right; ++px) {
        seen |= row[px];
        row[px] = s.colour;
      }
    }
  }
  return seen;
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_HeadlessStepVersusFloor(benchmark::State& state) {
  // The spans of a pass in its steady state, after a first pass has put stars on both pages,
  // recorded from the same steps as the program draws them; the recorded drawing must give the
  // program's very pages.
  Program recorded, reference;
  RecordingView recorder(recorded.screen, recorded.sim, recorded.scene);
  ScreenView referenceView(reference.screen, reference.sim, reference.scene, nullptr);
  recorded.pass(recorder);
  reference.pass(referenceView);
  recorder.steps.clear();
  recorded.pass(recorder);
  reference.pass(referenceView);
  const auto& pagesA = recorded.screen.surface.pages();
  const auto& pagesB = reference.screen.surface.pages();
  if (pagesA.page[0] != pagesB.page[0] || pagesA.page[1] != pagesB.page[1] ||
      recorder.steps.size() != kStepsPerPass || recorder.contact) {
    state.SkipWithError("the recorded steps do not draw what the program draws");
    return;
  }
  double pixels = 0, spans = 0;
  for (const StepSpans& step : recorder.steps) {
    spans += static_cast<double>(step.spans.size());
    for (const Span& s : step.spans) pixels += s.right - s.left + 1;
  }

  Program program;
  ScreenView view(program.screen, program.sim, program.scene, nullptr);
  program.pass(view);
  platform::PageSet floorPages;
  double stepTime = 0, floorTime = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    program.pass(view);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(floorPass(floorPages, recorder.steps));
    benchmark::ClobberMemory();
    const auto t2 = std::chrono::steady_clock::now();
    stepTime += seconds(t1 - t0);
    floorTime += seconds(t2 - t1);
    state.SetIterationTime(seconds(t1 - t0));
  }
  const double steps = static_cast<double>(state.iterations()) * kStepsPerPass;
  state.counters["step_us"] = 1e6 * stepTime / steps;
  state.counters["floor_us"] = 1e6 * floorTime / steps;
  state.counters["step_per_floor"] = stepTime / floorTime;
  state.counters["pixels_per_step"] = pixels / kStepsPerPass;
  state.counters["spans_per_step"] = spans / kStepsPerPass;
}
BENCHMARK(BM_HeadlessStepVersusFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
