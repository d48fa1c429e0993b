#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "flow/curve.h"

#ifndef TORVEL_VERSION
#define TORVEL_VERSION "0"
#endif

namespace torvel {
namespace {

constexpr int kUsageError = 2;

// Splits NAME=VALUE of --set; the value is read later by the rules of the line input.
std::optional<ParameterSetting> parseSetting(const std::string& text, std::string& problem) {
  const auto equals = text.find('=');
  if (equals == std::string::npos) {
    problem = "--set needs NAME=VALUE, got '" + text + "'";
    return std::nullopt;
  }
  const std::string name = text.substr(0, equals);
  const auto& names = parameterNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      if (equals + 1 == text.size()) {
        problem = "--set " + name + "= needs a value";
        return std::nullopt;
      }
      return ParameterSetting{static_cast<int>(i) + 1, text.substr(equals + 1)};
    }
  }
  std::string known;
  for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
  problem = "unknown parameter '" + name + "' in --set (known: " + known + ")";
  return std::nullopt;
}

bool parsePasses(const std::string& text, long& passes) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  passes = std::stol(text);
  return passes >= 1;
}

}  // namespace

int runTorvel(int argc, char** argv) {
  CLI::App app{"TORVEL plots the light curve of an eclipsing binary star.", "torvel"};
  app.set_version_flag("--version", std::string("torvel ") + TORVEL_VERSION);
  app.require_subcommand(0, 1);

  CLI::App* curve = app.add_subcommand(
      "curve", "Write the light curve of a parameter set to standard output as CSV.");
  std::vector<std::string> settingTexts;
  std::string passesText = "1";
  curve
      ->add_option("--set", settingTexts,
                   "Set a parameter before computing, NAME=VALUE; NAME is one of inclination, "
                   "periapsis, eccentricity, mass-ratio, radius1, radius2, luminosity1 "
                   "(repeatable, applied in order)")
      ->type_name("NAME=VALUE");
  curve->add_option("--passes", passesText, "Number of passes of 199 steps (default 1)")
      ->type_name("N");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "torvel: " << e.what() << " (see torvel --help)\n";
    return kUsageError;
  }

  if (curve->parsed()) {
    CurveOptions options;
    for (const std::string& text : settingTexts) {
      std::string problem;
      auto setting = parseSetting(text, problem);
      if (!setting) {
        std::cerr << "torvel: " << problem << "\n";
        return kUsageError;
      }
      options.settings.push_back(*setting);
    }
    if (!parsePasses(passesText, options.passes)) {
      std::cerr << "torvel: --passes needs a whole number from 1 up, got '" << passesText << "'\n";
      return kUsageError;
    }
    return runCurve(options, stdout, stderr);
  }

  std::cerr << "torvel: the interactive program is not available in this build yet; "
               "use 'torvel curve'\n";
  return kUsageError;
}

}  // namespace torvel
