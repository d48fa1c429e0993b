// SPDX-License-Identifier: MIT
// The parts of the fit, shared by its stages: the parameters in their working form, the points
// as the least squares see them, the search of the whole box for a start, the local fit and
// the description of the result.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "observe/fit.h"

namespace torvel::observe {

// The working parameters: inclination in degrees (folded into [0, 90], where the light is the
// same), the radii, luminosity1 (folded into [0, 1]), two numbers for the orbit (see
// OrbitForm), the flux out of eclipse and the phase of the primary minimum.
enum ParamIndex { kI, kR1, kR2, kL1, kA, kB, kScale, kOffset, kParamCount };
using Params = std::array<double, kParamCount>;

// How the orbit is held in kA and kB. Both free: e cos(periapsis) and e sin(periapsis), which
// stay well behaved as the orbit comes near a circle; only the eccentricity free: kA is e and
// kB the periapsis in degrees; only the periapsis free: kA e, kB the periapsis in degrees.
enum class OrbitForm { xy, eccentricityOnly, periapsisOnly, held };

struct Problem {
  std::vector<int> free;  // the ParamIndex of each free parameter
  OrbitForm orbit = OrbitForm::held;
  std::optional<double> heldInclination, heldRadius1, heldRadius2, heldLuminosity;
  double width = 0;  // of an exposure, in phase
  int samples = 1;   // over each exposure
};

// Points as the least squares see them: the phase from the reference time, the flux and the
// weight of the residual (1 / error, times the square root of the loss's weight).
struct Series {
  std::vector<double> phase, flux, weight;
};

struct Data {
  std::vector<Observation> points;  // those used
  double reference = 0;             // the time phase 0 counts from
  Series all;                       // every point, weighted by its error alone
  std::vector<double> lossWeight;   // the robust loss's weight of each point (empty: all 1)
};

double radiusOf(double v);
// The system the working parameters describe.
Binary binaryFrom(const Problem& problem, const Params& q);
// The model's flux for each point of `series`, and the weighted residuals.
void modelFlux(const Problem& problem, const Series& series, const Params& q, double* out);
void residuals(const Problem& problem, const Series& series, const Params& q, double* out);
double sumOfSquares(const Problem& problem, const Series& series, const Params& q);
// The step of the difference quotients for a parameter near `value`.
double stepOf(int index, double value);

// A function of the parameters held at a value while the others are fitted, for a profile of
// the sum of squares along it: one more residual, (value(q) - target) / tolerance.
struct Tie {
  std::function<double(const Params&)> value;
  double target = 0;
  double tolerance = 1;
  bool angle = false;  // in degrees: the difference taken around the circle
};

// Levenberg-Marquardt from `start` over the free parameters (with `tie`, if given, as one more
// residual); the sum of squares of the points at the end goes to chiSquare when it is given.
Params localFit(const Problem& problem, const Series& series, const Params& start,
                double* chiSquare, const Tie* tie = nullptr);

// The global stage: a start in the valley of the least sum of squares, found from the folded,
// binned curve alone. heldE and heldP (radians) are the orbit where it is held.
Params searchStart(const Problem& problem, const Data& data, bool t0Given, double heldE,
                   double heldP);

// The local fit on every point, with the loss's reweighting; counts the points it weighs down.
Params fitAllPoints(const Problem& problem, Data& data, const Params& start, Loss loss,
                    FitResult& result);

// The same light with the stars' roles exchanged (the phase of the other eclipse as start).
Params exchangedStars(Problem& problem, const Params& q);

// The phase from the conjunction where star 2 passes in front to the one where it passes
// behind, for eccentricity e and the program's periapsis p (radians).
double conjunctionGap(double e, double p);

// The values, errors, constraints, statistics and rows of the result at the solution q.
void describe(const Problem& problem, const Data& data, const Params& q, double period,
              FitResult& result);

}  // namespace torvel::observe
