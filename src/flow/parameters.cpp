#include "flow/parameters.h"

#include <string>
#include <utility>

#include "screen/number_reader.h"

// Statements 1101-1129 (defaults and derived values) and 1401-1415 (typed values and the
// exchange of the stars) name the places a fault can be reported from in the error line.

namespace torvel {

using num::at;
using num::div;
using num::store;
using num::x;

void resetPreviousPoint(const SystemParameters& p, RunState& run) {
  at(1101);
  run.prevPlotX = 15;
  at(1102);
  run.prevPlotY = store(0.6 * x(p.plotHeight));
}

void loadDefaults(SystemParameters& p, RunState& run) {
  at(1103);
  p.orbitYScale = store(0.735);
  p.blankLine = std::string(78, ' ');
  p.plotWidth = 630;
  p.plotHeight = 330;
  run.activePage = 0;
  run.visualPage = 1;
  resetPreviousPoint(p, run);
  at(1104);
  p.orbitCentreX = store(x(p.plotWidth) * 0.7);
  at(1105);
  p.orbitCentreY = store(div(x(p.plotHeight), 4));
  at(1106);
  p.pi = store(3.1415927);
  p.inclinationDeg = 75;
  at(1107);
  p.inclination = store(div(x(p.pi) * x(p.inclinationDeg), 180));
  p.periapsisDeg = 0;
  at(1108);
  p.periapsis = store(div(x(p.pi) * x(p.periapsisDeg), 180));
  at(1109);
  p.timeStep = store(0.5);
  p.eccentricity = 0;
  at(1110);
  p.massRatio = store(0.3);
  for (int page : {1, 0}) {
    StarCentres& c = run.starHistory[static_cast<std::size_t>(page)];
    c.star1X = c.star2X = p.orbitCentreX;
    c.star1Y = c.star2Y = p.orbitCentreY;
  }
  at(1111);
  p.radius1 = store(0.4);
  at(1112);
  p.radius2 = store(0.3);
  at(1113);
  p.semimajorAxis = store(div(x(p.plotWidth), 7));
  at(1114);
  p.radius1 = store(x(p.semimajorAxis) * x(p.radius1));
  at(1115);
  p.radius2 = store(x(p.semimajorAxis) * x(p.radius2));
  at(1116);
  p.luminosity1 = store(0.2);
  run.lastKey.clear();
}

void recomputeDerived(SystemParameters& p, RunState& run) {
  // Steps 2 and 3 divide by a sum that step 1 made 1 within rounding; for shares from 0 to
  // 2^24 neither value changes, outside that range both are rescaled as computed.
  at(1121);
  p.luminosity2 = store(1 - x(p.luminosity1));
  at(1122);
  p.luminosity2 = store(div(x(p.luminosity2), x(p.luminosity2) + x(p.luminosity1)));
  at(1123);
  p.luminosity1 = store(div(x(p.luminosity1), x(p.luminosity2) + x(p.luminosity1)));
  p.colour1 = 9;
  p.colour2 = 11;
  run.panel = 0;
  at(1124);
  p.semiLatusRectum = store((1 - num::sq(x(p.eccentricity))) * x(p.semimajorAxis));
  at(1125);
  p.discArea1 = store(num::sq(x(p.radius1)) * x(p.pi));
  at(1126);
  p.discArea2 = store(num::sq(x(p.radius2)) * x(p.pi));
  at(1127);
  p.totalLight = store(x(p.discArea2) * x(p.luminosity2) + x(p.discArea1) * x(p.luminosity1));
}

void applyParameterValue(SystemParameters& p, int number, Ext value) {
  // The value is stored as typed; the ranges the prompts name are not enforced.
  at(1400 + number);
  switch (number) {
    case 1:
      p.inclinationDeg = store(value);
      at(1408);
      p.inclination = store(div(x(p.pi) * x(p.inclinationDeg), 180));
      break;
    case 2:
      // A new angle replaces any half turn an earlier exchange of the stars added.
      p.periapsisDeg = store(value);
      at(1409);
      p.periapsis = store(div(x(p.pi) * x(p.periapsisDeg), 180));
      break;
    case 3:
      p.eccentricity = store(value);
      break;
    case 4:
      p.massRatio = store(value);
      break;
    case 5:
      p.radius1 = store(x(p.semimajorAxis) * value);
      break;
    case 6:
      p.radius2 = store(x(p.semimajorAxis) * value);
      break;
    case 7:
      p.luminosity1 = store(value);
      break;
    default:
      break;
  }
}

void applyTypedValue(SystemParameters& p, RunState& run, int number, std::string_view typed) {
  std::size_t position = 0;
  const Ext value = screen::readNumberItem(typed, position);
  applyParameterValue(p, number, value);
  exchangeStarsIfNeeded(p);
  resetPreviousPoint(p, run);
  recomputeDerived(p, run);
}

void exchangeStarsIfNeeded(SystemParameters& p) {
  if (!(p.radius1 < p.radius2)) return;
  // Star 2 has become the larger star: the two exchange roles, so the mass ratio inverts,
  // the orbit turns by half a turn (the panel keeps the angle as entered) and the
  // luminosity shares change hands.
  at(1411);
  p.massRatio = store(div(1, x(p.massRatio)));
  at(1412);
  p.periapsis = store(x(p.pi) + x(p.periapsis));
  p.luminosity1 = p.luminosity2;
  std::swap(p.radius1, p.radius2);
}

}  // namespace torvel
