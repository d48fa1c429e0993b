// SPDX-License-Identifier: MIT
#include "observe/light.h"

#include <limits>

#include "numeric/real.h"

namespace torvel::observe {
namespace {

constexpr double kTwoPi = 2 * real::pi;

// v reduced to [-pi, pi).
double reduceAngle(double v) {
  return v - kTwoPi * real::floor(v / kTwoPi + 0.5);
}

}  // namespace

Binary binaryOf(const SystemParameters& params) {
  const double a = params.semimajorAxis;
  return {params.radius1 / a, params.radius2 / a, params.inclination, params.eccentricity,
          params.periapsis,   params.luminosity1, params.luminosity2};
}

std::optional<std::string> unmodelled(const Binary& b) {
  const auto finite = [](double v) { return real::isFinite(v); };
  if (!finite(b.radius1) || !finite(b.radius2) || !finite(b.inclination) ||
      !finite(b.eccentricity) || !finite(b.periapsis) || !finite(b.luminosity1) ||
      !finite(b.luminosity2)) {
    return "a parameter is not a finite number";
  }
  if (!(b.eccentricity >= 0 && b.eccentricity < 1)) {
    return "the eccentricity must be at least 0 and below 1 for an orbit in time";
  }
  if (!(b.radius1 > 0 && b.radius2 > 0)) return "both radii must be greater than 0";
  if (!(b.luminosity1 >= 0 && b.luminosity1 <= 1 && b.luminosity2 >= 0 && b.luminosity2 <= 1)) {
    return "the luminosity of star 1 must be between 0 and 1";
  }
  if (!(b.luminosity1 * b.radius1 * b.radius1 + b.luminosity2 * b.radius2 * b.radius2 > 0)) {
    return "the two stars give no light";
  }
  return std::nullopt;
}

double overlapArea(double d, double r1, double r2) {
  if (r1 < r2) {
    const double t = r1;
    r1 = r2;
    r2 = t;
  }
  if (d >= r1 + r2) return 0;
  if (d <= r1 - r2) return real::pi * r2 * r2;
  // The common chord: its distance x1 from the centre of the larger disc and its half-length
  // h, from the triangle of d, r1 and r2 (Heron's form, whose factors keep their accuracy near
  // the touching points). The overlap is the two circular sectors less the kite between the
  // centres and the ends of the chord; each sector's half-angle comes from atan2, accurate for
  // thin and for nearly full segments alike.
  const double product = ((r1 + r2) - d) * (d + (r1 - r2)) * (d - (r1 - r2)) * ((r1 + r2) + d);
  const double h = real::sqrt(product > 0 ? product : 0) / (2 * d);
  const double x1 = (d * d + (r1 - r2) * (r1 + r2)) / (2 * d);
  const double x2 = d - x1;
  const double half1 = real::atan2(h, x1);
  const double half2 = real::atan2(h, x2);
  return r1 * r1 * half1 + r2 * r2 * half2 - d * h;
}

double eccentricAnomaly(double meanAnomaly, double e) {
  if (e == 0) return meanAnomaly;
  // Newton's iteration from Danby's start, which converges for every eccentricity below 1.
  double E = meanAnomaly + (meanAnomaly < 0 ? -0.85 : 0.85) * e;
  for (int i = 0; i < 64; ++i) {
    double s = 0;
    double c = 0;
    real::sincos(E, s, c);
    const double step = (E - e * s - meanAnomaly) / (1 - e * c);
    E -= step;
    if (real::fabs(step) <= 0x1p-52 * (1 + real::fabs(E))) break;
  }
  return E;
}

double deltaMag(double flux) {
  if (!(flux > 0)) return std::numeric_limits<double>::quiet_NaN();
  // Adding 0 turns the -0 of a full flux into 0.
  return -2.5 * real::log10(flux) + 0.0;
}

LightModel::LightModel(const Binary& b) : b_(b) {
  real::sincos(b.inclination, sinI_, cosI_);
  real::sincos(b.periapsis, sinW_, cosW_);
  rootOneMinusE2_ = real::sqrt((1 - b.eccentricity) * (1 + b.eccentricity));
  totalLight_ =
      real::pi * (b.luminosity1 * b.radius1 * b.radius1 + b.luminosity2 * b.radius2 * b.radius2);
  nuZero_ = findPhaseZero();
  meanZero_ = meanAnomalyOf(nuZero_);
}

Occultation LightModel::occultationAt(double r, double sinPhi, double cosPhi) const {
  const double x = r * cosPhi;
  const double y = r * cosI_ * sinPhi;
  const double z = r * sinI_ * sinPhi;  // star 2 less star 1; larger is nearer the viewer
  const double d = real::sqrt(x * x + y * y);
  // Star 2 is behind when it is farther than star 1; at equal depths star 1 counts as behind.
  return {overlapArea(d, b_.radius1, b_.radius2), !(z < 0)};
}

double LightModel::fluxAt(double r, double sinPhi, double cosPhi) const {
  const Occultation o = occultationAt(r, sinPhi, cosPhi);
  if (o.overlap == 0) return 1;
  const double hidden = (o.star1Behind ? b_.luminosity1 : b_.luminosity2) * o.overlap;
  return (totalLight_ - hidden) / totalLight_;
}

double LightModel::fluxAtAnomaly(double trueAnomaly) const {
  double sinT = 0;
  double cosT = 0;
  real::sincos(trueAnomaly, sinT, cosT);
  const double e = b_.eccentricity;
  const double r = (1 - e * e) / (1 + e * cosT);
  // phi = trueAnomaly + periapsis.
  return fluxAt(r, sinT * cosW_ + cosT * sinW_, cosT * cosW_ - sinT * sinW_);
}

void LightModel::positionAt(double phase, double& r, double& sinPhi, double& cosPhi) const {
  const double e = b_.eccentricity;
  const double M = reduceAngle(meanZero_ + kTwoPi * (phase - real::floor(phase)));
  double sinE = 0;
  double cosE = 0;
  real::sincos(eccentricAnomaly(M, e), sinE, cosE);
  r = 1 - e * cosE;
  const double cosNu = (cosE - e) / r;
  const double sinNu = rootOneMinusE2_ * sinE / r;
  // phi = periapsis - nu: the program's anomaly is -nu.
  sinPhi = sinW_ * cosNu - cosW_ * sinNu;
  cosPhi = cosW_ * cosNu + sinW_ * sinNu;
}

double LightModel::flux(double phase) const {
  double r = 0;
  double sinPhi = 0;
  double cosPhi = 0;
  positionAt(phase, r, sinPhi, cosPhi);
  return fluxAt(r, sinPhi, cosPhi);
}

Occultation LightModel::occultation(double phase) const {
  double r = 0;
  double sinPhi = 0;
  double cosPhi = 0;
  positionAt(phase, r, sinPhi, cosPhi);
  return occultationAt(r, sinPhi, cosPhi);
}

double LightModel::meanFlux(double phase, double width, int samples) const {
  if (samples <= 1) return flux(phase);
  double sum = 0;
  for (int k = 0; k < samples; ++k) sum += flux(phase + width * ((k + 0.5) / samples - 0.5));
  return sum / samples;
}

double LightModel::meanAnomalyOf(double nu) const {
  return meanAnomaly(nu, b_.eccentricity);
}

double meanAnomaly(double nu, double e) {
  double s = 0;
  double c = 0;
  real::sincos(nu / 2, s, c);
  const double E = 2 * real::atan2(real::sqrt(1 - e) * s, real::sqrt(1 + e) * c);
  return E - e * real::sin(E);
}

double LightModel::skyDistanceSquared(double nu) const {
  const double e = b_.eccentricity;
  double sinPhi = 0;
  double cosPhi = 0;
  real::sincos(b_.periapsis - nu, sinPhi, cosPhi);
  const double r = (1 - e * e) / (1 + e * real::cos(nu));
  return r * r * (cosPhi * cosPhi + cosI_ * cosI_ * sinPhi * sinPhi);
}

// d/dnu of skyDistanceSquared, less a positive factor r^2: with phi = periapsis - nu and
// s = sin^2 i, d^2 = r^2 (1 - s sin^2 phi) and dr/dnu = r^2 e sin(nu) / p.
double LightModel::skyDistanceSlope(double nu) const {
  const double e = b_.eccentricity;
  const double p = 1 - e * e;
  double sinNu = 0;
  double cosNu = 0;
  real::sincos(nu, sinNu, cosNu);
  double sinPhi = 0;
  double cosPhi = 0;
  real::sincos(b_.periapsis - nu, sinPhi, cosPhi);
  const double r = p / (1 + e * cosNu);
  const double s = sinI_ * sinI_;
  return 2 * r * e * sinNu / p * (1 - s * sinPhi * sinPhi) + s * 2 * sinPhi * cosPhi;
}

// Phase 0 is the least projected distance near the conjunction where star 2 passes in front
// of star 1 (sin phi = 1 when sin i > 0); without an eclipse there, the conjunction itself.
double LightModel::findPhaseZero() const {
  const double front = sinI_ < 0 ? -1 : 1;
  const double conjunction = reduceAngle(b_.periapsis - front * real::pi / 2);
  constexpr int kSamples = 48;
  constexpr double kWidth = 0.6;  // radians either side of the conjunction
  int best = 0;
  double bestValue = 0;
  for (int k = 0; k <= kSamples; ++k) {
    const double nu = conjunction - kWidth + 2 * kWidth * k / kSamples;
    const double v = skyDistanceSquared(nu);
    if (k == 0 || v < bestValue) {
      best = k;
      bestValue = v;
    }
  }
  const double reach = b_.radius1 + b_.radius2;
  if (best == 0 || best == kSamples || bestValue >= reach * reach) return conjunction;
  // The slope rises through 0 between the neighbours of the least sample: bisect it.
  double lo = conjunction - kWidth + 2 * kWidth * (best - 1) / kSamples;
  double hi = conjunction - kWidth + 2 * kWidth * (best + 1) / kSamples;
  if (!(skyDistanceSlope(lo) <= 0 && skyDistanceSlope(hi) >= 0)) return conjunction;
  for (int i = 0; i < 200; ++i) {
    const double mid = lo + (hi - lo) / 2;
    if (mid == lo || mid == hi) break;
    if (skyDistanceSlope(mid) < 0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo + (hi - lo) / 2;
}

}  // namespace torvel::observe
