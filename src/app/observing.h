// SPDX-License-Identifier: MIT
// The commands on real stars: `torvel model` (the light at any phase), and the options they
// take, read into plain records and run.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <variant>
#include <vector>

#include "flow/simulation.h"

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

// The texts the parser leaves for the commands on real stars.
struct ObservingTexts {
  std::vector<std::string> settings;
  std::string samples, phases, times, period, t0;
};

// Declares `torvel model` and its options; returns the subcommand.
CLI::App* declareModelCommand(CLI::App& app, ObservingTexts& texts);

// The options of `torvel model` checked; a problem to refuse them with.
std::variant<ModelOptions, std::string> modelOptions(const ObservingTexts& texts);

// Writes the light at the phases or times asked for to standard output; the exit status.
int runModel(const ModelOptions& options);

}  // namespace torvel
