// SPDX-License-Identifier: MIT
#include "app/observing.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <variant>

#include "app/exit_status.h"
#include "app/settings.h"
#include "numeric/numeric.h"
#include "observe/folding.h"
#include "observe/light.h"
#include "observe/numbers.h"
#include "output/buffered_output.h"
#include "output/output_file.h"
#include "output/quoted.h"

namespace torvel {
namespace {

// The most phases `--samples` asks for: 100 million rows, some 5 GB of CSV.
constexpr long kMaxSamples = 100'000'000;

// The parser writes into `texts` by reference, so the record must outlive the parse. Repeated
// options gather in the vector in the order typed, which is the order they are applied in.
void declareSettings(CLI::App& command, ObservingTexts& texts) {
  command
      .add_option("--set", texts.settings,
                  "Set a parameter, NAME=VALUE, as 'torvel curve --set' does (repeatable, in "
                  "order)")
      ->type_name("NAME=VALUE");
}

// An option of a command whose value is kept as text, to be read once all are known: its
// name, where the text goes, its help and how its value is written in the help.
struct TextOption {
  const char* name;
  // A pointer to a member, so a table can name a field without having a record at hand;
  // declareTexts joins it to the actual record.
  std::string ObservingTexts::*text;
  const char* help;
  const char* form;
};

// Binds each table entry to its field in `texts`. The table itself is needed only during the call,
// but the bound strings must live until parsing is done.
void declareTexts(CLI::App& command, ObservingTexts& texts,
                  std::initializer_list<TextOption> options) {
  for (const TextOption& o : options) {
    command.add_option(o.name, texts.*o.text, o.help)->type_name(o.form);
  }
}

// Fills `problem` only when the text is not a number; on success it is left as it was, so callers
// test the returned value and not the message.
std::optional<double> realOption(const std::string& name, const std::string& text,
                                 std::string& problem) {
  auto v = observe::readReal(text);
  if (!v) problem = name + " takes a number, got " + platform::quoted(text);
  return v;
}

// The numbers of a file, one a line (the first field; blank lines and # comments skipped).
std::variant<std::vector<double>, std::string> readNumbers(const std::string& path) {
  // The stream is tested at once, so a file that cannot be opened is told apart from an empty one,
  // which gives an empty list and no problem.
  std::ifstream in(path);
  if (!in) return "cannot read " + platform::quoted(path) + ": " + std::strerror(errno);
  std::vector<double> values;
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number in a message is the line's
    // real place in the file.
    ++number;
    // Commas count as separators along with blanks, and the carriage return is there for files
    // with CRLF line ends. A line of separators alone is skipped as blank.
    const std::size_t start = line.find_first_not_of(" \t\r,");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t end = line.find_first_of(" \t\r,", start);
    // For "0.25,1.5" start is 0 and end is 4, giving "0.25"; the rest of the line is ignored.
    // Where no separator follows, npos as the length takes everything to the end.
    const std::string field = line.substr(start, end == std::string::npos ? end : end - start);
    const auto v = observe::readReal(field);
    if (!v) {
      return platform::printable(path, 200) + ":" + std::to_string(number) +
             ": not a number: " + platform::quoted(field);
    }
    values.push_back(*v);
  }
  // Reaching the end of the file sets the end and fail bits but not the bad bit, so this catches a
  // read that broke off midway. Without it a partial list would pass as the whole file.
  if (in.bad()) return "cannot read " + platform::quoted(path) + ": " + std::strerror(errno);
  return values;
}

// The command's text written to standard output by `write`; the exit status of the writing.
template <typename Write>
int toStandardOutput(Write write) {
  // A reader that goes away shows as EPIPE, which ends the command quietly.
  std::signal(SIGPIPE, SIG_IGN);
  // `finish` stays inside the try, so a refusal thrown by it reaches the same handler as one
  // thrown by `write`. Other exceptions pass through to the caller.
  try {
    platform::CommandOutput out(stdout);
    write(out);
    out.finish();
  } catch (const platform::OutputRefused& refused) {
    return platform::outputRefused(refused.error, "", stderr);
  }
  return 0;
}

// An optional number option: nothing when not given, a problem when not a number.
std::optional<std::string> readOptional(const std::string& name, const std::string& text,
                                        double& value) {
  // An empty text stands for an option not given: `value` keeps the default it came with and no
  // problem is reported.
  if (text.empty()) return std::nullopt;
  std::string problem;
  const auto v = realOption(name, text, problem);
  if (!v) return problem;
  value = *v;
  return std::nullopt;
}

// Appends one CSV line to `out` without clearing it. A null `time` leaves the time column out, so
// the caller's header must match. With a flux of 0 or below the line ends in a comma, an empty
// last field that keeps the column count the same.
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

// Options are only declared here, as texts; modelOptions checks them afterwards, since which ones
// are needed depends on which others were given.
CLI::App* declareModelCommand(CLI::App& app, ObservingTexts& texts) {
  CLI::App* model = app.add_subcommand(
      "model",
      "Write the light of a parameter set at any phase to standard output as CSV: phase 0 at "
      "mid primary eclipse, time by Kepler's equation, flux 1 out of eclipse.");
  model->footer(
      "NAME is a parameter of torvel --set (inclination, periapsis, eccentricity, mass-ratio, "
      "radius1, radius2, luminosity1), applied in order by the program's rules. The columns: "
      "phase, flux, deltaMag, and time first with --times.");
  declareSettings(*model, texts);
  declareTexts(
      *model, texts,
      {{"--samples", &ObservingTexts::samples, "This many phases evenly spaced from 0", "N"},
       {"--phases", &ObservingTexts::phases, "The phases in a file, one a line", "FILE"},
       {"--times", &ObservingTexts::times, "The times in a file, one a line (with --period, --t0)",
        "FILE"},
       {"--period", &ObservingTexts::period, "The orbital period, in the times' unit", "P"},
       {"--t0", &ObservingTexts::t0, "The time of a primary minimum", "T0"}});
  return model;
}

// Checks the texts in a fixed order and returns the first problem found. A record that comes back
// names exactly one source of phases, which runModel relies on when it picks between them.
std::variant<ModelOptions, std::string> modelOptions(const ObservingTexts& texts) {
  ModelOptions options;
  auto settings = parseSettings(texts.settings, "--set");
  if (auto* problem = std::get_if<std::string>(&settings)) return *problem;
  options.settings = std::get<std::vector<ParameterSetting>>(std::move(settings));
  // Each comparison counts as 0 or 1, so the sum is the number of sources given: --samples with
  // --times makes 2 and is refused, as is 0.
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
  // Period and epoch serve only to turn times into phases, so without --times they are refused
  // rather than silently ignored, and with it both are required.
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
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // along with zero and negative values.
  if (!(*period > 0))
    return "--period must be greater than 0, got " + platform::quoted(texts.period);
  const auto t0 = realOption("--t0", texts.t0, problem);
  if (!t0) return problem;
  options.period = *period;
  options.t0 = *t0;
  return options;
}

// The parameters and any input file are read before the first byte is written, so a refused input
// leaves standard output empty. Rows are then computed and written one at a time, and the results
// are never all held in memory.
int runModel(const ModelOptions& options) {
  auto system = systemOf(options.settings);
  if (auto* problem = std::get_if<std::string>(&system)) return usageError(*problem);
  const observe::LightModel light(std::get<observe::Binary>(system));

  std::vector<double> values;
  if (!options.phasesFile.empty() || !options.timesFile.empty()) {
    // At most one of the two names is set, so whichever is not empty is read; with --samples
    // neither is, and `values` stays empty.
    auto read = readNumbers(options.phasesFile.empty() ? options.timesFile : options.phasesFile);
    if (auto* problem = std::get_if<std::string>(&read)) return usageError(*problem);
    values = std::move(std::get<std::vector<double>>(read));
  }
  const bool times = !options.timesFile.empty();
  // A file without any numbers gives a count of 0, and the output is then the header alone.
  const long count = options.samples > 0 ? options.samples : static_cast<long>(values.size());
  return toStandardOutput([&](platform::CommandOutput& out) {
    out.add(times ? "time,phase,flux,deltaMag\n" : "phase,flux,deltaMag\n");
    std::string row;
    for (long k = 0; k < count; ++k) {
      const auto index = static_cast<std::size_t>(k);
      double phase = 0;
      if (options.samples > 0) {
        // Dividing by the number of samples stops short of phase 1, which is phase 0 again: 4
        // samples give 0, 0.25, 0.5 and 0.75.
        phase = static_cast<double>(k) / static_cast<double>(options.samples);
      } else if (times) {
        phase = observe::phaseOf(values[index], options.period, options.t0);
      } else {
        phase = values[index];
      }
      row.clear();
      // The time is passed exactly when the header has a time column. `row` is cleared and reused,
      // which saves a new string for each line.
      appendRow(row, times ? &values[index] : nullptr, phase, light.flux(phase));
      out.add(row);
    }
  });
}

// Shares fields such as `period`, `t0` and `times` with the other commands' declarations; what is
// required of them for this command is settled in simulateOptions.
CLI::App* declareSimulateCommand(CLI::App& app, ObservingTexts& texts) {
  CLI::App* simulate = app.add_subcommand(
      "simulate",
      "Write synthetic observations of a parameter set to standard output, as text 'torvel "
      "fit' reads: the model at the sampled times, over each exposure, with seeded noise.");
  simulate->footer(
      "NAME is a parameter of torvel --set, applied in order by the program's rules. The same "
      "options and seed give the same file on every machine; torvel fit FILE --columns "
      "time,flux,error reads it (time,mag,error with --mag).");
  declareSettings(*simulate, texts);
  declareTexts(
      *simulate, texts,
      {{"--period", &ObservingTexts::period, "The orbital period, days", "P"},
       {"--t0", &ObservingTexts::t0, "The time of a primary minimum, days", "T0"},
       {"--span", &ObservingTexts::span, "Observe this many days from T0", "DAYS"},
       {"--cadence", &ObservingTexts::cadence, "One observation every so many minutes", "MINUTES"},
       {"--times", &ObservingTexts::times, "Observe at the times in a file, one a line", "FILE"},
       {"--noise", &ObservingTexts::noise, "Gaussian noise of this standard deviation in flux",
        "SIGMA"},
       {"--seed", &ObservingTexts::seed, "The noise's seed, a whole number (default 0)", "N"},
       {"--exposure", &ObservingTexts::exposure, "Integrate each point over this exposure",
        "SECONDS"},
       {"--gaps", &ObservingTexts::gaps, "Leave out this fraction of the time, in blocks",
        "FRACTION"}});
  simulate->add_flag("--mag", texts.mag, "Magnitudes instead of flux");
  return simulate;
}

// Settles which options go together first and reads the numbers after, so a wrong combination is
// reported ahead of a malformed value.
std::variant<SimulateOptions, std::string> simulateOptions(const ObservingTexts& texts) {
  SimulateOptions options;
  auto settings = parseSettings(texts.settings, "--set");
  if (auto* problem = std::get_if<std::string>(&settings)) return *problem;
  options.settings = std::get<std::vector<ParameterSetting>>(std::move(settings));
  // A reference into the record being returned: what is stored through `o` below lands in
  // `options.simulation`.
  observe::SimulationOptions& o = options.simulation;
  // The settings are kept as typed beside their parsed form, and travel with the simulation's
  // options to both simulate and writeObservations.
  o.settings = texts.settings;
  if (texts.period.empty() || texts.t0.empty()) {
    return std::string("torvel simulate needs --period and --t0");
  }
  const bool grid = !texts.span.empty() || !texts.cadence.empty();
  // True when both sides are equal, so it refuses two cases at once: a grid together with a times
  // file, and neither of them. Half a grid, such as --span alone, passes here if no file is given
  // and is caught by the next check.
  if (grid == !texts.times.empty()) {
    return std::string("torvel simulate takes either --span and --cadence or --times");
  }
  if (grid && (texts.span.empty() || texts.cadence.empty())) {
    return std::string("--span and --cadence go together");
  }
  // Pairs each option's name with its text and the field it fills. The order of the table decides
  // which malformed number is reported first.
  const std::pair<const char*, std::pair<const std::string*, double*>> numbers[] = {
      {"--period", {&texts.period, &o.period}}, {"--t0", {&texts.t0, &o.t0}},
      {"--span", {&texts.span, &o.span}},       {"--cadence", {&texts.cadence, &o.cadence}},
      {"--noise", {&texts.noise, &o.noise}},    {"--exposure", {&texts.exposure, &o.exposure}},
      {"--gaps", {&texts.gaps, &o.gaps}},
  };
  for (const auto& [name, where] : numbers) {
    if (auto problem = readOptional(name, *where.first, *where.second)) return *problem;
  }
  if (!texts.seed.empty()) {
    std::uint64_t seed = 0;
    for (const char c : texts.seed) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      // Tests for overflow before multiplying. With seed at 1844674407370955161, a last digit of 5
      // gives a limit of 1844674407370955161 and is accepted; a 6 lowers the limit to
      // 1844674407370955160 and is refused. Signs, blanks and points fail the digit test, and
      // texts over 20 characters are refused even if they are leading zeros.
      if (c < '0' || c > '9' || seed > (UINT64_MAX - digit) / 10 || texts.seed.size() > 20) {
        return "--seed takes a whole number from 0 to 18446744073709551615, got " +
               platform::quoted(texts.seed);
      }
      seed = seed * 10 + digit;
    }
    o.seed = seed;
  }
  o.mag = texts.mag;
  options.timesFile = texts.times;
  return options;
}

// Every point is computed before writing starts, so a simulation that is refused ends with the
// usage status and nothing on standard output.
int runSimulate(const SimulateOptions& options) {
  auto system = systemOf(options.settings);
  if (auto* problem = std::get_if<std::string>(&system)) return usageError(*problem);
  // A copy, because the options are const and the system and the times read from the file still
  // have to be filled in.
  observe::SimulationOptions o = options.simulation;
  o.binary = std::get<observe::Binary>(system);
  if (!options.timesFile.empty()) {
    auto read = readNumbers(options.timesFile);
    if (auto* problem = std::get_if<std::string>(&read)) return usageError(*problem);
    o.times = std::get<std::vector<double>>(std::move(read));
  }
  std::vector<observe::Observation> points;
  try {
    points = observe::simulate(o);
  } catch (const observe::SimulationError& e) {
    return usageError(e.what());
  }
  return toStandardOutput([&](platform::CommandOutput& out) {
    observe::writeObservations(o, points, [&out](std::string_view text) { out.add(text); });
  });
}

// Declares --set itself instead of through declareSettings, because its meaning differs here: it
// supplies values for parameters held with --fix.
CLI::App* declareFitCommand(CLI::App& app, ObservingTexts& texts) {
  CLI::App* fit = app.add_subcommand(
      "fit",
      "Fit the light curve in FILE (or - for standard input) from no starting guess, and "
      "report the parameters, their errors and the line that opens the result in the window.");
  fit->footer(
      "The report gives each parameter with its standard error, chi-square, the values in ellc's "
      "and JKTEBOP's terms and the line torvel --set ... that opens the result in the window. A "
      "file that cannot be read stops with FILE:LINE and status 2.");
  fit->add_option("FILE", texts.file, "The observations: time, magnitude or flux, error")
      ->required()
      ->type_name("FILE");
  declareTexts(
      *fit, texts,
      {{"--period", &ObservingTexts::period, "The orbital period, in the times' unit", "P"},
       {"--t0", &ObservingTexts::t0, "A time of primary minimum (found by the fit if not given)",
        "T0"},
       {"--columns", &ObservingTexts::columns,
        "Which columns hold what: time, mag or flux, error, flag (default "
        "time,mag,error; ROLE=N or ROLE=NAME picks a column)",
        "LIST"}});
  fit->add_flag("--eccentric", texts.eccentric, "Fit the eccentricity and periapsis too");
  fit->add_option("--set", texts.settings,
                  "A value for a parameter held with --fix, NAME=VALUE (the names of --set)")
      ->type_name("NAME=VALUE");
  fit->add_option("--fix", texts.fix, "Hold this parameter at its --set value (repeatable)")
      ->type_name("NAME");
  declareTexts(*fit, texts,
               {{"--exposure", &ObservingTexts::exposure, "Integrate the model over each exposure",
                 "SECONDS"},
                {"--loss", &ObservingTexts::loss, "A loss for data with outliers: huber or cauchy",
                 "huber|cauchy"},
                {"--output", &ObservingTexts::output,
                 "Write time, phase, observed and model flux and residual as CSV", "FILE.csv"}});
  fit->add_flag("--json", texts.json, "Print the result as JSON");
  return fit;
}

// Turns the texts into the fit's options, stopping at the first problem. Unlike the other two
// commands it does not use parseSettings: names given to --set and --fix are passed on unchecked.
std::variant<FitCommandOptions, std::string> fitOptions(const ObservingTexts& texts) {
  FitCommandOptions options;
  options.file = texts.file;
  const observe::ParsedColumns columns = observe::parseColumns(texts.columns);
  if (!columns.choice) return columns.error;
  options.columns = *columns.choice;
  observe::FitOptions& fit = options.fit;
  // Needs its own test, since readOptional takes an empty text as not given and would leave the
  // default period in place without a word.
  if (texts.period.empty()) return std::string("torvel fit needs --period");
  if (auto problem = readOptional("--period", texts.period, fit.period)) return *problem;
  // `fit.t0` is assigned only when the option was given; otherwise it is left alone and the fit
  // looks for the epoch itself.
  if (!texts.t0.empty()) {
    double t0 = 0;
    if (auto problem = readOptional("--t0", texts.t0, t0)) return *problem;
    fit.t0 = t0;
  }
  if (auto problem = readOptional("--exposure", texts.exposure, fit.exposure)) return *problem;
  fit.eccentric = texts.eccentric;
  for (const std::string& text : texts.settings) {
    // Splits at the first equals sign, so "radius1=0.2" gives the name "radius1" and 0.2. A text
    // with no sign and one whose value is not a number get the same message.
    const std::size_t equals = text.find('=');
    const auto value =
        equals == std::string::npos ? std::nullopt : observe::readReal(text.substr(equals + 1));
    if (!value) {
      return "--set takes NAME=VALUE with a number, got " + platform::quoted(text);
    }
    fit.set.emplace_back(text.substr(0, equals), *value);
  }
  fit.fix = texts.fix;
  if (!texts.loss.empty()) {
    const auto loss = observe::lossNamed(texts.loss);
    if (!loss) return "--loss takes huber or cauchy, got " + platform::quoted(texts.loss);
    fit.loss = *loss;
  }
  if (!texts.output.empty()) {
    // Only the problem is used; the checked target is dropped, and runFit opens the file by name
    // later.
    auto target = platform::checkOutput(texts.output);
    if (auto* problem = std::get_if<std::string>(&target)) return *problem;
  }
  options.output = texts.output;
  options.json = texts.json;
  return options;
}

// Opens the CSV first, so a path that cannot be opened is refused before time goes into the fit.
// It is written and committed only once the fit has succeeded.
int runFit(const FitCommandOptions& options) {
  platform::OutputFile csv;
  if (!options.output.empty()) {
    if (auto problem = csv.open(options.output)) return usageError(*problem);
  }
  observe::FitResult result;
  try {
    const observe::ObservedCurve curve = observe::readCurve(options.file, options.columns);
    result = observe::fitLightCurve(curve.points, options.fit);
  } catch (const observe::ReadError& e) {
    return usageError(e.what());
  } catch (const observe::FitError& e) {
    return usageError(e.what());
  }
  int status = 0;
  if (csv.isOpen()) {
    csv.write(observe::fitCsv(result));
    // A failed commit is told and remembered in `status`, but does not return: the fit's result is
    // still worth printing.
    if (auto problem = csv.commit()) {
      tell(*problem);
      status = kOutputError;
    }
  }
  const int written = toStandardOutput([&](platform::CommandOutput& out) {
    out.add(options.json ? observe::fitJson(result) : observe::fitReport(result));
  });
  // A failure on standard output takes precedence. If the report was written but the CSV was not,
  // the status is kOutputError, 1.
  return written != 0 ? written : status;
}

}  // namespace torvel
