// SPDX-License-Identifier: MIT
#include "flow/screen_view.h"

#include "display/light_curve.h"
#include "display/orbit_view.h"
#include "display/scene.h"

namespace torvel {
namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kContactNotice = 1304,
  kPollKey = 1305,
};

}  // namespace

using num::at;

void ScreenView::beginStep() {
  showNextPage(screen_.surface, scene_);
}

void ScreenView::contactNotice() {
  at(kContactNotice);
  screen_.console.setCursor(12, 50);
  screen_.console.printText("Contact Binary!");
  screen_.console.newLine();
}

void ScreenView::show(const StepResult& step) {
  // A step without a point skips only the curve segment; its orbit view is still drawn and the
  // trace still receives it.
  if (step.point) {
    drawLightCurvePoint(screen_.surface, step.point->x, step.point->y, step.previous.x,
                        step.previous.y);
  }
  drawOrbitView(screen_.surface, sim_.parameters(), *step.model, scene_);
  // Comes last, so a step whose drawing throws a fault never reaches the sink.
  if (trace_ != nullptr) trace_->write(step);
}

std::string ScreenView::pollKey() {
  // Marked before the call, so a fault during the poll is reported from 1305, not from an earlier
  // statement.
  at(kPollKey);
  return screen_.keyboard.pollKey();
}

}  // namespace torvel
