// SPDX-License-Identifier: MIT
// The light of the two stars at any phase of their orbit, in the conventions observers use:
// phase 0 is mid primary eclipse (star 1 eclipsed by star 2), time runs by Kepler's equation
// (equal areas in equal times, solved to full precision), and the flux is 1 out of eclipse.
//
// The geometry is the program's (a relative orbit of star 2 about star 1, the same angles, two
// uniform discs, the farther disc losing the overlap), computed in double precision with an
// overlap formula that stays accurate for tiny and nearly complete overlaps.
#pragma once

#include <optional>
#include <string>

#include "model/records.h"

namespace torvel::observe {

// A system in observers' units: radii as fractions of the semimajor axis, angles in radians.
// The angles and the luminosity shares are the program's own: `periapsis` is the program's
// periapsis angle (turned by pi when the stars were exchanged), `luminosity1` and `luminosity2`
// the surface brightness shares the light is weighted with.
struct Binary {
  double radius1 = 0;
  double radius2 = 0;
  double inclination = 0;
  double eccentricity = 0;
  double periapsis = 0;
  double luminosity1 = 0;
  double luminosity2 = 0;
};

// The program's stored parameters, the radii divided by the semimajor axis.
Binary binaryOf(const SystemParameters& params);

// Why the light of `b` at a phase cannot be computed, or nothing when it can: an eccentricity
// outside [0, 1), a radius that is not positive, a luminosity share outside [0, 1], or no light
// out of eclipse.
std::optional<std::string> unmodelled(const Binary& b);

// The discs' overlap at one phase: its area, and which star is the one behind.
struct Occultation {
  double overlap = 0;
  bool star1Behind = false;
};

class LightModel {
 public:
  // `b` must be modelled (see unmodelled).
  explicit LightModel(const Binary& b);

  // The flux at `phase` (any real; whole numbers apart are the same phase).
  double flux(double phase) const;
  // The mean flux over an exposure `width` long (in phase) centred on `phase`, by the midpoint
  // rule on `samples` points (1: the flux at `phase`).
  double meanFlux(double phase, double width, int samples) const;
  // The flux where the program's true anomaly is `trueAnomaly`.
  double fluxAtAnomaly(double trueAnomaly) const;
  // The overlap at `phase`, from which the flux follows for any luminosities.
  Occultation occultation(double phase) const;

 private:
  // The flux at distance r from star 1, with the argument of latitude phi (the program's
  // true anomaly plus the periapsis) given by its sine and cosine.
  double fluxAt(double r, double sinPhi, double cosPhi) const;
  Occultation occultationAt(double r, double sinPhi, double cosPhi) const;
  // The distance and the argument of latitude's sine and cosine at `phase`.
  void positionAt(double phase, double& r, double& sinPhi, double& cosPhi) const;
  // The square of the projected distance at forward anomaly nu, and its derivative.
  double skyDistanceSquared(double nu) const;
  double skyDistanceSlope(double nu) const;
  double findPhaseZero() const;
  double meanAnomalyOf(double nu) const;

  Binary b_;
  double sinI_ = 0, cosI_ = 0, sinW_ = 0, cosW_ = 0;
  double rootOneMinusE2_ = 1;
  double totalLight_ = 0;
  // The anomaly counted forward in time (the program's anomaly decreases as time goes on) and
  // the mean anomaly at phase 0.
  double nuZero_ = 0;
  double meanZero_ = 0;
};

// The magnitude of a flux relative to 1: -2.5 log10(flux); NaN where flux is not positive.
double deltaMag(double flux);

// The area two discs of radii r1 and r2, centres d apart, have in common.
double overlapArea(double d, double r1, double r2);

// The mean anomaly at true anomaly `trueAnomaly` (counted forward in time from periapsis) for
// eccentricity e, in [-pi, pi].
double meanAnomaly(double trueAnomaly, double e);

// The eccentric anomaly E of the mean anomaly M for eccentricity e (E - e sin E = M), to full
// double precision; M in [-pi, pi] gives E in [-pi, pi].
double eccentricAnomaly(double meanAnomaly, double e);

}  // namespace torvel::observe
