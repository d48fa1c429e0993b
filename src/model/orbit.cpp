// SPDX-License-Identifier: MIT
#include "model/orbit.h"

#include "numeric/numeric.h"

namespace torvel {

using num::at;
using num::div;
using num::store;
using num::widen;

namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kSeparation = 2101,
  kContact = 2102,
  kRelativeX = 2103,
  kRelativeY = 2104,
  kRelativeZ = 2105,
  kPosition1X = 2106,
  kPosition2X = 2107,
  kPosition1Y = 2108,
  kPosition2Y = 2109,
  kPosition1Z = 2110,
  kPosition2Z = 2111,
  kDeltaX = 2112,
  kDeltaY = 2113,
  kVisibleArea1 = 2114,
  kVisibleArea2 = 2115,
  kProjectedDistance = 2116,
  kAnomalyStep = 2121,
  kTrueAnomaly = 2122,
};

// The sine and cosine of the inclination, which stays the same for a whole run; computing them
// once per value instead of once per step gives the very same numbers.
struct Inclination {
  float angle = 0;
  Ext sine = 0;
  Ext cosine = 1;
};

const Inclination& inclinationOf(float angle) {
  thread_local Inclination last;
  if (!(last.angle == angle) || widen(last.angle).signBit() != widen(angle).signBit()) {
    last = Inclination{angle, num::sin(widen(angle)), num::cos(widen(angle))};
  }
  return last;
}

}  // namespace

void computePositions(const SystemParameters& p, ModelState& m) {
  const Ext theta = widen(m.trueAnomaly);

  at(kSeparation);
  const Ext cosTheta = num::cos(theta);
  m.separation = store(div(widen(p.semiLatusRectum), widen(p.eccentricity) * cosTheta + 1));
  const Ext r = widen(m.separation);

  // The sum of the radii is not rounded before the strict comparison.
  at(kContact);
  m.contact = widen(p.radius2) + widen(p.radius1) > r;

  const Ext phi = theta + widen(p.periapsis);
  const Ext sinPhi = num::sin(phi);
  const Inclination& incl = inclinationOf(p.inclination);
  at(kRelativeX);
  // With the periapsis at 0 the two angles are the same number, and so are their cosines.
  m.relative.x = store((phi == theta ? cosTheta : num::cos(phi)) * r);
  at(kRelativeY);
  m.relative.y = store(r * incl.cosine * sinPhi);
  at(kRelativeZ);
  m.relative.z = store(r * incl.sine * sinPhi);

  // Star 1 stands at q / (1 + q) of the relative vector on the far side, star 2 at
  // 1 / (1 + q) on its own side. The divisor of star 1 is formed as 1/q, then plus 1.
  const Ext q = widen(p.massRatio);
  auto split = [&](float rel, float& star1, float& star2, Statement first, Statement second) {
    at(first);
    star1 = store(div(-widen(rel), 1 + div(1, q)));
    at(second);
    star2 = store(div(widen(rel), q + 1));
  };
  split(m.relative.x, m.position1.x, m.position2.x, kPosition1X, kPosition2X);
  split(m.relative.y, m.position1.y, m.position2.y, kPosition1Y, kPosition2Y);
  split(m.relative.z, m.position1.z, m.position2.z, kPosition1Z, kPosition2Z);

  at(kDeltaX);
  m.deltaX = store(widen(m.position2.x) - widen(m.position1.x));
  at(kDeltaY);
  m.deltaY = store(widen(m.position2.y) - widen(m.position1.y));
  // The full discs; the eclipse reduces them in place, so they are set afresh every step.
  at(kVisibleArea1);
  m.visibleArea1 = store(num::sq(widen(p.radius1)) * widen(p.pi));
  at(kVisibleArea2);
  m.visibleArea2 = store(num::sq(widen(p.radius2)) * widen(p.pi));

  at(kProjectedDistance);
  m.projectedDistance = store(num::root(num::sq(widen(m.deltaY)) + num::sq(widen(m.deltaX))));
}

void advanceAnomaly(const SystemParameters& p, ModelState& m) {
  // Kepler's second law for a period of 100 time units: the angular rate at the step's start
  // times the step. The denominator is formed first.
  at(kAnomalyStep);
  const Ext e = widen(p.eccentricity);
  const Ext denominator = num::power(1 - num::sq(e), 1.5);
  const Ext ratio = div(widen(p.semiLatusRectum), widen(m.separation));
  const Ext numerator = ratio * ratio * 2 * widen(p.timeStep) * widen(p.pi) / 100;
  m.anomalyStep = store(div(numerator, denominator));
  at(kTrueAnomaly);
  m.trueAnomaly = store(widen(m.trueAnomaly) - widen(m.anomalyStep));
}

}  // namespace torvel
