// SPDX-License-Identifier: MIT
// Synthetic observations of an eclipsing binary: the light of the model at chosen times, with
// Gaussian noise from a seeded generator (observe/random.h), averaged over each exposure and
// with gaps as an observing season has them, written as text that the observed-curve reader
// reads back. Every number is the same on every build, so a seed names one file for good.
//
// The sample times are either a regular grid, t0 + k * cadence (k = 0, 1, ... while
// k * cadence is at most the span, allowing 1e-9 of a step for rounding), or the times given.
// The phase of a time t is frac((t - t0) / period), 0 at mid primary eclipse.
//
// Noise: the flux at the k-th sample time (in the order of the times, gaps or not) is the
// model's plus noise * g_k, g_k the k-th Gaussian deviate of Random(seed); its error is
// noise. Noise 0 draws nothing and gives the model's flux with error 0.
//
// Exposure: the model is averaged over the exposure (centred on the sample time) by the
// midpoint rule, LightModel::meanFlux, on exposureSamples points (see there).
//
// Gaps: the time the samples cover, from the first to the last, is cut into n equal stretches
// of at most one day (n = ceil(cover in days), at least 1); in each stretch one block of
// gaps * (its length) is left out, as a night or a cloudy spell would be, its start at
// u_k * (1 - gaps) of the stretch's length from the stretch's start, where u_k is the uniform
// deviate of the (k+1)-th SplitMix64 output from the state seed ^ 0x5851f42d4c957f2d (so the
// same stretch gets the same gap whatever the other times are). A sample is left out when
// start <= t < start + gaps * length. Gaps leave the kept samples' values as they are without
// gaps: the file with gaps is the file without them less some rows. When all the samples fall
// on one time, nothing is left out.
//
// Magnitudes: m = -2.5 log10(flux), 0 out of eclipse, with the error 2.5 / ln 10 * error /
// flux. A noisy flux that is not above 0 has no magnitude: those rows are left out, and the
// header says how many.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "observe/light.h"
#include "observe/observations.h"

namespace torvel::observe {

struct SimulationOptions {
  Binary binary;
  // The settings the system was made with, as typed (NAME=VALUE), for the file's header.
  std::vector<std::string> settings;
  double period = 0;  // days
  double t0 = 0;      // days, the time of a mid primary eclipse
  // The grid, used when `times` holds nothing.
  double span = 0;                           // days
  double cadence = 0;                        // minutes
  std::optional<std::vector<double>> times;  // days
  double noise = 0;                          // the standard deviation in flux
  std::uint64_t seed = 0;
  double exposure = 0;  // seconds; 0 is an instantaneous sample
  double gaps = 0;      // the fraction of the time left out, in [0, 1)
  bool mag = false;     // magnitudes instead of flux
};

// A bad option, or a file that could not be written: what() is the sentence to show.
class SimulationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most sample times one file takes.
inline constexpr long kMaxSimulatedPoints = 10'000'000;

// Throws SimulationError for the first option that cannot be used (before anything is
// computed or written).
void checkSimulation(const SimulationOptions& options);

// The number of midpoint samples over an exposure of `exposure` seconds. The midpoint rule's
// error grows with the square of the sample spacing h (in phase) times the curvature of the
// light curve, which is largest as the smaller star crosses the limb of the other: roughly
// (2 pi / r)^2 times the depth for the smaller radius r, over (1 - e) for the faster passage
// at periapsis. The spacing is at most 1e-3 * r * sqrt(1 - e), so that a mean is within a few
// 1e-6 of the exact one (3.2e-6 at worst against four times as many samples, for periods of
// half a day and three days, exposures of 2 and 30 minutes, circular to e = 0.9), well below
// the noise of real photometry (1e-4 and more). At most 4096 samples; 1 for no exposure.
int exposureSamples(const Binary& b, double period, double exposure);

// The observations, in the order of the sample times (the times in the gaps left out).
std::vector<Observation> simulate(const SimulationOptions& options);

// A point as writeObservations writes it with magnitudes: the magnitude in place of the flux and
// its error; nothing when the flux is not above 0.
std::optional<Observation> asMagnitude(const Observation& point);

// The observations as text: `#` lines naming what made them and the columns, then one row a
// point, `time flux error` (or `time mag error`), separated by spaces. The text goes to `write`
// in pieces of some 64 KiB.
void writeObservations(const SimulationOptions& options, const std::vector<Observation>& points,
                       const std::function<void(std::string_view)>& write);
// The same to a stream; a failed write throws SimulationError.
void writeObservations(const SimulationOptions& options, const std::vector<Observation>& points,
                       std::ostream& out);

}  // namespace torvel::observe
