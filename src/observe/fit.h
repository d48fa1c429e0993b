// SPDX-License-Identifier: MIT
// The fit of an observed light curve by the model of two uniform spheres, from no starting
// guess: a search of the whole parameter box on the folded, binned curve picks the valley,
// then Levenberg-Marquardt least squares on every point find its floor. The same points and
// options give the same result, to the bit, on every build.
//
// The parameters carry the program's names and units (`torvel --set`): inclination and
// periapsis in degrees, eccentricity, radius1 and radius2 as fractions of the semimajor axis,
// luminosity1 the share of surface brightness of star 1. A flux scale and the time of the
// primary minimum are always fitted besides.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "observe/light.h"
#include "observe/observations.h"

namespace torvel::observe {

// How the residuals count: plain squares, or a loss that lets outlying points weigh less
// (Huber's, linear beyond 1.345 robust standard deviations; Cauchy's, beyond 2.385).
enum class Loss { squares, huber, cauchy };

struct FitOptions {
  double period = 0;         // days
  std::optional<double> t0;  // a time of primary minimum, in the points' time scale
  bool eccentric = false;    // fit eccentricity and periapsis too
  // Values of the parameters held (`set` NAME=VALUE with `fix` NAME), in the program's units.
  std::vector<std::pair<std::string, double>> set;
  std::vector<std::string> fix;
  double exposure = 0;  // seconds over which each point's light is integrated; 0: none
  Loss loss = Loss::squares;
};

// A fit that cannot be made, with the sentence that says why.
class FitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How well the data fix a value.
enum class Constraint {
  determined,  // a standard error that can be trusted
  poor,        // a large relative error, a correlation near +-1 with another parameter, or an error
               // beyond use from a nearly singular covariance where the chi-square still rises by
               // more than 1 when the value is held that far away and the rest fitted again
  none,        // the data do not fix it: the covariance is singular in it, or its error is beyond
               // use and the chi-square does not rise by 1 when it is held that far away
  held,        // not fitted
};

struct FittedValue {
  std::string name;
  double value = 0;
  double error = 0;  // the standard error; 0 when held, NaN when the data do not fix it
  Constraint constraint = Constraint::determined;
  std::string why;  // for poor and none: what the data leave open
};

// One row of the fitted curve: the point, its phase from the fitted primary minimum, the
// model's flux there and the observed less the model.
struct FitRow {
  double time = 0;
  double phase = 0;
  double observed = 0;
  double model = 0;
  double residual = 0;
};

struct FitResult {
  // inclination, periapsis, eccentricity, radius1, radius2, luminosity1, then the flux scale
  // and t0 (the time of primary minimum); the system the program would show (star 1 the
  // larger).
  std::vector<FittedValue> parameters;
  // The same system in ellc's and JKTEBOP's terms: r1, r2, i, e, omega = 180 - periapsis,
  // e cos omega, e sin omega, J = (1 - L1) / L1, k = r2 / r1, r1 + r2.
  std::vector<FittedValue> ellc;
  // Pairs of fitted parameters whose correlation is beyond +-0.95.
  struct Correlation {
    std::string first, second;
    double value = 0;
  };
  std::vector<Correlation> correlations;
  Binary binary;  // the fitted system, for LightModel
  double period = 0;
  double chiSquare = 0;
  double reducedChiSquare = 0;
  double rms = 0;  // of the residuals in flux
  long used = 0;
  long leftOut = 0;       // points with a value that is not a finite number, or a negative error
  long downWeighted = 0;  // points the robust loss weighs at less than half
  long freeParameters = 0;
  bool equalWeights = false;  // not every point had an error: all weigh the same
  bool exchanged = false;     // the fit found star 2 the larger; the stars were exchanged
  Loss loss = Loss::squares;
  int exposureSamples = 1;
  std::vector<std::string> notes;
  std::vector<FitRow> rows;
};

// Fits `points` (each point's time, flux relative to the light out of eclipse and its error).
// Throws FitError for a period that is not positive, an unknown or misused parameter name, a
// value the model cannot take, every parameter held, or too few points.
FitResult fitLightCurve(const std::vector<Observation>& points, const FitOptions& options);

// The result as text for a reader, as JSON, and the fitted curve as CSV rows with a header
// (time,phase,observed,model,residual).
std::string fitReport(const FitResult& result);
std::string fitJson(const FitResult& result);
std::string fitCsv(const FitResult& result);

// The command line that opens the fitted system in the program's window.
std::string fitCommandLine(const FitResult& result);

// The names of the losses and of how well a value is fixed, as the report and JSON write them;
// the loss of a name (huber or cauchy: the plain squares need none), nothing for another name.
const char* lossName(Loss loss);
const char* constraintName(Constraint constraint);
std::optional<Loss> lossNamed(std::string_view name);

}  // namespace torvel::observe
