// SPDX-License-Identifier: MIT
// The model as the fit evaluates it, and the global stage: the folded curve in bins, its two
// minima, and a search of the whole box of radii and inclinations in which the luminosities
// and the flux scale come out of a linear least-squares problem at each point of the grid.
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "numeric/real.h"
#include "observe/fit_problem.h"

namespace torvel::observe {
namespace {

constexpr double kDegree = real::pi / 180;
// The eccentricity the free orbit stops at: beyond it the eclipses of a detached pair are
// rarely seen, and Kepler's equation stays well conditioned below it.
constexpr double kMostEccentric = 0.95;

// v folded into [0, half] by reflections at 0 and half (a triangle wave of period 2 half).
double foldInto(double v, double half) {
  const double m = v - 2 * half * real::floor(v / (2 * half));
  return m > half ? 2 * half - m : m;
}

// The phase difference a - b reduced to [-0.5, 0.5).
double phaseDifference(double a, double b) {
  const double d = a - b;
  return d - real::floor(d + 0.5);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The folded curve in bins of equal width, with the weighted mean phase and flux of each.
Series binned(const Series& all) {
  const std::size_t n = all.phase.size();
  const int count = static_cast<int>(std::clamp<std::size_t>(n / 4, 40, 500));
  std::vector<double> w(static_cast<std::size_t>(count), 0.0);
  std::vector<double> wy(w.size(), 0.0);
  std::vector<double> wp(w.size(), 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    const auto b =
        static_cast<std::size_t>(std::min(static_cast<int>(all.phase[j] * count), count - 1));
    const double weight = all.weight[j] * all.weight[j];
    w[b] += weight;
    wy[b] += weight * all.flux[j];
    wp[b] += weight * all.phase[j];
  }
  Series bins;
  for (std::size_t b = 0; b < w.size(); ++b) {
    if (!(w[b] > 0)) continue;
    bins.phase.push_back(wp[b] / w[b]);
    bins.flux.push_back(wy[b] / w[b]);
    bins.weight.push_back(real::sqrt(w[b]));
  }
  return bins;
}

// The two eclipses of the binned curve: the phase of the primary minimum, the phase from it to
// the secondary (0.5 when none is seen), and the width of each eclipse at half its depth (0
// for a secondary not seen). Each eclipse is found at its deepest bin (over three neighbours)
// and placed at the middle of its width, where the bins are many more than one.
struct Minima {
  double primary = 0;
  double gap = 0.5;
  double primaryWidth = 0;
  double secondaryWidth = 0;
};

// The eclipse whose deepest bin is `centre`: its middle and its width at half depth, from the
// phases where the bins on either side come back above half the depth, interpolated between
// bins.
struct Eclipse {
  double middle = 0;
  double width = 0;
};

Eclipse eclipseAt(const Series& bins, std::size_t centre, double level) {
  const std::size_t m = bins.phase.size();
  const double half = level - (level - bins.flux[centre]) / 2;
  double edges[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    std::size_t j = centre;
    double inside = bins.phase[centre];
    for (std::size_t step = 1; step < m; ++step) {
      const std::size_t k = side == 0 ? (centre + m - step) % m : (centre + step) % m;
      double at = bins.phase[k];
      // The phases unwrapped to run on from the centre.
      if (side == 0 && at > inside) at -= 1;
      if (side == 1 && at < inside) at += 1;
      if (bins.flux[k] >= half) {
        const double f0 = bins.flux[j];
        const double f1 = bins.flux[k];
        edges[side] = f1 > f0 ? inside + (at - inside) * (half - f0) / (f1 - f0) : at;
        break;
      }
      j = k;
      inside = at;
    }
  }
  const double middle = (edges[0] + edges[1]) / 2;
  return {middle - real::floor(middle), edges[1] - edges[0]};
}

Minima minimaOf(const Series& bins) {
  const std::size_t m = bins.phase.size();
  std::vector<double> smooth(m);
  for (std::size_t j = 0; j < m; ++j) {
    double w = 0;
    double wy = 0;
    for (std::size_t d : {m - 1, std::size_t{0}, std::size_t{1}}) {
      const std::size_t i = (j + d) % m;
      const double weight = bins.weight[i] * bins.weight[i];
      w += weight;
      wy += weight * bins.flux[i];
    }
    smooth[j] = wy / w;
  }
  const auto deepest =
      static_cast<std::size_t>(std::min_element(smooth.begin(), smooth.end()) - smooth.begin());
  Minima minima;
  const double level = median(bins.flux);
  // The scatter of a bin, from the differences of neighbouring bins (most of them out of
  // eclipse): the errors the points carry may be missing or wrong, the scatter is what is seen.
  std::vector<double> steps(m);
  for (std::size_t j = 0; j < m; ++j) steps[j] = real::fabs(bins.flux[j] - bins.flux[(j + 1) % m]);
  const double scatter = 1.4826 * median(steps) / real::sqrt(2.0);
  const double threshold = std::max(3 * scatter, 1e-3 * (level - smooth[deepest]));
  // The primary eclipse: the bins on either side of the deepest still below the threshold.
  std::vector<bool> inPrimary(m, false);
  inPrimary[deepest] = true;
  for (std::size_t step = 1; step < m; ++step) {
    const std::size_t j = (deepest + step) % m;
    if (!(smooth[j] < level - threshold)) break;
    inPrimary[j] = true;
  }
  for (std::size_t step = 1; step < m; ++step) {
    const std::size_t j = (deepest + m - step) % m;
    if (!(smooth[j] < level - threshold)) break;
    inPrimary[j] = true;
  }
  const Eclipse primary = eclipseAt(bins, deepest, level);
  minima.primary = primary.middle;
  minima.primaryWidth = primary.width;
  std::size_t second = m;
  for (std::size_t j = 0; j < m; ++j) {
    if (!inPrimary[j] && (second == m || smooth[j] < smooth[second])) second = j;
  }
  if (second < m && smooth[second] < level - threshold) {
    const Eclipse secondary = eclipseAt(bins, second, level);
    const double g = secondary.middle - minima.primary;
    minima.gap = g - real::floor(g);
    minima.secondaryWidth = secondary.width;
  }
  return minima;
}

// A point of the search: the working parameters, its sum of squares on the bins and its cell
// in the grid (the index of the sum of the radii, of their ratio, of the impact parameter and
// of the orbit).
struct Candidate {
  Params q{};
  double chiSquare = 0;
  std::array<int, 4> cell{};
};

// Two starts in the same valley: radii within a factor 1.35 of each other, impact parameters
// within 0.2 of the sum of the radii, and neighbouring orbits.
bool neighbours(const Candidate& a, const Candidate& b) {
  const auto near = [](double u, double v) { return u < 1.35 * v && v < 1.35 * u; };
  const auto impact = [](const Params& q) {
    return real::cos(q[kI] * kDegree) / (radiusOf(q[kR1]) + radiusOf(q[kR2]));
  };
  const int orbit = a.cell[3] - b.cell[3];
  return near(radiusOf(a.q[kR1]), radiusOf(b.q[kR1])) &&
         near(radiusOf(a.q[kR2]), radiusOf(b.q[kR2])) &&
         real::fabs(impact(a.q) - impact(b.q)) < 0.2 && orbit <= 1 && orbit >= -1;
}

// The best of `pool` that are not neighbours of a better one, at most `count` of them.
std::vector<Candidate> bestDistinct(std::vector<Candidate> pool, std::size_t count) {
  std::stable_sort(pool.begin(), pool.end(), [](const Candidate& a, const Candidate& b) {
    return a.chiSquare < b.chiSquare;
  });
  std::vector<Candidate> chosen;
  for (const Candidate& c : pool) {
    if (chosen.size() == count) break;
    bool near = false;
    for (const Candidate& d : chosen) near = near || neighbours(c, d);
    if (!near) chosen.push_back(c);
  }
  return chosen;
}

// The working orbit (kA, kB) of eccentricity e and periapsis p (radians).
void setOrbit(const Problem& problem, double e, double p, Params& q) {
  if (problem.orbit == OrbitForm::xy) {
    real::sincos(p, q[kB], q[kA]);
    q[kA] *= e;
    q[kB] *= e;
  } else {
    q[kA] = e;
    q[kB] = p / kDegree;
  }
}

// The search over the bins at one geometry: the least sum of squares over the two stars'
// light and the flux scale, which enter the model linearly (the flux is c1 times star 1's
// visible area plus c2 times star 2's).
class BinSearch {
 public:
  BinSearch(const Problem& problem, const Series& bins, double offset)
      : problem_(problem), bins_(bins), offset_(offset) {
    for (std::size_t j = 0; j < bins.phase.size(); ++j) {
      yy_ += bins.weight[j] * bins.weight[j] * bins.flux[j] * bins.flux[j];
    }
  }

  // Fills q (radii, inclination, orbit given) with the best luminosity and scale, and
  // returns the sum of squares; a geometry the model cannot take gives +inf.
  double evaluate(Params& q) const {
    const Binary b = binaryFrom(problem_, q);
    if (unmodelled(b)) return std::numeric_limits<double>::infinity();
    const LightModel light(b);
    const double area1 = real::pi * b.radius1 * b.radius1;
    const double area2 = real::pi * b.radius2 * b.radius2;
    double s11 = 0, s12 = 0, s22 = 0, t1 = 0, t2 = 0;
    const int samples = std::min(problem_.samples, 3);
    for (std::size_t j = 0; j < bins_.phase.size(); ++j) {
      double hidden1 = 0;
      double hidden2 = 0;
      for (int k = 0; k < samples; ++k) {
        const double at = bins_.phase[j] - offset_ +
                          (samples > 1 ? problem_.width * ((k + 0.5) / samples - 0.5) : 0.0);
        const Occultation o = light.occultation(at);
        (o.star1Behind ? hidden1 : hidden2) += o.overlap;
      }
      const double a1 = area1 - hidden1 / samples;
      const double a2 = area2 - hidden2 / samples;
      const double w = bins_.weight[j] * bins_.weight[j];
      const double y = bins_.flux[j];
      s11 += w * a1 * a1;
      s12 += w * a1 * a2;
      s22 += w * a2 * a2;
      t1 += w * a1 * y;
      t2 += w * a2 * y;
    }
    const auto chi = [&](double c1, double c2) {
      return yy_ - 2 * (c1 * t1 + c2 * t2) + c1 * c1 * s11 + 2 * c1 * c2 * s12 + c2 * c2 * s22;
    };
    double c1 = 0;
    double c2 = 0;
    if (problem_.heldLuminosity) {
      const double l1 = *problem_.heldLuminosity;
      const double l2 = 1 - l1;
      const double saa = l1 * l1 * s11 + 2 * l1 * l2 * s12 + l2 * l2 * s22;
      const double c = saa > 0 ? (l1 * t1 + l2 * t2) / saa : 0;
      c1 = c * l1;
      c2 = c * l2;
    } else {
      const double det = s11 * s22 - s12 * s12;
      bool inside = det > 1e-12 * s11 * s22;
      if (inside) {
        c1 = (t1 * s22 - t2 * s12) / det;
        c2 = (t2 * s11 - t1 * s12) / det;
        inside = c1 >= 0 && c2 >= 0;
      }
      if (!inside) {
        // On the edge: one star dark.
        const double only1 = s11 > 0 ? t1 / s11 : 0;
        const double only2 = s22 > 0 ? t2 / s22 : 0;
        if (chi(only1, 0) <= chi(0, only2)) {
          c1 = only1;
          c2 = 0;
        } else {
          c1 = 0;
          c2 = only2;
        }
      }
    }
    if (!(c1 + c2 > 0)) return std::numeric_limits<double>::infinity();
    const double l1 = problem_.heldLuminosity.value_or(c1 / (c1 + c2));
    q[kL1] = l1;
    q[kScale] = (c1 + c2) * (l1 * area1 + (1 - l1) * area2);
    q[kOffset] = offset_;
    return chi(c1, c2);
  }

 private:
  const Problem& problem_;
  const Series& bins_;
  double offset_;
  double yy_ = 0;
};

// The x = e cos(periapsis) that puts the secondary conjunction `gap` after the primary for
// y = e sin(periapsis), by bisection (the end nearer the goal when none is bracketed).
double xForGap(double y, double gap) {
  const double reach = real::sqrt(0.9 * 0.9 - y * y);
  const auto miss = [&](double x) {
    return conjunctionGap(real::sqrt(x * x + y * y), real::atan2(y, x)) - gap;
  };
  double lo = -reach;
  double hi = reach;
  const double mlo = miss(lo);
  const double mhi = miss(hi);
  if ((mlo < 0) == (mhi < 0)) return real::fabs(mlo) <= real::fabs(mhi) ? lo : hi;
  for (int i = 0; i < 60; ++i) {
    const double mid = lo + (hi - lo) / 2;
    if ((miss(mid) < 0) == (mlo < 0)) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo + (hi - lo) / 2;
}

struct Orbit {
  double e = 0;
  double p = 0;
};

// The orbits the search tries, the first the one that best matches the eclipses. Where the
// orbit is free: the phase from the primary to the secondary minimum gives e cos(periapsis)
// for each e sin(periapsis), and the widths give e sin(periapsis), for an eclipse lasts in
// proportion to the stars' distance at it, (1 - e^2) / (1 -+ e sin(periapsis)) at the primary
// and the secondary. Both are rough (the impact parameters differ too), so neighbouring
// values are tried as well.
std::vector<Orbit> orbitsToTry(const Problem& problem, const Minima& minima, double heldE,
                               double heldP) {
  const double gap = minima.gap;
  std::vector<Orbit> orbits;
  const auto closest = [&](const std::vector<Orbit>& options) {
    Orbit best = options.front();
    double bestMiss = 1;
    for (const Orbit& o : options) {
      const double miss = real::fabs(phaseDifference(conjunctionGap(o.e, o.p), gap));
      if (miss < bestMiss) {
        bestMiss = miss;
        best = o;
      }
    }
    return best;
  };
  std::vector<Orbit> options;
  switch (problem.orbit) {
    case OrbitForm::held:
      orbits.push_back({heldE, heldP});
      return orbits;
    case OrbitForm::xy: {
      double estimate = 0;
      if (minima.primaryWidth > 0 && minima.secondaryWidth > 0) {
        const double ratio = minima.secondaryWidth / minima.primaryWidth;
        estimate = std::clamp((ratio - 1) / (ratio + 1), -0.8, 0.8);
      }
      for (const double d : {0.0, -0.04, 0.04, -0.1, 0.1, -0.2, 0.2, -0.4, 0.4}) {
        const double y = estimate + d;
        if (!(real::fabs(y) < 0.85)) continue;
        const double x = xForGap(y, gap);
        orbits.push_back({real::sqrt(x * x + y * y), real::atan2(y, x)});
      }
      return orbits;
    }
    case OrbitForm::eccentricityOnly:
      for (int k = 0; k <= 18; ++k) options.push_back({0.05 * k, heldP});
      break;
    case OrbitForm::periapsisOnly:
      for (int k = 0; k < 24; ++k) options.push_back({heldE, 15 * k * kDegree});
      break;
  }
  orbits.push_back(closest(options));
  orbits.insert(orbits.end(), options.begin(), options.end());
  return orbits;
}

}  // namespace

double radiusOf(double v) {
  return std::min(std::max(real::fabs(v), 1e-6), 1.0);
}

Binary binaryFrom(const Problem& problem, const Params& q) {
  Binary b;
  b.inclination = foldInto(q[kI], 90) * kDegree;
  b.radius1 = radiusOf(q[kR1]);
  b.radius2 = radiusOf(q[kR2]);
  b.luminosity1 = foldInto(q[kL1], 1);
  b.luminosity2 = 1 - b.luminosity1;
  switch (problem.orbit) {
    case OrbitForm::xy:
      b.eccentricity = std::min(real::sqrt(q[kA] * q[kA] + q[kB] * q[kB]), kMostEccentric);
      b.periapsis = real::atan2(q[kB], q[kA]);
      break;
    case OrbitForm::eccentricityOnly:
      b.eccentricity = std::min(real::fabs(q[kA]), kMostEccentric);
      b.periapsis = q[kB] * kDegree;
      break;
    default:
      b.eccentricity = q[kA];
      b.periapsis = q[kB] * kDegree;
      break;
  }
  return b;
}

void modelFlux(const Problem& problem, const Series& series, const Params& q, double* out) {
  const LightModel light(binaryFrom(problem, q));
  for (std::size_t j = 0; j < series.phase.size(); ++j) {
    out[j] =
        q[kScale] * light.meanFlux(series.phase[j] - q[kOffset], problem.width, problem.samples);
  }
}

void residuals(const Problem& problem, const Series& series, const Params& q, double* out) {
  modelFlux(problem, series, q, out);
  for (std::size_t j = 0; j < series.phase.size(); ++j) {
    out[j] = (series.flux[j] - out[j]) * series.weight[j];
  }
}

double sumOfSquares(const Problem& problem, const Series& series, const Params& q) {
  std::vector<double> r(series.phase.size());
  residuals(problem, series, q, r.data());
  double sum = 0;
  for (const double v : r) sum += v * v;
  return sum;
}

double conjunctionGap(double e, double p) {
  // The forward anomaly is periapsis - pi/2 where star 2 passes in front, + pi/2 behind.
  const double front = meanAnomaly(p - real::pi / 2, e);
  const double behind = meanAnomaly(p + real::pi / 2, e);
  const double g = (behind - front) / (2 * real::pi);
  return g - real::floor(g);
}

Params searchStart(const Problem& problem, const Data& data, bool t0Given, double heldE,
                   double heldP) {
  const Series bins = binned(data.all);
  const Minima minima = minimaOf(bins);
  const double offset = t0Given ? 0.0 : minima.primary;
  const BinSearch search(problem, bins, offset);
  const std::vector<Orbit> orbits = orbitsToTry(problem, minima, heldE, heldP);

  // The grid: the sum of the radii from 0.01 to 0.9 in steps of a factor 1.2161, their ratio
  // from 1/5.96 to 5.96 in steps of 1.25 (either star may be the larger), and the impact
  // parameter of the conjunction in units of the sum from 0.05 to 0.98 (not 0: at an
  // inclination of exactly 90 degrees the light is even in it and the local fit may not move).
  constexpr int kSums = 24;
  constexpr int kRatios = 17;
  constexpr double kImpacts[] = {0.05, 0.2, 0.4, 0.55, 0.7, 0.8, 0.88, 0.94, 0.98};
  std::vector<double> sums;
  for (double s = 0.01; sums.size() < kSums; s *= 1.2161) sums.push_back(s);
  std::vector<double> ratios;
  double ratio = 1;
  for (int k = 0; k < kRatios / 2; ++k) ratio /= 1.25;
  for (int k = 0; k < kRatios; ++k, ratio *= 1.25) ratios.push_back(ratio);

  const auto geometry = [&](int is, int ik, int ib, Params& q) {
    const double s = sums[static_cast<std::size_t>(is)];
    const double k = ratios[static_cast<std::size_t>(ik)];
    q[kR1] = problem.heldRadius1.value_or(s / (1 + k));
    q[kR2] = problem.heldRadius2.value_or(s * k / (1 + k));
    const double c = kImpacts[ib] * (q[kR1] + q[kR2]);
    if (problem.heldInclination) {
      q[kI] = *problem.heldInclination;
    } else {
      if (c >= 1) return false;
      q[kI] = real::atan2(real::sqrt((1 - c) * (1 + c)), c) / kDegree;
    }
    return true;
  };

  std::vector<Candidate> pool;
  for (int is = 0; is < kSums; ++is) {
    for (int ik = 0; ik < kRatios; ++ik) {
      for (int ib = 0; ib < static_cast<int>(std::size(kImpacts)); ++ib) {
        Candidate c;
        c.cell = {is, ik, ib, 0};
        if (!geometry(is, ik, ib, c.q)) continue;
        setOrbit(problem, orbits.front().e, orbits.front().p, c.q);
        c.chiSquare = search.evaluate(c.q);
        pool.push_back(c);
      }
    }
  }
  // Other orbits at the best few geometries, then the local fit on the bins from the best
  // distinct starts. Either star may be the larger: a transit across the larger star and an
  // occultation of the smaller one by a larger, dimmer star can look much alike, and a coarse
  // grid may favour the wrong one of the two valleys, so each gets starts of its own.
  const auto ofEachKind = [](const std::vector<Candidate>& all, std::size_t count) {
    std::vector<Candidate> kinds[2];
    for (const Candidate& c : all) kinds[radiusOf(c.q[kR1]) < radiusOf(c.q[kR2])].push_back(c);
    std::vector<Candidate> chosen = bestDistinct(kinds[0], count);
    for (const Candidate& c : bestDistinct(kinds[1], count)) chosen.push_back(c);
    return chosen;
  };
  if (orbits.size() > 1) {
    for (const Candidate& best : ofEachKind(pool, 2)) {
      for (std::size_t o = 1; o < orbits.size(); ++o) {
        Candidate c = best;
        c.cell[3] = 2 * static_cast<int>(o);
        setOrbit(problem, orbits[o].e, orbits[o].p, c.q);
        c.chiSquare = search.evaluate(c.q);
        pool.push_back(c);
      }
    }
  }
  std::vector<Candidate> fitted;
  for (const Candidate& start : ofEachKind(pool, 4)) {
    Candidate c = start;
    c.q = localFit(problem, bins, start.q, &c.chiSquare);
    fitted.push_back(c);
  }
  std::stable_sort(fitted.begin(), fitted.end(), [](const Candidate& a, const Candidate& b) {
    return a.chiSquare < b.chiSquare;
  });
  Params best{};
  double bestChi = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < fitted.size() && k < 2; ++k) {
    double chi = 0;
    const Params q = localFit(problem, data.all, fitted[k].q, &chi);
    if (k == 0 || chi < bestChi) {
      bestChi = chi;
      best = q;
    }
  }
  return best;
}

Params fitAllPoints(const Problem& problem, Data& data, const Params& start, Loss loss,
                    FitResult& result) {
  const std::size_t n = data.all.phase.size();
  if (data.lossWeight.size() != n) data.lossWeight.assign(n, 1.0);
  Series series = data.all;
  for (std::size_t j = 0; j < n; ++j) series.weight[j] *= real::sqrt(data.lossWeight[j]);
  Params q = localFit(problem, series, start, nullptr);
  if (loss == Loss::squares) return q;
  // Iteratively reweighted: each point's weight from its residual in units of a robust
  // standard deviation (1.4826 times the median absolute residual).
  const double tuning = loss == Loss::huber ? 1.345 : 2.385;
  std::vector<double> r(n);
  for (int iteration = 0; iteration < 20; ++iteration) {
    residuals(problem, data.all, q, r.data());
    std::vector<double> absolute(n);
    for (std::size_t j = 0; j < n; ++j) absolute[j] = real::fabs(r[j]);
    const double spread = 1.4826 * median(absolute) * tuning;
    if (!(spread > 0)) break;
    double change = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double u = absolute[j] / spread;
      const double w = loss == Loss::huber ? (u <= 1 ? 1.0 : 1 / u) : 1 / (1 + u * u);
      change = std::max(change, real::fabs(w - data.lossWeight[j]));
      data.lossWeight[j] = w;
      series.weight[j] = data.all.weight[j] * real::sqrt(w);
    }
    q = localFit(problem, series, q, nullptr);
    if (change < 1e-3) break;
  }
  result.downWeighted = 0;
  for (const double w : data.lossWeight) result.downWeighted += w < 0.5 ? 1 : 0;
  return q;
}

Params exchangedStars(Problem& problem, const Params& q) {
  const Binary b = binaryFrom(problem, q);
  Params x = q;
  x[kR1] = q[kR2];
  x[kR2] = q[kR1];
  std::swap(problem.heldRadius1, problem.heldRadius2);
  const bool free1 = std::find(problem.free.begin(), problem.free.end(), kR1) != problem.free.end();
  const bool free2 = std::find(problem.free.begin(), problem.free.end(), kR2) != problem.free.end();
  if (free1 != free2) {
    for (int& k : problem.free) {
      if (k == kR1 || k == kR2) k = free2 ? kR1 : kR2;
    }
    std::sort(problem.free.begin(), problem.free.end());
  }
  x[kL1] = 1 - b.luminosity1;
  if (problem.heldLuminosity) problem.heldLuminosity = 1 - *problem.heldLuminosity;
  if (problem.orbit == OrbitForm::xy) {
    x[kA] = -q[kA];
    x[kB] = -q[kB];
  } else {
    x[kB] = q[kB] + 180;
  }
  x[kOffset] = q[kOffset] + conjunctionGap(b.eccentricity, b.periapsis);
  return x;
}

}  // namespace torvel::observe
