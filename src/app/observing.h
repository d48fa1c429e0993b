// SPDX-License-Identifier: MIT
// The commands on real stars: `torvel model` (the light at any phase), `torvel simulate`
// (synthetic observations) and `torvel fit` (the fit of an observed light curve), with the
// options they take, read into plain records and run.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <variant>
#include <vector>

#include "flow/simulation.h"
#include "observe/fit.h"
#include "observe/reader.h"
#include "observe/simulate.h"

namespace torvel {

// `torvel model`: the light at the phases asked for, as CSV on standard output.
struct ModelOptions {
  std::vector<ParameterSetting> settings;
  long samples = 0;        // evenly spaced phases from 0, or
  std::string phasesFile;  // one phase a line, or
  std::string timesFile;   // one time a line, with the period and the epoch of primary minimum
  double period = 0;
  double t0 = 0;
};

// `torvel simulate`: observations of a parameter set, as text the reader reads, on standard
// output.
struct SimulateOptions {
  std::vector<ParameterSetting> settings;
  observe::SimulationOptions simulation;  // all but the system, which the settings give
  std::string timesFile;                  // or the span and cadence
};

// `torvel fit`: the fit of the light curve in a file.
struct FitCommandOptions {
  std::string file;
  observe::ColumnChoice columns;
  observe::FitOptions fit;
  std::string output;  // the fitted curve as CSV; empty: none
  bool json = false;
};

// The texts the parser leaves for the commands on real stars.
struct ObservingTexts {
  std::vector<std::string> settings;
  std::string samples, phases, times, period, t0;
  // simulate
  std::string span, cadence, noise, seed, exposure, gaps;
  bool mag = false;
  // fit
  std::string file, columns = std::string(observe::kDefaultColumns), loss, output;
  std::vector<std::string> fix;
  bool eccentric = false, json = false;
};

// Declares the commands and their options; each returns its subcommand.
CLI::App* declareModelCommand(CLI::App& app, ObservingTexts& texts);
CLI::App* declareSimulateCommand(CLI::App& app, ObservingTexts& texts);
CLI::App* declareFitCommand(CLI::App& app, ObservingTexts& texts);

// The options of a command checked; a problem to refuse them with.
std::variant<ModelOptions, std::string> modelOptions(const ObservingTexts& texts);
std::variant<SimulateOptions, std::string> simulateOptions(const ObservingTexts& texts);
std::variant<FitCommandOptions, std::string> fitOptions(const ObservingTexts& texts);

// Run a command; the exit status.
int runModel(const ModelOptions& options);
int runSimulate(const SimulateOptions& options);
int runFit(const FitCommandOptions& options);

}  // namespace torvel
