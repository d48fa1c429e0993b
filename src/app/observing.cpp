// SPDX-License-Identifier: MIT
#include "app/observing.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <variant>

#include "app/exit_status.h"
#include "app/settings.h"
#include "numeric/numeric.h"
#include "observe/folding.h"
#include "observe/light.h"
#include "observe/numbers.h"
#include "output/buffered_output.h"
#include "output/quoted.h"
#include "screen/error_line.h"

namespace torvel {
namespace {

// The most phases `--samples` asks for: 100 million rows, some 5 GB of CSV.
constexpr long kMaxSamples = 100'000'000;

void declareSettings(CLI::App& command, ObservingTexts& texts) {
  command
      .add_option("--set", texts.settings,
                  "Set a parameter, NAME=VALUE, as 'torvel curve --set' does (repeatable, in "
                  "order)")
      ->type_name("NAME=VALUE");
}

// The system the settings give, by the program's own rules for a typed value (the exchange of
// the stars included); a problem when the program could not compute it or the light at a phase
// cannot be.
std::variant<observe::Binary, std::string> systemOf(const std::vector<ParameterSetting>& settings) {
  try {
    Simulation sim;
    for (const ParameterSetting& s : settings) sim.apply(s.number, s.value);
    const observe::Binary binary = observe::binaryOf(sim.parameters());
    if (auto why = observe::unmodelled(binary))
      return "the parameters have no light curve: " + *why;
    return binary;
  } catch (const RunError& e) {
    return "the parameters stop the program with error " + std::to_string(e.number()) + " (" +
           std::string(screen::errorExplanation(e.code())) + ")";
  }
}

std::optional<double> realOption(const std::string& name, const std::string& text,
                                 std::string& problem) {
  auto v = observe::readReal(text);
  if (!v) problem = name + " takes a number, got " + platform::quoted(text);
  return v;
}

// The numbers of a file, one a line (the first field; blank lines and # comments skipped).
std::variant<std::vector<double>, std::string> readNumbers(const std::string& path) {
  std::ifstream in(path);
  if (!in) return "cannot read " + platform::quoted(path) + ": " + std::strerror(errno);
  std::vector<double> values;
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::size_t start = line.find_first_not_of(" \t\r,");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t end = line.find_first_of(" \t\r,", start);
    const std::string field = line.substr(start, end == std::string::npos ? end : end - start);
    const auto v = observe::readReal(field);
    if (!v) {
      return platform::printable(path, 200) + ":" + std::to_string(number) +
             ": not a number: " + platform::quoted(field);
    }
    values.push_back(*v);
  }
  if (in.bad()) return "cannot read " + platform::quoted(path) + ": " + std::strerror(errno);
  return values;
}

int writeFailed(int error) {
  if (error == EPIPE) return 141;
  tell(std::string("cannot write to standard output: ") + std::strerror(error));
  return kOutputError;
}

void appendRow(std::string& out, const double* time, double phase, double flux) {
  if (time != nullptr) {
    out += observe::formatReal(*time);
    out += ',';
  }
  out += observe::formatReal(phase);
  out += ',';
  out += observe::formatReal(flux);
  out += ',';
  // No magnitude where no light arrives.
  if (flux > 0) out += observe::formatReal(observe::deltaMag(flux));
  out += '\n';
}

}  // namespace

CLI::App* declareModelCommand(CLI::App& app, ObservingTexts& texts) {
  CLI::App* model = app.add_subcommand(
      "model",
      "Write the light of a parameter set at any phase to standard output as CSV: phase 0 at "
      "mid primary eclipse, time by Kepler's equation, flux 1 out of eclipse.");
  declareSettings(*model, texts);
  model->add_option("--samples", texts.samples, "This many phases evenly spaced from 0")
      ->type_name("N");
  model->add_option("--phases", texts.phases, "The phases in a file, one a line")
      ->type_name("FILE");
  model->add_option("--times", texts.times, "The times in a file, one a line (with --period, --t0)")
      ->type_name("FILE");
  model->add_option("--period", texts.period, "The orbital period, in the times' unit")
      ->type_name("P");
  model->add_option("--t0", texts.t0, "The time of a primary minimum")->type_name("T0");
  return model;
}

std::variant<ModelOptions, std::string> modelOptions(const ObservingTexts& texts) {
  ModelOptions options;
  for (const std::string& text : texts.settings) {
    std::string problem;
    auto setting = parseSetting(text, "--set", problem);
    if (!setting) return problem;
    options.settings.push_back(*setting);
  }
  const int sources = !texts.samples.empty() + !texts.phases.empty() + !texts.times.empty();
  if (sources != 1) return std::string("torvel model takes one of --samples, --phases and --times");
  if (!texts.samples.empty()) {
    const auto n = observe::readReal(texts.samples);
    if (!n || *n != static_cast<double>(static_cast<long>(*n)) || *n < 1 || *n > kMaxSamples) {
      return "--samples takes a whole number from 1 to " + std::to_string(kMaxSamples) + ", got " +
             platform::quoted(texts.samples);
    }
    options.samples = static_cast<long>(*n);
  }
  options.phasesFile = texts.phases;
  options.timesFile = texts.times;
  if (texts.times.empty()) {
    if (!texts.period.empty() || !texts.t0.empty()) {
      return std::string("--period and --t0 go with --times");
    }
    return options;
  }
  if (texts.period.empty() || texts.t0.empty()) {
    return std::string("--times needs --period and --t0");
  }
  std::string problem;
  const auto period = realOption("--period", texts.period, problem);
  if (!period) return problem;
  if (!(*period > 0))
    return "--period must be greater than 0, got " + platform::quoted(texts.period);
  const auto t0 = realOption("--t0", texts.t0, problem);
  if (!t0) return problem;
  options.period = *period;
  options.t0 = *t0;
  return options;
}

int runModel(const ModelOptions& options) {
  auto system = systemOf(options.settings);
  if (auto* problem = std::get_if<std::string>(&system)) return usageError(*problem);
  const observe::LightModel light(std::get<observe::Binary>(system));

  std::vector<double> values;
  if (!options.phasesFile.empty() || !options.timesFile.empty()) {
    auto read = readNumbers(options.phasesFile.empty() ? options.timesFile : options.phasesFile);
    if (auto* problem = std::get_if<std::string>(&read)) return usageError(*problem);
    values = std::move(std::get<std::vector<double>>(read));
  }
  // A reader that goes away shows as EPIPE, which ends the command quietly.
  std::signal(SIGPIPE, SIG_IGN);
  platform::BufferedOutput out(stdout);
  const bool times = !options.timesFile.empty();
  out.text() += times ? "time,phase,flux,deltaMag\n" : "phase,flux,deltaMag\n";
  const long count = options.samples > 0 ? options.samples : static_cast<long>(values.size());
  for (long k = 0; k < count; ++k) {
    double phase = 0;
    if (options.samples > 0) {
      phase = static_cast<double>(k) / static_cast<double>(options.samples);
    } else if (times) {
      phase = observe::phaseOf(values[static_cast<std::size_t>(k)], options.period, options.t0);
    } else {
      phase = values[static_cast<std::size_t>(k)];
    }
    appendRow(out.text(), times ? &values[static_cast<std::size_t>(k)] : nullptr, phase,
              light.flux(phase));
    if (!out.flushIfFull()) return writeFailed(out.error());
  }
  if (!out.flush()) return writeFailed(out.error());
  return 0;
}

}  // namespace torvel
