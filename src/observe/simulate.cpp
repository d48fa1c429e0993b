// SPDX-License-Identifier: MIT
#include "observe/simulate.h"

#include <cstddef>

#include "numeric/bit_cast.h"
#include "numeric/decimal.h"
#include "numeric/numeric.h"
#include "numeric/real.h"
#include "observe/folding.h"
#include "observe/numbers.h"
#include "observe/random.h"

namespace torvel::observe {
namespace {

// Turns simulation options into synthetic flux points and prints them as text. simulate() checks
// the options, settles the list of times, then walks it once: each time is folded to a phase,
// LightModel gives the mean flux there, and scaled noise is added. Its points hold flux even when
// magnitudes are asked for; writeObservations() converts them through asMagnitude() while
// printing. Noise and gaps start from different states made from the one seed, so turning gaps on
// does not shift the noise.
constexpr double kMinutesPerDay = 1440;
constexpr double kSecondsPerDay = 86400;
constexpr int kMaxExposureSamples = 4096;
constexpr std::uint64_t kGapStream = 0x5851f42d4c957f2dULL;
// 2.5 / ln 10, the magnitude's change per relative change of flux.
constexpr double kPogson = 1.0857362047581296;
// Compared after a whole row is appended, so a piece can run slightly past 65536 bytes but does
// not split a row.
constexpr std::size_t kChunk = 1 << 16;

bool finite(double v) {
  return real::isFinite(v);
}

// Where the sample times come from, with the grid's count worked out once.
struct Grid {
  double step = 0;  // days
  long count = 0;
};

// Counts the steps that fit in the span, plus one for t0 itself: a span of 1 day at 30 minutes
// gives 48 steps and 49 points.
Grid gridOf(const SimulationOptions& o) {
  const double step = o.cadence / kMinutesPerDay;
  const double steps = o.span / step + 1e-9;
  // Written as a negation so that NaN (0 / 0 when a tiny cadence underflows) and infinity are
  // refused too, before the cast to long.
  if (!(steps < static_cast<double>(kMaxSimulatedPoints))) {
    throw SimulationError("--span and --cadence give more than " +
                          std::to_string(kMaxSimulatedPoints) +
                          " points; make the span shorter or the cadence longer");
  }
  return {step, static_cast<long>(real::floor(steps)) + 1};
}

std::vector<double> sampleTimes(const SimulationOptions& o) {
  if (o.times) return *o.times;
  const Grid grid = gridOf(o);
  std::vector<double> times(static_cast<std::size_t>(grid.count));
  for (long k = 0; k < grid.count; ++k) {
    // Multiplying k by the step, rather than adding steps up, keeps rounding errors from
    // accumulating along the grid.
    times[static_cast<std::size_t>(k)] = o.t0 + static_cast<double>(k) * grid.step;
  }
  return times;
}

// The blocks of time left out (see the header): for each stretch of at most a day, whether a
// time falls in its block.
class Gaps {
 public:
  // Given times may be in any order, so both ends are searched for. The early returns leave
  // stretches_ at 0, which leftOut() reads as no gaps.
  Gaps(const std::vector<double>& times, double fraction, std::uint64_t seed)
      : fraction_(fraction), seed_(seed ^ kGapStream) {
    if (times.empty() || fraction == 0) return;
    first_ = times.front();
    double last = first_;
    for (const double t : times) {
      if (t < first_) first_ = t;
      if (t > last) last = t;
    }
    const double cover = last - first_;
    if (!(cover > 0)) return;
    // ceil(cover), kept where a stretch index stays exact.
    double n = -real::floor(-cover);
    if (n > 0x1p52) n = 0x1p52;
    stretches_ = n;
    // A cover of 2.5 days gives n = 3 and stretches of about 0.833 day.
    length_ = cover / n;
  }

  // The answer depends on t and the fixed members alone, so calls may come in any order.
  bool leftOut(double t) const {
    if (stretches_ == 0) return false;
    double k = real::floor((t - first_) / length_);
    // The last time gives k equal to stretches_, one past the end; it belongs to the final
    // stretch.
    if (k > stretches_ - 1) k = stretches_ - 1;
    if (k < 0) k = 0;
    // Multiplying the generator's increment by the index jumps straight to this stretch's output;
    // unsigned overflow wraps just as repeated additions would.
    const auto index = static_cast<std::uint64_t>(k);
    // The (index+1)-th SplitMix64 output from the gaps' seed.
    std::uint64_t state = seed_ + index * 0x9e3779b97f4a7c15ULL;
    const double u = uniformOf(splitMix64(state));
    // Scaling by 1 - fraction_ keeps the block inside its stretch: with fraction 0.25, length 1
    // and u 0.4 it runs from 0.3 to 0.55 of the stretch.
    const double start = first_ + k * length_ + u * (1 - fraction_) * length_;
    return t >= start && t < start + fraction_ * length_;
  }

 private:
  double fraction_;
  std::uint64_t seed_;
  double first_ = 0;
  double stretches_ = 0;
  double length_ = 0;
};

// Replaces control bytes, since a newline in a setting would end the `#` line and leave the rest
// looking like data.
std::string printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes; the
    // cast lets UTF-8 text through.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return out;
}

}  // namespace

void checkSimulation(const SimulationOptions& o) {
  if (const auto why = unmodelled(o.binary)) throw SimulationError(*why);
  if (!(finite(o.period) && o.period > 0)) {
    throw SimulationError("--period must be a finite number of days greater than 0");
  }
  if (!finite(o.t0)) throw SimulationError("--t0 must be a finite number of days");
  if (!(finite(o.noise) && o.noise >= 0)) {
    throw SimulationError("--noise must be a finite number, 0 or more");
  }
  if (!(finite(o.exposure) && o.exposure >= 0)) {
    throw SimulationError("--exposure must be a finite number of seconds, 0 or more");
  }
  // Needs no finite() call: NaN and the infinities already fail these bounds.
  if (!(o.gaps >= 0 && o.gaps < 1)) {
    throw SimulationError("--gaps must be a fraction at least 0 and below 1");
  }
  if (o.times) {
    if (o.times->empty()) throw SimulationError("no sample times were given");
    if (o.times->size() > static_cast<std::size_t>(kMaxSimulatedPoints)) {
      throw SimulationError("more than " + std::to_string(kMaxSimulatedPoints) +
                            " sample times were given");
    }
    for (std::size_t i = 0; i < o.times->size(); ++i) {
      if (!finite((*o.times)[i])) {
        throw SimulationError("sample time " + std::to_string(i + 1) + " is not a finite number");
      }
    }
  } else {
    if (!(finite(o.span) && o.span >= 0)) {
      throw SimulationError("--span must be a finite number of days, 0 or more");
    }
    if (!(finite(o.cadence) && o.cadence > 0)) {
      throw SimulationError("--cadence must be a finite number of minutes greater than 0");
    }
    // Called only for its exception when the grid is too large; the result is dropped.
    gridOf(o);
  }
}

// With period 1 day, exposure 1800 s, smaller radius 0.1 and a circular orbit, the width is
// 0.02083 and the spacing 1e-4, giving 209 samples.
int exposureSamples(const Binary& b, double period, double exposure) {
  if (!(exposure > 0)) return 1;
  const double width = exposure / kSecondsPerDay / period;
  const double smaller = b.radius1 < b.radius2 ? b.radius1 : b.radius2;
  const double spacing = 1e-3 * smaller * real::sqrt(1 - b.eccentricity);
  const double n = -real::floor(-width / spacing);
  // Also catches an infinite or NaN count, as from a zero spacing, before the cast to int.
  if (!(n < kMaxExposureSamples)) return kMaxExposureSamples;
  return n < 1 ? 1 : static_cast<int>(n);
}

std::vector<Observation> simulate(const SimulationOptions& o) {
  checkSimulation(o);
  const std::vector<double> times = sampleTimes(o);
  const LightModel light(o.binary);
  const int samples = exposureSamples(o.binary, o.period, o.exposure);
  const double width = o.exposure / kSecondsPerDay / o.period;
  const Gaps gaps(times, o.gaps, o.seed);
  Random random(o.seed);
  std::vector<Observation> points;
  points.reserve(times.size());
  for (const double t : times) {
    const double cycles = (t - o.t0) / o.period;
    if (!finite(cycles)) {
      throw SimulationError("--period is too short for the times: a phase is not a finite number");
    }
    // Drawn before the gap test, so a time left out still uses up its deviate and later points
    // keep theirs.
    const double deviate = o.noise > 0 ? random.gaussian() : 0;
    if (gaps.leftOut(t)) continue;
    const double model = light.meanFlux(phaseOf(t, o.period, o.t0), width, samples);
    points.push_back({t, o.noise > 0 ? model + o.noise * deviate : model, o.noise});
  }
  return points;
}

void writeObservations(const SimulationOptions& o, const std::vector<Observation>& points,
                       const std::function<void(std::string_view)>& write) {
  const Binary& b = o.binary;
  const auto num = [](double v) { return formatReal(v); };
  long unmeasurable = 0;
  if (o.mag) {
    // Counted ahead because the header precedes the rows. The test matches asMagnitude()'s, NaN
    // included, so the count equals the rows skipped.
    for (const Observation& p : points) unmeasurable += p.flux > 0 ? 0 : 1;
  }
  std::string text = "# torvel simulate: synthetic observations of an eclipsing binary\n";
  text += "# settings:";
  if (o.settings.empty()) text += " none, the program's defaults";
  for (const std::string& s : o.settings) text += " --set " + printable(s);
  text += "\n# system: radius1 " + num(b.radius1) + ", radius2 " + num(b.radius2) +
          ", inclination " + num(b.inclination) + " rad, eccentricity " + num(b.eccentricity) +
          ", periapsis " + num(b.periapsis) + " rad, luminosity1 " + num(b.luminosity1) +
          ", luminosity2 " + num(b.luminosity2) + "\n";
  text += "# --period " + num(o.period) + " --t0 " + num(o.t0);
  if (o.times) {
    text += " --times (" + std::to_string(o.times->size()) + " given)";
  } else {
    text += " --span " + num(o.span) + " --cadence " + num(o.cadence);
  }
  text += " --noise " + num(o.noise) + " --seed " + std::to_string(o.seed) + " --exposure " +
          num(o.exposure) + " --gaps " + num(o.gaps) + (o.mag ? " --mag" : "") + "\n";
  if (o.exposure > 0) {
    text += "# each exposure averaged over " +
            std::to_string(exposureSamples(b, o.period, o.exposure)) + " instants\n";
  }
  if (unmeasurable > 0) {
    text += "# " + std::to_string(unmeasurable) +
            " points whose noisy flux is not above 0 have no magnitude and are left out\n";
  }
  text += o.mag ? "# columns: time,mag,error (days; magnitude relative to the light out of "
                  "eclipse, and its error)\n"
                : "# columns: time,flux,error (days; flux relative to the light out of "
                  "eclipse, and its error)\n";
  // Caches the last error's text. Comparing bits instead of values lets a repeated NaN match and
  // keeps -0 apart from 0.
  double lastError = 0;
  std::string lastErrorText = num(lastError);
  for (const Observation& p : points) {
    double value = p.flux;
    double error = p.error;
    if (o.mag) {
      const auto m = asMagnitude(p);
      if (!m) continue;
      value = m->flux;
      error = m->error;
    }
    // The error is the same on every row of flux: its text is made once.
    if (!(bitCast<std::uint64_t>(error) == bitCast<std::uint64_t>(lastError))) {
      lastError = error;
      lastErrorText = num(error);
    }
    text += num(p.time);
    text += ' ';
    text += num(value);
    text += ' ';
    text += lastErrorText;
    text += '\n';
    if (text.size() >= kChunk) {
      write(text);
      // The buffer is reused, so `write` must be done with the piece, or have copied it, when it
      // returns.
      text.clear();
    }
  }
  if (!text.empty()) write(text);
}

void writeObservations(const SimulationOptions& o, const std::vector<Observation>& points,
                       std::ostream& out) {
  writeObservations(o, points, [&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    // Throwing from the callback stops the row loop at the first piece that fails.
    if (!out) throw SimulationError("the observations could not be written");
  });
}

// The result carries the magnitude in its flux field. A flux of 0.5 with error 0.01 gets a
// magnitude error of 1.0857 * 0.01 / 0.5, about 0.0217.
std::optional<Observation> asMagnitude(const Observation& point) {
  if (!(point.flux > 0)) return std::nullopt;
  return Observation{point.time, deltaMag(point.flux), kPogson * point.error / point.flux};
}

}  // namespace torvel::observe
