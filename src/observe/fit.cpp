// SPDX-License-Identifier: MIT
#include "observe/fit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unsupported/Eigen/LevenbergMarquardt>

#include "numeric/real.h"
#include "observe/fit_problem.h"
#include "observe/numbers.h"

namespace torvel::observe {
namespace {

// Turns observed points and user options into a fitted system. fitLightCurve checks the options,
// sorts the six named parameters into held and free, and records that choice in a Problem whose
// `free` list sets the order of the solver's vector. The usable points become phases, fluxes and
// weights in a Data, from which a global search picks a start that the local fit refines.
// Residuals adapts the model to Eigen's Levenberg-Marquardt solver, and localFit runs it from a
// given start. Bad input ends in a FitError; lesser matters become notes in the result.
constexpr double kDegree = real::pi / 180;

// The names the fit knows, in the order of the result.
constexpr const char* kNames[] = {"inclination", "periapsis", "eccentricity",
                                  "radius1",     "radius2",   "luminosity1"};
// These must stay in the order of kNames: nameIndex returns a position in that table, which is
// then used as one of these values to index `given` and `held`.
enum Named {
  kInclinationName,
  kPeriapsisName,
  kEccentricityName,
  kRadius1Name,
  kRadius2Name,
  kLuminosityName,
  kNamedCount
};

// Returns -1 for a name not in the table, so callers must test the result before using it as an
// index.
int nameIndex(const std::string& name) {
  for (int k = 0; k < kNamedCount; ++k) {
    if (name == kNames[k]) return k;
  }
  return -1;
}

[[noreturn]] void unknownName(const std::string& name) {
  throw FitError("unknown parameter \"" + name +
                 "\": the fit knows inclination, periapsis, eccentricity, radius1, radius2 and "
                 "luminosity1");
}

// Periapsis falls to the default case: any finite angle is accepted. The radii exclude both ends
// of their range, while luminosity1 may be exactly 0 or 1.
void checkValue(int k, double v) {
  const std::string name = kNames[k];
  if (!real::isFinite(v)) throw FitError("the value of " + name + " is not a finite number");
  switch (k) {
    case kInclinationName:
      if (!(v >= 0 && v <= 180)) throw FitError("inclination must be between 0 and 180 degrees");
      break;
    case kEccentricityName:
      if (!(v >= 0 && v < 1)) throw FitError("eccentricity must be at least 0 and less than 1");
      break;
    case kRadius1Name:
    case kRadius2Name:
      if (!(v > 0 && v < 1)) throw FitError(name + " must be greater than 0 and less than 1");
      break;
    case kLuminosityName:
      if (!(v >= 0 && v <= 1)) throw FitError("luminosity1 must be between 0 and 1");
      break;
    default:
      break;
  }
}

// The least squares over the points: residuals weighted by their errors (and by the loss),
// in the parameters' working form.
class Residuals : public Eigen::DenseFunctor<double> {
 public:
  Residuals(const Problem& problem, const Series& series, const Params& base, const Tie* tie)
      : Eigen::DenseFunctor<double>(static_cast<int>(problem.free.size()),
                                    static_cast<int>(series.phase.size()) + (tie ? 1 : 0)),
        problem_(problem),
        series_(series),
        base_(base),
        tie_(tie) {}

  // Writes the solver's vector over a copy of the base parameters. Entries not in `free` keep
  // their values from the start, which is how anything held reaches the model.
  Params at(const Eigen::VectorXd& x) const {
    Params q = base_;
    for (std::size_t k = 0; k < problem_.free.size(); ++k) {
      q[static_cast<std::size_t>(problem_.free[k])] = x[static_cast<Eigen::Index>(k)];
    }
    return q;
  }

  // The points fill the front of f, and a tie, when present, takes the one extra row that the
  // constructor reserved at the end. Returning 0 tells Eigen to go on; a negative value would stop
  // the solver.
  int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& f) const {
    const Params q = at(x);
    residuals(problem_, series_, q, f.data());
    if (tie_ != nullptr) {
      double d = tie_->value(q) - tie_->target;
      // Takes the difference the short way round the circle, into [-180, 180): for d = 350,
      // floor(350 / 360 + 0.5) is 1, so d becomes -10.
      if (tie_->angle) d -= 360 * real::floor(d / 360 + 0.5);
      f[values() - 1] = d / tie_->tolerance;
    }
    return 0;
  }

  // Forward differences, the step a fixed part of each parameter's working size.
  int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jac) const {
    const Eigen::Index m = values();
    Eigen::VectorXd f0(m);
    Eigen::VectorXd f1(m);
    (*this)(x, f0);
    for (Eigen::Index k = 0; k < x.size(); ++k) {
      Eigen::VectorXd moved = x;
      const double h = stepOf(problem_.free[static_cast<std::size_t>(k)], x[k]);
      moved[k] = x[k] + h;
      // x + h is rounded to a double, so the step really taken differs slightly from h. Dividing
      // by the step recovered here keeps that rounding out of the quotient.
      const double dx = moved[k] - x[k];
      (*this)(moved, f1);
      jac.col(k) = (f1 - f0) / dx;
    }
    return 0;
  }

 private:
  // The problem, series and tie are not copied and must outlive this object; only the base
  // parameters are its own.
  const Problem& problem_;
  const Series& series_;
  Params base_;
  const Tie* tie_;
};

}  // namespace

// The step is relative to the value but never below 1e-7 of a typical size, so a parameter at 0
// still moves and df does not divide by zero. An inclination of 87 gives 8.7e-6, and one of 0
// gives 1e-6. The table follows the order of ParamIndex.
double stepOf(int index, double value) {
  static constexpr double kTypical[kParamCount] = {10, 0.1, 0.1, 0.1, 0.1, 0.1, 1, 0.01};
  const double size = std::max(real::fabs(value), kTypical[index]);
  return 1e-7 * size;
}

Params localFit(const Problem& problem, const Series& series, const Params& start,
                double* chiSquare, const Tie* tie) {
  Residuals functor(problem, series, start, tie);
  Eigen::LevenbergMarquardt<Residuals> lm(functor);
  // The limit grows with the number of free parameters: 6 of them allow 420 evaluations. Those
  // made inside df do not count towards it, because df returns 0.
  lm.setMaxfev(60 * (static_cast<Eigen::Index>(problem.free.size()) + 1));
  Eigen::VectorXd x(static_cast<Eigen::Index>(problem.free.size()));
  for (std::size_t k = 0; k < problem.free.size(); ++k) {
    x[static_cast<Eigen::Index>(k)] = start[static_cast<std::size_t>(problem.free[k])];
  }
  lm.minimize(x);
  const Params q = functor.at(x);
  // Computed afresh from the points alone, so the tie's residual is not part of the sum a caller
  // compares between profiles.
  if (chiSquare != nullptr) *chiSquare = sumOfSquares(problem, series, q);
  return q;
}

FitResult fitLightCurve(const std::vector<Observation>& points, const FitOptions& options) {
  if (!(real::isFinite(options.period) && options.period > 0)) {
    throw FitError("the period must be a positive number of days");
  }
  if (options.t0 && !real::isFinite(*options.t0)) {
    throw FitError("the time of primary minimum (t0) must be a finite number");
  }
  if (!(real::isFinite(options.exposure) && options.exposure >= 0)) {
    throw FitError("the exposure must be a number of seconds, 0 or more");
  }

  FitResult result;
  result.period = options.period;
  result.loss = options.loss;

  // The values given and the parameters held.
  std::array<std::optional<double>, kNamedCount> given;
  std::array<bool, kNamedCount> held{};
  // mass-ratio is accepted in either list without a check of its value, and leads only to a note.
  bool massRatio = false;
  for (const auto& [name, value] : options.set) {
    if (name == "mass-ratio") {
      massRatio = true;
      continue;
    }
    const int k = nameIndex(name);
    if (k < 0) unknownName(name);
    checkValue(k, value);
    given[static_cast<std::size_t>(k)] = value;
  }
  for (const std::string& name : options.fix) {
    if (name == "mass-ratio") {
      massRatio = true;
      continue;
    }
    const int k = nameIndex(name);
    if (k < 0) unknownName(name);
    held[static_cast<std::size_t>(k)] = true;
  }
  if (massRatio) {
    result.notes.push_back(
        "mass-ratio is ignored: it does not change the light of two spheres, so the fit "
        "neither holds nor fits it.");
  }
  // Without `eccentric` both orbit parameters count as held, even when `fix` does not name them,
  // so a value set for either is accepted below.
  if (!options.eccentric) {
    held[kEccentricityName] = true;
    held[kPeriapsisName] = true;
  }
  for (int k = 0; k < kNamedCount; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    // The orbit parameters may be held without a value, since they fall back to 0, a circular
    // orbit.
    const bool orbit = k == kEccentricityName || k == kPeriapsisName;
    if (held[uk] && !given[uk] && !orbit) {
      throw FitError(std::string(kNames[k]) + " is held but has no value: give it with set " +
                     kNames[k] + "=VALUE");
    }
    // After this loop a value is present only for a held parameter, so the optionals copied into
    // the Problem are empty for every free one.
    if (given[uk] && !held[uk]) {
      throw FitError(std::string(kNames[k]) +
                     " is set but not held: the fit needs no starting value (hold it with fix " +
                     kNames[k] + ", or leave it out)");
    }
  }
  if (held[kInclinationName] && held[kRadius1Name] && held[kRadius2Name] && held[kLuminosityName] &&
      held[kEccentricityName] && held[kPeriapsisName]) {
    throw FitError(
        "every parameter is held: free at least one of inclination, radius1, radius2 and "
        "luminosity1 (or eccentricity and periapsis with eccentric)");
  }

  Problem problem;
  problem.heldInclination = given[kInclinationName];
  problem.heldRadius1 = given[kRadius1Name];
  problem.heldRadius2 = given[kRadius2Name];
  problem.heldLuminosity = given[kLuminosityName];
  const double heldE = given[kEccentricityName].value_or(0);
  const double heldP = given[kPeriapsisName].value_or(0);
  if (!held[kEccentricityName] && !held[kPeriapsisName]) {
    problem.orbit = OrbitForm::xy;
  } else if (!held[kEccentricityName]) {
    problem.orbit = OrbitForm::eccentricityOnly;
  } else if (!held[kPeriapsisName]) {
    problem.orbit = OrbitForm::periapsisOnly;
  } else {
    problem.orbit = OrbitForm::held;
  }
  // The order of these pushes is the order of the solver's vector. Scale and offset are always
  // added, so a circular fit with nothing held has 4 + 2 = 6 free parameters.
  if (!held[kInclinationName]) problem.free.push_back(kI);
  if (!held[kRadius1Name]) problem.free.push_back(kR1);
  if (!held[kRadius2Name]) problem.free.push_back(kR2);
  if (!held[kLuminosityName]) problem.free.push_back(kL1);
  if (problem.orbit == OrbitForm::xy) {
    problem.free.push_back(kA);
    problem.free.push_back(kB);
  } else if (problem.orbit == OrbitForm::eccentricityOnly) {
    problem.free.push_back(kA);
  } else if (problem.orbit == OrbitForm::periapsisOnly) {
    problem.free.push_back(kB);
  }
  problem.free.push_back(kScale);
  problem.free.push_back(kOffset);

  // The points: those with finite values and an error that is not negative.
  Data data;
  bool everyError = true;
  for (const Observation& o : points) {
    if (!real::isFinite(o.time) || !real::isFinite(o.flux) || !real::isFinite(o.error) ||
        o.error < 0) {
      ++result.leftOut;
      continue;
    }
    // An error of exactly 0 keeps the point but cannot give a weight of 1 / error, so a single one
    // makes all points weigh the same.
    if (!(o.error > 0)) everyError = false;
    data.points.push_back(o);
  }
  result.used = static_cast<long>(data.points.size());
  const auto freeCount = static_cast<long>(problem.free.size());
  result.freeParameters = freeCount;
  // Requires at least one more point than free parameters, 7 points for 6. It also ensures that
  // front() below has a point to read.
  if (result.used <= freeCount) {
    throw FitError("too few points to fit: " + std::to_string(result.used) + " usable, for " +
                   std::to_string(freeCount) + " free parameters (flux scale and t0 included)");
  }
  result.equalWeights = !everyError;
  if (result.equalWeights) {
    result.notes.push_back(
        "not every point has an error: all points weigh the same, and the standard errors "
        "come from the scatter of the residuals.");
  }
  data.reference = options.t0.value_or(data.points.front().time);
  for (const Observation& o : data.points) {
    const double cycles = (o.time - data.reference) / options.period;
    // Subtracting the floor, not the truncated value, folds times before the reference correctly:
    // -0.25 cycles becomes phase 0.75.
    data.all.phase.push_back(cycles - real::floor(cycles));
    data.all.flux.push_back(o.flux);
    data.all.weight.push_back(result.equalWeights ? 1.0 : 1.0 / o.error);
  }
  if (options.exposure > 0) {
    // Seconds to days, then to a fraction of the period.
    problem.width = options.exposure / 86400 / options.period;
    // Samples about 0.002 of a period apart, an odd number so that one falls at the middle.
    int samples = static_cast<int>(problem.width / 0.002) + 1;
    // For 1800 s and a period of 2 days the width is about 0.0104, which gives 5 + 1 = 6 samples,
    // raised to 7. The cap of 25 is odd too, so the middle sample survives it.
    if (samples % 2 == 0) ++samples;
    problem.samples = std::min(samples, 25);
    result.exposureSamples = problem.samples;
  }

  // The global stage, then the local fit from its best starts on every point.
  Params q = searchStart(problem, data, options.t0.has_value(), heldE, heldP * kDegree);
  q = fitAllPoints(problem, data, q, options.loss, result);

  // The program keeps star 1 the larger: exchange the stars when the fit found star 2 so.
  if (radiusOf(q[kR2]) > radiusOf(q[kR1])) {
    result.exchanged = true;
    q = exchangedStars(problem, q);
    q = fitAllPoints(problem, data, q, options.loss, result);
    result.notes.push_back(
        "the fit found star 2 the larger: the stars are exchanged, as the program shows such "
        "a system (radius1 the larger star, periapsis turned by 180 degrees, luminosity1 the "
        "other star's share), so the primary minimum of this system is the other eclipse.");
  }
  describe(problem, data, q, options.period, result);
  if (options.exposure > 0) {
    result.notes.push_back("each point's light is the mean over its exposure of " +
                           formatReal(options.exposure) + " s (" + std::to_string(problem.samples) +
                           " samples).");
  }
  return result;
}

}  // namespace torvel::observe
