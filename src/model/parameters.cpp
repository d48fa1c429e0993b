// SPDX-License-Identifier: MIT
#include "model/parameters.h"

#include <string>
#include <utility>

namespace torvel {
namespace {

// The places a fault can be reported from in the error line.
enum Statement : int {
  kOrbitYScale = 1103,
  kOrbitCentreX = 1104,
  kOrbitCentreY = 1105,
  kPi = 1106,
  kInclination = 1107,
  kPeriapsis = 1108,
  kTimeStep = 1109,
  kMassRatio = 1110,
  kRadius1Fraction = 1111,
  kRadius2Fraction = 1112,
  kSemimajorAxis = 1113,
  kRadius1 = 1114,
  kRadius2 = 1115,
  kLuminosity1 = 1116,
  kLuminosity2 = 1121,
  kLuminosity2Share = 1122,
  kLuminosity1Share = 1123,
  kSemiLatusRectum = 1124,
  kDiscArea1 = 1125,
  kDiscArea2 = 1126,
  kTotalLight = 1127,
  // The typed values of parameters 1 to 7.
  kTypedValue1 = 1401,
  kTypedValue2 = 1402,
  kTypedValue3 = 1403,
  kTypedValue4 = 1404,
  kTypedValue5 = 1405,
  kTypedValue6 = 1406,
  kTypedValue7 = 1407,
  kTypedInclination = 1408,
  kTypedPeriapsis = 1409,
  kExchangedMassRatio = 1411,
  kExchangedPeriapsis = 1412,
  kTypedRadius1 = 1413,
  kTypedRadius2 = 1414,
};

constexpr Statement kTypedValue[7] = {kTypedValue1, kTypedValue2, kTypedValue3, kTypedValue4,
                                      kTypedValue5, kTypedValue6, kTypedValue7};

}  // namespace

using num::at;
using num::div;
using num::store;
using num::widen;

void loadDefaults(SystemParameters& p) {
  at(kOrbitYScale);
  p.orbitYScale = store(0.735);
  p.blankLine = std::string(78, ' ');
  p.plotWidth = 630;
  p.plotHeight = 330;
  at(kOrbitCentreX);
  p.orbitCentreX = store(widen(p.plotWidth) * 0.7);
  at(kOrbitCentreY);
  p.orbitCentreY = store(div(widen(p.plotHeight), 4));
  at(kPi);
  p.pi = store(3.1415927);
  p.inclinationDeg = 75;
  at(kInclination);
  p.inclination = store(div(widen(p.pi) * widen(p.inclinationDeg), 180));
  p.periapsisDeg = 0;
  at(kPeriapsis);
  p.periapsis = store(div(widen(p.pi) * widen(p.periapsisDeg), 180));
  at(kTimeStep);
  p.timeStep = store(0.5);
  p.eccentricity = 0;
  at(kMassRatio);
  p.massRatio = store(0.3);
  at(kRadius1Fraction);
  p.radius1 = store(0.4);
  at(kRadius2Fraction);
  p.radius2 = store(0.3);
  at(kSemimajorAxis);
  p.semimajorAxis = store(div(widen(p.plotWidth), 7));
  at(kRadius1);
  p.radius1 = store(widen(p.semimajorAxis) * widen(p.radius1));
  at(kRadius2);
  p.radius2 = store(widen(p.semimajorAxis) * widen(p.radius2));
  at(kLuminosity1);
  p.luminosity1 = store(0.2);
}

void recomputeDerived(SystemParameters& p) {
  // Steps 2 and 3 divide by a sum that step 1 made 1 within rounding; for shares from 0 to
  // 2^24 neither value changes, outside that range both are rescaled as computed.
  at(kLuminosity2);
  p.luminosity2 = store(1 - widen(p.luminosity1));
  at(kLuminosity2Share);
  p.luminosity2 = store(div(widen(p.luminosity2), widen(p.luminosity2) + widen(p.luminosity1)));
  at(kLuminosity1Share);
  p.luminosity1 = store(div(widen(p.luminosity1), widen(p.luminosity2) + widen(p.luminosity1)));
  p.colour1 = 9;
  p.colour2 = 11;
  at(kSemiLatusRectum);
  p.semiLatusRectum = store((1 - num::sq(widen(p.eccentricity))) * widen(p.semimajorAxis));
  at(kDiscArea1);
  p.discArea1 = store(num::sq(widen(p.radius1)) * widen(p.pi));
  at(kDiscArea2);
  p.discArea2 = store(num::sq(widen(p.radius2)) * widen(p.pi));
  at(kTotalLight);
  p.totalLight =
      store(widen(p.discArea2) * widen(p.luminosity2) + widen(p.discArea1) * widen(p.luminosity1));
}

float applyParameterValue(SystemParameters& p, int number, Ext value) {
  // The value is stored as typed, a single-precision real like every number, before it is
  // used; the ranges the prompts name are not enforced.
  if (number < 1 || number > 7) return 0;
  at(kTypedValue[number - 1]);
  const float typed = store(value);
  switch (number) {
    case 1:
      p.inclinationDeg = typed;
      at(kTypedInclination);
      p.inclination = store(div(widen(p.pi) * widen(p.inclinationDeg), 180));
      break;
    case 2:
      // A new angle replaces any half turn an earlier exchange of the stars added.
      p.periapsisDeg = typed;
      at(kTypedPeriapsis);
      p.periapsis = store(div(widen(p.pi) * widen(p.periapsisDeg), 180));
      break;
    case 3:
      p.eccentricity = typed;
      break;
    case 4:
      p.massRatio = typed;
      break;
    case 5:
      // A radius is typed as a fraction of the semimajor axis: the stored fraction times the
      // axis, as the defaults are converted, so 0.3 typed is 27.000002 like the default.
      at(kTypedRadius1);
      p.radius1 = store(widen(p.semimajorAxis) * widen(typed));
      break;
    case 6:
      at(kTypedRadius2);
      p.radius2 = store(widen(p.semimajorAxis) * widen(typed));
      break;
    default:
      p.luminosity1 = typed;
      break;
  }
  return typed;
}

void exchangeStarsIfNeeded(SystemParameters& p) {
  if (!(p.radius1 < p.radius2)) return;
  // Star 2 has become the larger star: the two exchange roles, so the mass ratio inverts,
  // the orbit turns by half a turn (the panel keeps the angle as entered) and the
  // luminosity shares change hands.
  at(kExchangedMassRatio);
  p.massRatio = store(div(1, widen(p.massRatio)));
  at(kExchangedPeriapsis);
  p.periapsis = store(widen(p.pi) + widen(p.periapsis));
  p.luminosity1 = p.luminosity2;
  std::swap(p.radius1, p.radius2);
}

}  // namespace torvel
