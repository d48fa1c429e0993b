// SPDX-License-Identifier: MIT
// The model's records: the star system's parameters and the per-step state of the orbit and
// the eclipse. The state of a run (time, panel, the curve's previous point) belongs to the
// program flow's Simulation, and what the pages show to the display's Scene.
//
// Every numeric field is a single-precision real, also where it only holds whole numbers
// (colour numbers), because the program stores every number that way. The records are plain
// data; the operations that fill them live with their owners.
#pragma once

#include <string>

namespace torvel {

// The seven parameters the user changes, the fixed layout and time constants, and the values
// derived from the parameters.
struct SystemParameters {
  // The user's parameters.
  float inclinationDeg = 0;  // degrees, as entered and shown
  float inclination = 0;     // radians
  float periapsisDeg = 0;    // degrees, as entered and shown
  float periapsis = 0;       // radians; turned by pi when the stars exchange roles
  float eccentricity = 0;
  float massRatio = 0;  // q = M2 / M1
  float radius1 = 0;    // pixels (entered as a fraction of the semimajor axis)
  float radius2 = 0;    // pixels
  float luminosity1 = 0;
  float luminosity2 = 0;

  // Constants.
  float plotWidth = 0;
  float plotHeight = 0;
  float semimajorAxis = 0;
  float orbitCentreX = 0;
  float orbitCentreY = 0;
  float orbitYScale = 0;
  float pi = 0;
  float timeStep = 0;
  std::string blankLine;

  // Derived values.
  float colour1 = 0;
  float colour2 = 0;
  float semiLatusRectum = 0;
  float discArea1 = 0;
  float discArea2 = 0;
  float totalLight = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// How the two discs meet on the sky in one step.
enum class EclipseCase : int {
  apart = 0,         // no overlap
  chordOutside = 1,  // partial overlap, the chord between the two centres
  chordBeyond = 2,   // partial overlap, the chord beyond star 2's centre
  inside = 3,        // star 2's disc wholly within star 1's
};

// The per-step quantities of the orbit and the eclipse.
struct ModelState {
  float trueAnomaly = 0;
  float separation = 0;
  bool contact = false;
  Vec3 relative;
  Vec3 position1;
  Vec3 position2;
  float deltaX = 0;
  float deltaY = 0;
  float visibleArea1 = 0;
  float visibleArea2 = 0;
  float projectedDistance = 0;
  float halfChord = 0;
  float chordAngle1 = 0;
  float chordAngle2 = 0;
  float segmentArea1 = 0;
  float segmentArea2 = 0;
  float receivedLight = 0;
  bool lightComputed = false;
  float anomalyStep = 0;
  // Which case the last computeEclipse found (meaningful when lightComputed is set).
  EclipseCase eclipseCase = EclipseCase::apart;
};

// Calls visit(name, value) for every real of a model state, e.g. to check that none is
// infinite or undefined.
template <class Visit>
void forEachReal(const ModelState& m, Visit&& visit) {
  visit("trueAnomaly", m.trueAnomaly);
  visit("separation", m.separation);
  for (const Vec3* v : {&m.relative, &m.position1, &m.position2}) {
    visit("x", v->x);
    visit("y", v->y);
    visit("z", v->z);
  }
  visit("deltaX", m.deltaX);
  visit("deltaY", m.deltaY);
  visit("visibleArea1", m.visibleArea1);
  visit("visibleArea2", m.visibleArea2);
  visit("projectedDistance", m.projectedDistance);
  visit("halfChord", m.halfChord);
  visit("chordAngle1", m.chordAngle1);
  visit("chordAngle2", m.chordAngle2);
  visit("segmentArea1", m.segmentArea1);
  visit("segmentArea2", m.segmentArea2);
  visit("receivedLight", m.receivedLight);
  visit("anomalyStep", m.anomalyStep);
}

}  // namespace torvel
