// SPDX-License-Identifier: MIT
// The command line of the page's computing worker (torvel-worker.js): the program's own
// commands (`model`, `fit`, ...) through runTorvel, and one more the page needs to draw a light
// curve before any fit:
//
//   fold FILE --period P --t0 T [--columns LIST] [--exposure SECONDS] [--set NAME=VALUE]...
//
// reads FILE with the observing library's reader (the rules and messages of `torvel fit`),
// folds every point on the ephemeris and writes CSV: a comment line with the counts, then
// time,phase,observed,error,model,residual, the model being the light of the --set system at
// the point (the mean over the exposure, as `torvel simulate` samples it) and the residual the
// observed less the model. Where the system cannot be modelled the last two fields are empty.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/cli.h"
#include "app/exit_status.h"
#include "app/settings.h"
#include "numeric/real.h"
#include "observe/folding.h"
#include "observe/light.h"
#include "observe/numbers.h"
#include "observe/reader.h"
#include "observe/simulate.h"
#include "output/buffered_output.h"
#include "output/quoted.h"

namespace {

using torvel::usageError;

// A number option's value, or the problem with it.
std::variant<double, std::string> numberOf(std::string_view option, const std::string& text) {
  const auto v = torvel::observe::readReal(text);
  if (!v) return std::string(option) + " takes a number, got " + torvel::platform::quoted(text);
  return *v;
}

int runFold(const std::vector<std::string>& args) {
  std::string file;
  std::string columns = "time,mag,error";
  std::string period;
  std::string t0;
  std::string exposure = "0";
  std::vector<std::string> settings;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool valued =
        a == "--period" || a == "--t0" || a == "--columns" || a == "--exposure" || a == "--set";
    if (valued) {
      if (i + 1 >= args.size()) return usageError(a + " needs a value");
      const std::string& v = args[++i];
      if (a == "--period") period = v;
      if (a == "--t0") t0 = v;
      if (a == "--columns") columns = v;
      if (a == "--exposure") exposure = v;
      if (a == "--set") settings.push_back(v);
    } else if (file.empty() && !a.starts_with("--")) {
      file = a;
    } else {
      return usageError("fold: unexpected " + torvel::platform::quoted(a));
    }
  }
  if (file.empty() || period.empty() || t0.empty()) {
    return usageError("fold takes FILE --period P --t0 T");
  }
  double numbers[3] = {};
  const std::pair<std::string_view, const std::string*> named[3] = {
      {"--period", &period}, {"--t0", &t0}, {"--exposure", &exposure}};
  for (int k = 0; k < 3; ++k) {
    auto v = numberOf(named[k].first, *named[k].second);
    if (auto* problem = std::get_if<std::string>(&v)) return usageError(*problem);
    numbers[k] = std::get<double>(v);
  }
  const double p = numbers[0];
  const double epoch = numbers[1];
  const double seconds = numbers[2];
  if (auto problem = torvel::observe::badEphemeris(p, epoch)) return usageError(*problem);
  if (!(torvel::real::isFinite(seconds) && seconds >= 0)) {
    return usageError("--exposure must be a finite number of seconds, 0 or more");
  }
  const torvel::observe::ParsedColumns choice = torvel::observe::parseColumns(columns);
  if (!choice.choice) return usageError(choice.error);
  auto parsed = torvel::parseSettings(settings, "--set");
  if (auto* problem = std::get_if<std::string>(&parsed)) return usageError(*problem);
  const auto system = torvel::systemOf(std::get<std::vector<torvel::ParameterSetting>>(parsed));

  torvel::observe::ObservedCurve curve;
  try {
    curve = torvel::observe::readCurve(file, *choice.choice);
  } catch (const torvel::observe::ReadError& e) {
    return usageError(e.what());
  }
  using torvel::observe::formatReal;
  std::string out = "# points " + std::to_string(curve.points.size()) + ", missing " +
                    std::to_string(curve.missing) + ", flagged " + std::to_string(curve.flagged) +
                    "\n" + "time,phase,observed,error,model,residual\n";
  const auto* binary = std::get_if<torvel::observe::Binary>(&system);
  std::optional<torvel::observe::LightModel> light;
  if (binary) light.emplace(*binary);
  const int samples = binary ? torvel::observe::exposureSamples(*binary, p, seconds) : 1;
  const double width = seconds / 86400 / p;
  for (const torvel::observe::Observation& o : curve.points) {
    const double phase = torvel::observe::phaseOf(o.time, p, epoch);
    out += formatReal(o.time) + ',' + formatReal(phase) + ',' + formatReal(o.flux) + ',' +
           formatReal(o.error) + ',';
    if (binary) {
      const double model = light->meanFlux(phase, width, samples);
      out += formatReal(model) + ',' + formatReal(o.flux - model);
    } else {
      out += ',';
    }
    out += '\n';
  }
  try {
    torvel::platform::CommandOutput written(stdout);
    written.add(out);
    written.finish();
  } catch (const torvel::platform::OutputRefused& refused) {
    return torvel::platform::outputRefused(refused.error, "the folded points", stderr);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "fold") {
    // Nothing but a lack of memory throws here; it is said, as the command line's own are.
    try {
      return runFold(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& e) {
      std::fputs("torvel: fold: ", stderr);
      std::fputs(e.what(), stderr);
      std::fputs("\n", stderr);
      return 1;
    }
  }
  return torvel::runTorvel(argc, argv);
}
