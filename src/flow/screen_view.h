// SPDX-License-Identifier: MIT
// A step of the main cycle as the user sees it: drawn on the hidden page, the pages exchanged
// at its start, the contact notice printed, the keyboard polled. The program runs its cycle
// through this view; the step benchmark measures the very same one.
#pragma once

#include <string>

#include "flow/main_cycle.h"
#include "flow/simulation.h"
#include "screen/screen_services.h"

namespace torvel {

struct Scene;

class ScreenView final : public CycleView {
 public:
  // `trace` (when given) receives every step after it is drawn.
  ScreenView(screen::ScreenServices& screen, const Simulation& sim, Scene& scene, StepSink* trace)
      : screen_(screen), sim_(sim), scene_(scene), trace_(trace) {}

  void beginStep() override;
  void contactNotice() override;
  void show(const StepResult& step) override;
  std::string pollKey() override;

 private:
  screen::ScreenServices& screen_;
  const Simulation& sim_;
  Scene& scene_;
  StepSink* trace_;
};

}  // namespace torvel
