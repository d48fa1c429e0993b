// SPDX-License-Identifier: MIT
// The result at the solution: the statistics of the residuals, the covariance of the free
// parameters from the Jacobian scaled by the reduced chi-square, and every reported value with
// its standard error by the first-order propagation of that covariance, together with what the
// data leave open.
#include <Eigen/Dense>
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "numeric/real.h"
#include "observe/fit_problem.h"
#include "observe/numbers.h"

namespace torvel::observe {
namespace {

constexpr double kDegree = real::pi / 180;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Beyond this the normalised covariance of a parameter (1 / (1 - R^2), R its multiple
// correlation with the others) says the data cannot tell it from the others.
constexpr double kDegenerate = 1e10;
constexpr double kStrongCorrelation = 0.95;

// A fraction as a percentage for a reader: two digits, whole numbers from 100 on.
std::string percent(double fraction) {
  const double p = 100 * fraction;
  return (p < 100 ? formatReal(p, 2) : formatReal(real::floor(p + 0.5))) + " %";
}

double degreesOf(double radians) {
  const double d = radians / kDegree;
  const double r = d - 360 * real::floor(d / 360);
  return r >= 360 ? 0 : r;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// When an error makes a value poor, and when it may say the value is not fixed at all: in the
// value's units, or relative to it; and the range the value can take.
struct Limits {
  bool relative = false;
  double poor = 0;
  double none = 0;
  bool angle = false;  // in degrees, differences taken around the circle
  double lowest = -kInfinity;
  double highest = kInfinity;
};

struct Quantity {
  std::string name;
  std::function<double(const Params&)> value;
  Limits limits;
};

// The covariance of the free parameters, with the ones the data leave open marked.
struct Covariance {
  Eigen::MatrixXd matrix;
  std::vector<bool> open;
  std::vector<bool> flat;  // the light does not change with it at all
};

Covariance covarianceOf(const Eigen::MatrixXd& jacobian, double scale) {
  const Eigen::Index m = jacobian.cols();
  // The normal matrix by plain sums in one order: Eigen's matrix product blocks its sums by the
  // processor's cache sizes, which would make the errors differ from one machine to the next.
  Eigen::MatrixXd normal(m, m);
  for (Eigen::Index a = 0; a < m; ++a) {
    for (Eigen::Index b = 0; b <= a; ++b) {
      double sum = 0;
      for (Eigen::Index i = 0; i < jacobian.rows(); ++i) sum += jacobian(i, a) * jacobian(i, b);
      normal(a, b) = sum;
      normal(b, a) = sum;
    }
  }
  Covariance c;
  c.matrix = Eigen::MatrixXd::Zero(m, m);
  c.open.assign(static_cast<std::size_t>(m), false);
  c.flat.assign(static_cast<std::size_t>(m), false);
  std::vector<double> size(static_cast<std::size_t>(m));
  for (Eigen::Index k = 0; k < m; ++k) {
    size[static_cast<std::size_t>(k)] = real::sqrt(normal(k, k));
    if (!(size[static_cast<std::size_t>(k)] > 0) ||
        !real::isFinite(size[static_cast<std::size_t>(k)])) {
      c.open[static_cast<std::size_t>(k)] = true;
      c.flat[static_cast<std::size_t>(k)] = true;
    }
  }
  // Invert the normalised matrix over the parameters still counted; while one of them has no
  // support of its own, leave it out and try again.
  for (;;) {
    std::vector<Eigen::Index> kept;
    for (Eigen::Index k = 0; k < m; ++k) {
      if (!c.open[static_cast<std::size_t>(k)]) kept.push_back(k);
    }
    const auto n = static_cast<Eigen::Index>(kept.size());
    if (n == 0) return c;
    Eigen::MatrixXd scaled(n, n);
    for (Eigen::Index a = 0; a < n; ++a) {
      for (Eigen::Index b = 0; b < n; ++b) {
        scaled(a, b) =
            normal(kept[static_cast<std::size_t>(a)], kept[static_cast<std::size_t>(b)]) /
            (size[static_cast<std::size_t>(kept[static_cast<std::size_t>(a)])] *
             size[static_cast<std::size_t>(kept[static_cast<std::size_t>(b)])]);
      }
    }
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(scaled);
    const Eigen::MatrixXd inverse = ldlt.solve(Eigen::MatrixXd::Identity(n, n));
    Eigen::Index worst = -1;
    double worstValue = 0;
    for (Eigen::Index a = 0; a < n; ++a) {
      const double v = inverse(a, a);
      const double badness =
          real::isFinite(v) && v > 0 ? v : std::numeric_limits<double>::infinity();
      if (badness > worstValue) {
        worstValue = badness;
        worst = a;
      }
    }
    if (ldlt.info() != Eigen::Success || worstValue > kDegenerate) {
      c.open[static_cast<std::size_t>(kept[static_cast<std::size_t>(worst)])] = true;
      continue;
    }
    for (Eigen::Index a = 0; a < n; ++a) {
      for (Eigen::Index b = 0; b < n; ++b) {
        const Eigen::Index i = kept[static_cast<std::size_t>(a)];
        const Eigen::Index j = kept[static_cast<std::size_t>(b)];
        c.matrix(i, j) = scale * inverse(a, b) /
                         (size[static_cast<std::size_t>(i)] * size[static_cast<std::size_t>(j)]);
      }
    }
    return c;
  }
}

// The gradient of a quantity over the free parameters, by central differences.
std::vector<double> gradientOf(const Problem& problem, const Quantity& quantity, const Params& q) {
  std::vector<double> g;
  for (const int k : problem.free) {
    const auto uk = static_cast<std::size_t>(k);
    const double h = stepOf(k, q[uk]) * 10;
    Params up = q;
    Params down = q;
    up[uk] = q[uk] + h;
    down[uk] = q[uk] - h;
    double d = quantity.value(up) - quantity.value(down);
    if (quantity.limits.angle) d -= 360 * real::floor(d / 360 + 0.5);
    g.push_back(d / (up[uk] - down[uk]));
  }
  return g;
}

struct Propagated {
  FittedValue value;
  std::vector<double> gradient;
  bool counted = false;  // fitted, with an error from the covariance
};

// The rise of the sum of squares, in units of the reduced chi-square, when a quantity is held
// at a value and the other parameters are fitted again.
using Profile = std::function<double(const Quantity&, const Params& start, double target)>;

Propagated propagate(const Problem& problem, const Covariance& c, const Quantity& quantity,
                     const Params& q, const Profile& profile) {
  Propagated p;
  p.value.name = quantity.name;
  p.value.value = quantity.value(q);
  p.gradient = gradientOf(problem, quantity, q);
  bool depends = false;
  bool onOpen = false;
  bool onFlat = false;
  for (std::size_t k = 0; k < p.gradient.size(); ++k) {
    if (p.gradient[k] == 0) continue;
    depends = true;
    onOpen = onOpen || c.open[k];
    onFlat = onFlat || c.flat[k];
  }
  if (!depends) {
    p.value.constraint = Constraint::held;
    p.value.error = 0;
    return p;
  }
  if (onOpen) {
    p.value.constraint = Constraint::none;
    p.value.error = kNaN;
    p.value.why = onFlat ? "the light does not change with it"
                         : "the data cannot tell it apart from the other parameters";
    return p;
  }
  const auto m = p.gradient.size();
  std::vector<double> spread(m, 0.0);  // the covariance times the gradient
  for (std::size_t a = 0; a < m; ++a) {
    for (std::size_t b = 0; b < m; ++b) {
      spread[a] +=
          c.matrix(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) * p.gradient[b];
    }
  }
  double variance = 0;
  for (std::size_t a = 0; a < m; ++a) variance += p.gradient[a] * spread[a];
  p.value.error = variance > 0 ? real::sqrt(variance) : 0;
  p.counted = true;
  const Limits& l = quantity.limits;
  const double size = real::fabs(p.value.value);
  const double measure =
      l.relative ? (size != 0 ? p.value.error / size : kInfinity) : p.value.error;
  if (real::isFinite(measure) && measure <= l.poor) return p;
  if (real::isFinite(measure) && measure <= l.none) {
    p.value.constraint = Constraint::poor;
    p.value.why = l.relative ? "a relative error of " + percent(measure) : "a large error";
    return p;
  }
  // An error beyond any use. Along a nearly degenerate direction the covariance, from the
  // slopes at the solution alone, can say far less than the data do: hold the value that far
  // to either side (within its range) and fit the rest again. Only when the chi-square does
  // not rise by 1 on some side are the data said not to fix it.
  p.value.constraint = Constraint::none;
  p.value.why = "its error is larger than the range it could take";
  const double reach = l.relative ? l.none * size : l.none;
  if (!(reach > 0 && variance > 0)) return p;
  for (const double side : {-1.0, 1.0}) {
    const double target = std::clamp(p.value.value + side * reach, l.lowest, l.highest);
    const double shift = target - p.value.value;
    if (shift == 0) continue;  // at the end of its range
    // From the solution moved the way the covariance says costs least.
    Params start = q;
    for (std::size_t k = 0; k < m; ++k) {
      start[static_cast<std::size_t>(problem.free[k])] += spread[k] * shift / variance;
    }
    if (!(profile(quantity, start, target) >= 1)) return p;
  }
  p.value.constraint = Constraint::poor;
  p.value.why = "its error comes from a nearly singular covariance; held up to +-" +
                formatReal(reach, 2) +
                " away (within its range) with the rest fitted again, the chi-square rises by "
                "more than 1";
  return p;
}

double covarianceOfPair(const Covariance& c, const std::vector<double>& a,
                        const std::vector<double>& b) {
  double v = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      v += a[i] * c.matrix(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) * b[j];
    }
  }
  return v;
}

}  // namespace

void describe(const Problem& problem, const Data& data, const Params& q, double period,
              FitResult& result) {
  const std::size_t n = data.all.phase.size();
  const auto m = static_cast<Eigen::Index>(problem.free.size());
  Series series = data.all;
  for (std::size_t j = 0; j < n; ++j) {
    if (j < data.lossWeight.size()) series.weight[j] *= real::sqrt(data.lossWeight[j]);
  }

  // The statistics of the residuals.
  std::vector<double> model(n);
  modelFlux(problem, data.all, q, model.data());
  double chi = 0;
  double squares = 0;
  double weighted = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const double d = data.all.flux[j] - model[j];
    chi += d * data.all.weight[j] * d * data.all.weight[j];
    weighted += d * series.weight[j] * d * series.weight[j];
    squares += d * d;
  }
  const double dof = static_cast<double>(static_cast<Eigen::Index>(n) - m);
  result.chiSquare = chi;
  result.reducedChiSquare = chi / dof;
  result.rms = real::sqrt(squares / static_cast<double>(n));

  // The Jacobian of the weighted residuals, by central differences.
  Eigen::MatrixXd jacobian(static_cast<Eigen::Index>(n), m);
  std::vector<double> up(n);
  std::vector<double> down(n);
  for (Eigen::Index k = 0; k < m; ++k) {
    const auto uk = static_cast<std::size_t>(problem.free[static_cast<std::size_t>(k)]);
    const double h = stepOf(static_cast<int>(uk), q[uk]) * 10;
    Params qu = q;
    Params qd = q;
    qu[uk] = q[uk] + h;
    qd[uk] = q[uk] - h;
    residuals(problem, series, qu, up.data());
    residuals(problem, series, qd, down.data());
    for (std::size_t j = 0; j < n; ++j) {
      jacobian(static_cast<Eigen::Index>(j), k) = (up[j] - down[j]) / (qu[uk] - qd[uk]);
    }
  }
  const Covariance covariance = covarianceOf(jacobian, weighted / dof);

  // The reported values.
  const auto binary = [&problem](const Params& p) { return binaryFrom(problem, p); };
  const double shift = real::floor(q[kOffset] + 0.5);
  const double reference = data.reference;
  const Limits inclination{false, 1, 15, false, 0, 90};
  const Limits periapsis{false, 10, 60, true};
  const Limits eccentricity{false, 0.02, 0.3, false, 0, 0.95};
  const Limits share{true, 0.05, 0.5, false, 0, 1};
  const Limits ratio{true, 0.05, 0.5, false, 0};
  const Limits sum{true, 0.05, 0.5, false, 0, 2};
  const std::vector<Quantity> named = {
      {"inclination", [&](const Params& p) { return binary(p).inclination / kDegree; },
       inclination},
      {"periapsis", [&](const Params& p) { return degreesOf(binary(p).periapsis); }, periapsis},
      {"eccentricity", [&](const Params& p) { return binary(p).eccentricity; }, eccentricity},
      {"radius1", [&](const Params& p) { return binary(p).radius1; }, share},
      {"radius2", [&](const Params& p) { return binary(p).radius2; }, share},
      {"luminosity1", [&](const Params& p) { return binary(p).luminosity1; }, share},
      {"scale", [](const Params& p) { return p[kScale]; }, Limits{true, 0.01, 0.5}},
      {"t0", [=](const Params& p) { return reference + period * (p[kOffset] - shift); },
       Limits{false, 0.01 * period, 0.1 * period}},
  };
  const std::vector<Quantity> ellc = {
      {"r1", named[3].value, share},
      {"r2", named[4].value, share},
      {"i", named[0].value, inclination},
      {"e", named[2].value, eccentricity},
      {"omega", [&](const Params& p) { return degreesOf(real::pi - binary(p).periapsis); },
       periapsis},
      {"e cos omega",
       [&](const Params& p) {
         const Binary b = binary(p);
         return 0.0 - b.eccentricity * real::cos(b.periapsis);  // 0, not -0, for a circle
       },
       eccentricity},
      {"e sin omega",
       [&](const Params& p) {
         const Binary b = binary(p);
         return b.eccentricity * real::sin(b.periapsis);
       },
       eccentricity},
      {"J",
       [&](const Params& p) {
         const Binary b = binary(p);
         return b.luminosity2 / b.luminosity1;
       },
       ratio},
      {"k",
       [&](const Params& p) {
         const Binary b = binary(p);
         return b.radius2 / b.radius1;
       },
       ratio},
      {"r1 + r2",
       [&](const Params& p) {
         const Binary b = binary(p);
         return b.radius1 + b.radius2;
       },
       sum},
  };
  // The profile: the tie holds the quantity to within a part in 10^4 of the step.
  const double scale = weighted / dof;
  const Profile profile = [&](const Quantity& quantity, const Params& start, double target) {
    const double step = quantity.value(q) - target;
    const Tie tie{quantity.value, target, 1e-4 * real::fabs(step) / real::sqrt(scale),
                  quantity.limits.angle};
    double held = 0;
    localFit(problem, series, start, &held, &tie);
    return (held - weighted) / scale;
  };

  std::vector<Propagated> main;
  main.reserve(std::size(named));
  for (const Quantity& quantity : named) {
    main.push_back(propagate(problem, covariance, quantity, q, profile));
  }
  // ellc's names for the program's own values.
  const std::pair<const char*, std::size_t> same[] = {{"r1", 3}, {"r2", 4}, {"i", 0}, {"e", 2}};
  result.ellc.clear();
  for (const Quantity& quantity : ellc) {
    FittedValue v;
    bool alias = false;
    for (const auto& [name, index] : same) {
      if (quantity.name != name) continue;
      v = main[index].value;
      v.name = name;
      alias = true;
    }
    result.ellc.push_back(alias ? v : propagate(problem, covariance, quantity, q, profile).value);
  }
  // Strong correlations between the fitted values make both poor.
  result.correlations.clear();
  for (std::size_t a = 0; a < main.size(); ++a) {
    for (std::size_t b = a + 1; b < main.size(); ++b) {
      if (!main[a].counted || !main[b].counted) continue;
      const double sa = main[a].value.error;
      const double sb = main[b].value.error;
      if (!(sa > 0 && sb > 0)) continue;
      const double rho =
          covarianceOfPair(covariance, main[a].gradient, main[b].gradient) / (sa * sb);
      if (!(real::fabs(rho) > kStrongCorrelation)) continue;
      result.correlations.push_back({main[a].value.name, main[b].value.name, rho});
      for (const auto& [self, other] : {std::pair{a, b}, std::pair{b, a}}) {
        FittedValue& v = main[self].value;
        if (v.constraint != Constraint::determined && v.constraint != Constraint::poor) continue;
        const std::string clause =
            "a correlation of " + formatReal(rho, 3) + " with " + main[other].value.name;
        v.why = v.constraint == Constraint::poor ? v.why + "; " + clause : clause;
        v.constraint = Constraint::poor;
      }
    }
  }
  result.parameters.clear();
  for (const Propagated& p : main) result.parameters.push_back(p.value);
  result.binary = binaryFrom(problem, q);

  // The rows of the fitted curve.
  const double t0 = named[7].value(q);
  result.rows.clear();
  for (std::size_t j = 0; j < n; ++j) {
    const Observation& o = data.points[j];
    const double cycles = (o.time - t0) / period;
    result.rows.push_back(
        {o.time, cycles - real::floor(cycles), o.flux, model[j], o.flux - model[j]});
  }
}

}  // namespace torvel::observe
