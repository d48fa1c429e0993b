// SPDX-License-Identifier: MIT
#include "flow/simulation.h"

#include "model/eclipse.h"
#include "model/orbit.h"
#include "model/parameters.h"

namespace torvel {
namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kStartX = 1101,
  kStartY = 1102,
  kPassStart = 1301,
  kNextTime = 1302,
  kNextPanel = 1303,
  kPointX = 3201,
  kPointY = 3202,
};

}  // namespace

using num::at;
using num::div;
using num::store;
using num::widen;

Simulation::Simulation() {
  loadDefaults(params_);
  resetPreviousPoint();
  recomputeDerived(params_);
  panel_ = 0;
}

void Simulation::apply(int number, Ext value) {
  if (noted_ != nullptr) noted_->push_back({number, value});
  const float typed = applyParameterValue(params_, number, value);
  if (number >= 1 && number <= 7) lastApplied_ = {number, typed, lastApplied_.count + 1};
  restart();
}

void Simulation::restart() {
  exchangeStarsIfNeeded(params_);
  resetPreviousPoint();
  recomputeDerived(params_);
  panel_ = 0;
}

void Simulation::resetPreviousPoint() {
  at(kStartX);
  previous_.x = 15;
  at(kStartY);
  previous_.y = store(0.6 * widen(params_.plotHeight));
}

void Simulation::beginRun() {
  ++counters_.run;
  counters_.pass = 0;
  passDue_ = true;
}

CurvePoint Simulation::curvePoint() const {
  const SystemParameters& p = params_;
  CurvePoint point;
  // Each panel is a third of the width; a time unit is 2.1 pixels.
  at(kPointX);
  point.x = store(div(widen(p.plotWidth) * widen(panel_), 3) +
                  div(widen(p.plotWidth) * widen(time_), 300) + 15);
  // No light lost puts the point at the level of the start point; every 1 % lost moves it
  // 1.65 pixels down.
  at(kPointY);
  point.y =
      store(widen(p.plotHeight) * 0.6 +
            div(widen(p.plotHeight) * (widen(p.totalLight) - widen(model_.receivedLight)) * 0.5,
                widen(p.totalLight)));
  return point;
}

StepResult Simulation::step(const std::function<void()>& contact) {
  if (passDue_) {
    // A pass: one orbital period from periapsis, time 1 to 100.
    passDue_ = false;
    ++counters_.pass;
    model_.trueAnomaly = 0;
    at(kPassStart);
    time_ = 1;
  }
  StepResult result;
  result.trueAnomaly = model_.trueAnomaly;
  result.previous = previous_;
  computePositions(params_, model_);
  if (model_.contact && contact) contact();
  computeEclipse(params_, model_);
  if (model_.lightComputed) {
    result.point = curvePoint();
    previous_ = *result.point;
  }
  ++counters_.step;
  result.step = counters_.step;
  result.run = counters_.run;
  result.pass = counters_.pass;
  result.panel = panel_;
  result.time = time_;
  result.totalLight = params_.totalLight;
  result.model = &model_;
  return result;
}

void Simulation::advanceOrbit() {
  advanceAnomaly(params_, model_);
}

bool Simulation::passEnds() const {
  return !(widen(time_) + widen(params_.timeStep) <= 100);
}

void Simulation::advanceTime() {
  at(kNextTime);
  time_ = store(widen(time_) + widen(params_.timeStep));
  if (widen(time_) <= 100) return;
  at(kNextPanel);
  panel_ = store(widen(panel_) + 1);
  if (panel_ > 2) panel_ = 0;
  passDue_ = true;
}

}  // namespace torvel
