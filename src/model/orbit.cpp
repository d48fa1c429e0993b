#include "model/orbit.h"

#include "numeric/numeric.h"

// Statements 2101-2116 (computePositions) and 2121-2122 (advanceAnomaly) name the places a
// fault can be reported from in the error line.

namespace torvel {

using num::at;
using num::div;
using num::store;
using num::x;

namespace {

// The sine and cosine of the inclination, which stays the same for a whole run; computing them
// once per value instead of once per step gives the very same numbers.
struct Inclination {
  float angle = 0;
  Ext sine = 0;
  Ext cosine = 1;
};

const Inclination& inclinationOf(float angle) {
  thread_local Inclination last;
  if (!(last.angle == angle) || x(last.angle).signBit() != x(angle).signBit()) {
    last = Inclination{angle, num::sin(x(angle)), num::cos(x(angle))};
  }
  return last;
}

}  // namespace

void computePositions(const SystemParameters& p, ModelState& m) {
  const Ext theta = x(m.trueAnomaly);

  at(2101);
  const Ext cosTheta = num::cos(theta);
  m.separation = store(div(x(p.semiLatusRectum), x(p.eccentricity) * cosTheta + 1));
  const Ext r = x(m.separation);

  // The sum of the radii is not rounded before the strict comparison.
  at(2102);
  m.contact = x(p.radius2) + x(p.radius1) > r;

  const Ext phi = theta + x(p.periapsis);
  const Ext sinPhi = num::sin(phi);
  const Inclination& incl = inclinationOf(p.inclination);
  at(2103);
  // With the periapsis at 0 the two angles are the same number, and so are their cosines.
  m.relative.x = store((phi == theta ? cosTheta : num::cos(phi)) * r);
  at(2104);
  m.relative.y = store(r * incl.cosine * sinPhi);
  at(2105);
  m.relative.z = store(r * incl.sine * sinPhi);

  // Star 1 stands at q / (1 + q) of the relative vector on the far side, star 2 at
  // 1 / (1 + q) on its own side. The divisor of star 1 is formed as 1/q, then plus 1.
  const Ext q = x(p.massRatio);
  auto split = [&](float rel, float& star1, float& star2, int statement) {
    at(statement);
    star1 = store(div(-x(rel), 1 + div(1, q)));
    at(statement + 1);
    star2 = store(div(x(rel), q + 1));
  };
  split(m.relative.x, m.position1.x, m.position2.x, 2106);
  split(m.relative.y, m.position1.y, m.position2.y, 2108);
  split(m.relative.z, m.position1.z, m.position2.z, 2110);

  at(2112);
  m.deltaX = store(x(m.position2.x) - x(m.position1.x));
  at(2113);
  m.deltaY = store(x(m.position2.y) - x(m.position1.y));
  // The full discs; the eclipse reduces them in place, so they are set afresh every step.
  at(2114);
  m.visibleArea1 = store(num::sq(x(p.radius1)) * x(p.pi));
  at(2115);
  m.visibleArea2 = store(num::sq(x(p.radius2)) * x(p.pi));

  at(2116);
  m.projectedDistance = store(num::root(num::sq(x(m.deltaY)) + num::sq(x(m.deltaX))));
}

void advanceAnomaly(const SystemParameters& p, ModelState& m) {
  // Kepler's second law for a period of 100 time units: the angular rate at the step's start
  // times the step. The denominator is formed first.
  at(2121);
  const Ext e = x(p.eccentricity);
  const Ext denominator = num::power(1 - num::sq(e), 1.5);
  const Ext ratio = div(x(p.semiLatusRectum), x(m.separation));
  const Ext numerator = ratio * ratio * 2 * x(p.timeStep) * x(p.pi) / 100;
  m.anomalyStep = store(div(numerator, denominator));
  at(2122);
  m.trueAnomaly = store(x(m.trueAnomaly) - x(m.anomalyStep));
}

}  // namespace torvel
